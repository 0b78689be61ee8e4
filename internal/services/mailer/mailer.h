#pragma once

#include <memory>

#include "internal/interfaces/env.h"
#include "internal/interfaces/mailer.h"

namespace mailer {

// The mailer of the SMTP settings; disabled (sending does nothing and
// succeeds) unless host, port, user and password are all set.
std::unique_ptr<interfaces::IMailer> Init(const interfaces::IEnv& env);

}  // namespace mailer

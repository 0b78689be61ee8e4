#pragma once

#include <memory>

#include "internal/interfaces/env.h"
#include "internal/interfaces/mailer.h"
#include "lib/smtp/smtp.h"

namespace mailer {

// The mailer of the SMTP settings; disabled (sending does nothing and
// succeeds) unless host, port, user and password are all set. `limits` bound
// each exchange; the defaults are the ones the blog runs with.
std::unique_ptr<interfaces::IMailer> Init(const interfaces::IEnv& env, const smtp::Options& limits = {});

}  // namespace mailer

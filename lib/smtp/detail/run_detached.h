#pragma once

#include "lib/errors/error.h"
#include "lib/smtp/smtp.h"
#include "lib/smtp/task.h"

namespace smtp::detail {

// Runs one exchange to its end, from the caller's thread until its first
// wait, and hands its result to `done`; nobody awaits it. An exception (out
// of memory, TLS that cannot be set up) fails the send instead of escaping
// into the loop.
void RunDetached(Task<errors::Result<>> exchange, MailLoop::Done done);

}  // namespace smtp::detail

#pragma once

#include <cstdint>
#include <string>

#include "lib/context/context.h"
#include "lib/errors/error.h"

namespace interfaces {

// Sends one plain-text e-mail. The caller waits through `ctx` until the mail
// exchange is over: a request is suspended meanwhile and holds no thread, the
// background context blocks.
class IMailer {
 public:
  virtual ~IMailer() = default;
  virtual errors::Result<> Send(const context::Context& ctx, const std::string& recipient,
                                const std::string& subject, const std::string& text) const = 0;

  // Mails handed to the server, and exchanges that failed, so far.
  struct Counts {
    uint64_t sent = 0;
    uint64_t failed = 0;
  };
  virtual Counts GetCounts() const = 0;
};

}  // namespace interfaces

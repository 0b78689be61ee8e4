#pragma once

#include <string>

#include "lib/errors/error.h"

namespace interfaces {

// Sends one plain-text e-mail. Blocks for the whole mail exchange: call it
// where blocking is harmless.
class IMailer {
 public:
  virtual ~IMailer() = default;
  virtual errors::Result<> Send(const std::string& recipient, const std::string& subject,
                                const std::string& text) const = 0;
};

}  // namespace interfaces

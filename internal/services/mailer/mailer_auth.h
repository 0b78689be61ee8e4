#pragma once

#include <string>

#include "lib/smtp/smtp.h"

namespace mailer {

// The LOGIN mechanism for one sending: answers the user-name and password
// challenges, and only where the credentials cannot be read on the way (an
// encrypted connection, or a server on this machine).
class mailerAuth : public smtp::Auth {
 public:
  mailerAuth(std::string username, std::string password);

  errors::Result<smtp::AuthStart> Start(const smtp::ServerInfo& server) override;
  errors::Result<std::optional<std::string>> Next(std::string_view challenge, bool more) override;

 private:
  std::string username;
  std::string password;
};

}  // namespace mailer

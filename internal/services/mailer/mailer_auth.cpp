#include "internal/services/mailer/mailer_auth.h"

#include "lib/strings/trim.h"

namespace mailer {

mailerAuth::mailerAuth(std::string username, std::string password)
    : username(std::move(username)), password(std::move(password)) {}

errors::Result<smtp::AuthStart> mailerAuth::Start(const smtp::ServerInfo& server) {
  if (!server.tls && server.name != "localhost" && server.name != "127.0.0.1" && server.name != "::1") {
    return errors::Fail(errors::New("smtp: refusing to send credentials over an unencrypted connection to " +
                                    server.name));
  }
  return smtp::AuthStart{"LOGIN", std::nullopt};
}

errors::Result<std::optional<std::string>> mailerAuth::Next(std::string_view challenge, bool more) {
  std::string prompt(strings::TrimSpace(challenge));
  if (prompt.ends_with(':')) prompt.pop_back();
  for (char& c : prompt) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (!more) return std::nullopt;
  if (prompt == "username") return username;
  if (prompt == "password") return password;
  return errors::Fail(errors::New("unexpected server challenge: " + prompt));
}

}  // namespace mailer

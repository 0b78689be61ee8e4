#include "internal/services/mailer/mailer_auth.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

#include "lib/strings/trim.h"

namespace mailer {
namespace {

// Lowers every code point of UTF-8 text ("Пароль" becomes "пароль"); bytes
// that are not valid UTF-8 stay as they are.
std::string ToLower(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  std::string lowered;
  lowered.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    size_t start = at;
    UChar32 c;
    U8_NEXT(bytes, at, text.size(), c);
    if (c < 0) {
      lowered.append(text.substr(start, at - start));
      continue;
    }
    uint8_t encoded[U8_MAX_LENGTH];
    size_t length = 0;
    U8_APPEND_UNSAFE(encoded, length, u_tolower(c));
    lowered.append(reinterpret_cast<const char*>(encoded), length);
  }
  return lowered;
}

}  // namespace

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
  std::string_view trimmed = strings::TrimSpace(challenge);
  if (trimmed.ends_with(':')) trimmed.remove_suffix(1);
  std::string prompt = ToLower(trimmed);
  if (!more) return std::nullopt;
  if (prompt == "username") return username;
  if (prompt == "password") return password;
  return errors::Fail(errors::New("unexpected server challenge: " + prompt));
}

}  // namespace mailer

/*
 * Reads, makes and checks request signatures carried in one Signature header as comma-separated
 * name=value pairs. ParseCavage turns the header's text into a CavageSignature, so a caller can
 * find the key by key_id before calling VerifyCavage. Signing and verifying both go through
 * CavageSigningString, which builds the covered text from the message, and a signature matches
 * only if both sides get the same bytes. Covered headers must therefore be on the message before
 * SignCavage runs and keep their values until it is verified.
 */
#include <charconv>

#include "lib/encoding/base64.h"
#include "lib/httpsig/signatures.h"
#include "lib/strings/ascii.h"

namespace httpsig {
namespace {

// The whole text must be one decimal number: "12" gives 12, while "", "+12", "12a" and a value too
// large for int64_t give none.
std::optional<int64_t> Number(std::string_view text) {
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  while (!text.empty()) {
    const size_t space = text.find(' ');
    // A space at the front means an empty word, which is skipped, so "Host  date" with two spaces
    // still gives "host" and "date".
    if (space != 0) words.push_back(strings::AsciiLower(text.substr(0, space)));
    if (space == std::string_view::npos) break;
    text.remove_prefix(space + 1);
  }
  return words;
}

std::string Join(const std::vector<std::string>& words) {
  std::string joined;
  for (const std::string& word : words) joined += (joined.empty() ? "" : " ") + word;
  return joined;
}

}  // namespace

std::optional<CavageSignature> ParseCavage(std::string_view value) {
  value = TrimBlanks(value);
  // The prefix is 10 characters long, its space included.
  if (strings::StartsWithIgnoreCase(value, "Signature ")) value = TrimBlanks(value.substr(10));
  CavageSignature parsed;
  bool has_headers = false, has_signature = false;
  while (!value.empty()) {
    const size_t equals = value.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    const std::string name = strings::AsciiLower(TrimBlanks(value.substr(0, equals)));
    value = TrimBlanks(value.substr(equals + 1));
    std::string_view text;
    if (!value.empty() && value.front() == '"') {
      const size_t close = value.find('"', 1);
      if (close == std::string_view::npos) return std::nullopt;
      // A quoted value runs to the next quote, so commas inside it do not split it; a backslash
      // has no special meaning here.
      text = value.substr(1, close - 1);
      value = TrimBlanks(value.substr(close + 1));
    } else {
      const size_t comma = value.find(',');
      text = TrimBlanks(value.substr(0, comma));
      // The comma stays in front, so that both branches leave `value` either empty or at the
      // separator checked below.
      value = comma == std::string_view::npos ? std::string_view() : value.substr(comma);
    }
    if (!value.empty()) {
      if (value.front() != ',') return std::nullopt;
      value = TrimBlanks(value.substr(1));
    }
    // Names not listed here are read past and ignored, and a repeated name overwrites the value
    // kept before.
    if (name == "keyid") {
      parsed.key_id = text;
    } else if (name == "algorithm") {
      parsed.algorithm = strings::AsciiLower(text);
    } else if (name == "headers") {
      parsed.headers = Words(text);
      has_headers = true;
    } else if (name == "signature") {
      std::optional<std::string> bytes = encoding::Base64Decode(text);
      if (!bytes) return std::nullopt;
      parsed.signature = std::move(*bytes);
      has_signature = true;
    } else if (name == "created" || name == "expires") {
      std::optional<int64_t> moment = Number(text);
      if (!moment) return std::nullopt;
      (name == "created" ? parsed.created : parsed.expires) = moment;
    }
  }
  if (parsed.key_id.empty() || !has_signature) return std::nullopt;
  if (!has_headers) parsed.headers = {"date"};
  return parsed;
}

errors::Result<std::string> CavageSigningString(const Message& message, const std::vector<std::string>& headers,
                                                std::optional<int64_t> created, std::optional<int64_t> expires) {
  std::string text;
  for (const std::string& header : headers) {
    // Newlines go between the lines and not after the last one, since a trailing newline would
    // change the signed bytes.
    if (!text.empty()) text += '\n';
    const std::string name = strings::AsciiLower(header);
    if (name == "(request-target)") {
      // A POST to /inbox?x=1 gives "(request-target): post /inbox?x=1": the method is lowercased,
      // the target kept as sent.
      text += name + ": " + strings::AsciiLower(message.method) + " " + message.target;
    } else if (name == "(created)" || name == "(expires)") {
      const std::optional<int64_t>& moment = name == "(created)" ? created : expires;
      if (!moment) return errors::Fail(errors::New("the signature covers " + name + " without giving it"));
      text += name + ": " + std::to_string(*moment);
    } else {
      bool found = false;
      std::string value = message.Header(name, &found);
      // The Host of a request is its authority, whether or not it was a header.
      if (!found && name == "host" && !message.authority.empty()) {
        value = message.authority;
        found = true;
      }
      if (!found) return errors::Fail(errors::New("the signed header " + name + " is missing"));
      text += name + ": " + value;
    }
  }
  return text;
}

errors::Result<> SignCavage(Message& message, const PrivateKey& key, std::string_view key_id,
                            const std::vector<std::string>& headers, std::string_view algorithm,
                            std::optional<int64_t> created) {
  if (algorithm != "rsa-sha256" && algorithm != "hs2019") {
    return errors::Fail(errors::New("cannot sign with the algorithm " + std::string(algorithm)));
  }
  // No expiry is passed, so covering "(expires)" fails here, as does "(created)" without
  // `created`.
  auto text = CavageSigningString(message, headers, created);
  if (!text) return errors::Fail(text.error());
  auto signature = key.SignSha256(*text);
  if (!signature) return errors::Fail(signature.error());
  std::string value = "keyId=\"" + std::string(key_id) + "\",algorithm=\"" + std::string(algorithm) + "\"";
  if (created) value += ",created=" + std::to_string(*created);
  // The names are listed in signing order, because the verifier rebuilds the lines from this list.
  value += ",headers=\"" + Join(headers) + "\",signature=\"" + encoding::Base64Encode(*signature) + "\"";
  message.SetHeader("Signature", std::move(value));
  return {};
}

errors::Result<> VerifyCavage(const Message& message, const CavageSignature& signature, const PublicKey& key) {
  if (!signature.algorithm.empty() && signature.algorithm != "rsa-sha256" && signature.algorithm != "hs2019") {
    return errors::Fail(errors::New("the signature's algorithm " + signature.algorithm + " is not accepted"));
  }
  // The names and their order come from the signature itself; a covered header missing from the
  // message fails before the key is used.
  auto text = CavageSigningString(message, signature.headers, signature.created, signature.expires);
  if (!text) return errors::Fail(text.error());
  if (!key.VerifySha256(*text, signature.signature)) return errors::Fail(errors::New("the signature does not match"));
  return {};
}

}  // namespace httpsig

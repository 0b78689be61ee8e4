/*
 * Builds and checks the two headers that tie a body to a request's headers, Digest and
 * Content-Digest. Both go through Hash, but the Digest check compares base64 text, while the
 * Content-Digest check compares raw bytes that ParseDictionary has already decoded. Neither check
 * says why it failed: an unreadable header is simply no match.
 */
#include "lib/httpsig/digest.h"

#include <openssl/evp.h>

#include "lib/encoding/base64.h"
#include "lib/httpsig/structured.h"
#include "lib/strings/ascii.h"
#include "lib/httpsig/message.h"

namespace httpsig {
namespace {

std::string Hash(const EVP_MD* algorithm, std::string_view body) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned size = 0;
  EVP_Digest(body.data(), body.size(), out, &size, algorithm, nullptr);
  return std::string(reinterpret_cast<const char*>(out), size);
}

}  // namespace

std::string DigestHeader(std::string_view body) { return "SHA-256=" + encoding::Base64Encode(Hash(EVP_sha256(), body)); }

std::string ContentDigestHeader(std::string_view body) {
  return "sha-256=:" + encoding::Base64Encode(Hash(EVP_sha256(), body)) + ":";
}

bool DigestMatches(std::string_view header, std::string_view body) {
  while (!header.empty()) {
    const size_t comma = header.find(',');
    std::string_view item = TrimBlanks(header.substr(0, comma));
    // Stepped on before the skips below, so that each `continue` moves to the next item and the
    // loop ends.
    header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
    // Splits at the first "=", which leaves the padding at the end of the base64 in the value.
    const size_t equals = item.find('=');
    if (equals == std::string_view::npos) continue;
    if (!strings::EqualsIgnoreCase(TrimBlanks(item.substr(0, equals)), "sha-256")) continue;
    return TrimBlanks(item.substr(equals + 1)) == encoding::Base64Encode(Hash(EVP_sha256(), body));
  }
  return false;
}

bool ContentDigestMatches(std::string_view header, std::string_view body) {
  std::optional<Dictionary> items = ParseDictionary(header);
  if (!items) return false;
  bool checked = false;
  for (const DictionaryMember& member : *items) {
    const EVP_MD* algorithm = member.name == "sha-256" ? EVP_sha256() : member.name == "sha-512" ? EVP_sha512() : nullptr;
    if (algorithm == nullptr) continue;
    // One wrong digest fails the whole header, even beside a right one.
    if (member.value.kind != Item::kBytes || member.value.text != Hash(algorithm, body)) return false;
    checked = true;
  }
  return checked;
}

}  // namespace httpsig

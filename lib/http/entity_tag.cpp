#include "lib/http/entity_tag.h"

#include <openssl/sha.h>

namespace http {

std::string ContentDigest(std::string_view bytes) {
  unsigned char hash[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), hash);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string digest;
  for (int i = 0; i < 16; ++i) {
    digest.push_back(kHex[hash[i] >> 4]);
    digest.push_back(kHex[hash[i] & 15]);
  }
  return digest;
}

std::string EntityTag(std::string_view digest, Coding coding) {
  std::string tag = "\"";
  tag.append(digest);
  if (coding != Coding::kIdentity) tag.append("-").append(CodingName(coding));
  tag.push_back('"');
  return tag;
}

bool IfNoneMatchHits(std::string_view field, std::string_view etag) {
  auto skip_separators = [&] {
    while (!field.empty() && (field.front() == ' ' || field.front() == '\t' || field.front() == ',')) {
      field.remove_prefix(1);
    }
  };
  skip_separators();
  if (field == "*" || (field.starts_with('*') && field.find_first_not_of(" \t", 1) == std::string_view::npos)) {
    return !etag.empty();
  }
  while (!field.empty()) {
    if (field.starts_with("W/")) field.remove_prefix(2);
    if (!field.starts_with('"')) return false;
    std::size_t close = field.find('"', 1);
    if (close == std::string_view::npos) return false;
    if (field.substr(0, close + 1) == etag) return true;
    field.remove_prefix(close + 1);
    skip_separators();
  }
  return false;
}

}  // namespace http

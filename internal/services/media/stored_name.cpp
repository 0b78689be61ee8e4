#include "internal/services/media/stored_name.h"

#include <openssl/evp.h>

namespace media {
namespace {

constexpr picture::Format kFormats[] = {picture::Format::Png, picture::Format::Jpeg, picture::Format::Gif,
                                        picture::Format::Webp, picture::Format::Avif};

bool IsLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

}  // namespace

errors::Result<std::string> StoredName(std::string_view bytes, picture::Format format) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1 ||
      length * 2 < kHashDigits) {
    return errors::Fail(errors::New("media: SHA-256 of an upload failed"));
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name;
  for (unsigned int i = 0; name.size() < kHashDigits; ++i) {
    name.push_back(kHex[digest[i] >> 4]);
    name.push_back(kHex[digest[i] & 15]);
  }
  return name.append(".").append(picture::Extension(format));
}

bool IsNameHash(std::string_view text) {
  if (text.size() != kHashDigits) return false;
  for (char c : text) {
    if (!IsLowerHex(c)) return false;
  }
  return true;
}

bool IsStoredExtension(std::string_view extension) {
  for (picture::Format format : kFormats) {
    if (extension == picture::Extension(format)) return true;
  }
  return false;
}

bool IsStoredName(std::string_view name) {
  if (name.size() <= kHashDigits + 1 || name[kHashDigits] != '.') return false;
  return IsNameHash(name.substr(0, kHashDigits)) && IsStoredExtension(name.substr(kHashDigits + 1));
}

}  // namespace media

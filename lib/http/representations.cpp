#include "lib/http/representations.h"

#include "lib/compression/compress.h"
#include "lib/http/entity_tag.h"
#include "lib/http/http_date.h"

namespace http {
namespace {

// Makes `coding` of `plain` and keeps it in `kept` when it is smaller.
void Keep(Representations& kept, std::string_view plain, std::string_view digest, Coding coding) {
  std::string bytes;
  if (coding == Coding::kBrotli) bytes = compression::Brotli(plain);
  if (coding == Coding::kGzip) bytes = compression::Gzip(plain);
  if (coding != Coding::kIdentity && (bytes.empty() || bytes.size() >= plain.size())) return;
  Representation& r = kept.by_coding[static_cast<std::size_t>(coding)];
  r.bytes = std::move(bytes);
  r.etag = EntityTag(digest, coding);
}

}  // namespace

std::string_view CodingName(Coding coding) {
  switch (coding) {
    case Coding::kBrotli:
      return "br";
    case Coding::kGzip:
      return "gzip";
    case Coding::kIdentity:
      break;
  }
  return {};
}

std::size_t Representations::Bytes() const {
  std::size_t bytes = last_modified.capacity();
  for (const Representation& r : by_coding) bytes += r.bytes.capacity() + r.etag.capacity();
  return bytes;
}

Representations Represent(std::string_view plain, const RepresentOptions& options) {
  Representations kept;
  kept.revalidate = options.revalidate;
  kept.modified = options.modified;
  if (options.modified != 0) kept.last_modified = FormatHttpDate(options.modified);

  const std::string digest = ContentDigest(plain);
  Keep(kept, plain, digest, Coding::kIdentity);
  kept.compressible = options.compress && plain.size() >= kMinCompressed;
  if (kept.compressible && options.compress_now) {
    Keep(kept, plain, digest, Coding::kBrotli);
    Keep(kept, plain, digest, Coding::kGzip);
  }
  return kept;
}

Representations WithCoding(const Representations& kept, std::string_view plain, Coding coding) {
  Representations with = kept;
  Keep(with, plain, ContentDigest(plain), coding);
  return with;
}

}  // namespace http

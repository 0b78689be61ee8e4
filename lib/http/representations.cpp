#include "lib/http/representations.h"

#include "lib/compression/compress.h"
#include "lib/http/entity_tag.h"
#include "lib/http/http_date.h"

namespace http {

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
  auto keep = [&](Coding coding, std::string bytes) {
    if (coding != Coding::kIdentity && (bytes.empty() || bytes.size() >= plain.size())) return;
    Representation& r = kept.by_coding[static_cast<std::size_t>(coding)];
    r.bytes = std::move(bytes);
    r.etag = EntityTag(digest, coding);
  };
  keep(Coding::kIdentity, {});
  if (options.compress && plain.size() >= kMinCompressed) {
    keep(Coding::kBrotli, compression::Brotli(plain));
    keep(Coding::kGzip, compression::Gzip(plain));
  }
  return kept;
}

}  // namespace http

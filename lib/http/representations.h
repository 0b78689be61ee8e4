#pragma once

#include <array>
#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>

namespace http {

// The content codings a kept body is sent in, in the order the server
// prefers them when a client accepts several equally.
enum class Coding : unsigned char { kBrotli, kGzip, kIdentity };
inline constexpr std::size_t kCodings = 3;

// "br", "gzip", or empty for identity.
std::string_view CodingName(Coding coding);

// Bodies smaller than this are sent as they are: compressing them saves
// less than a packet.
inline constexpr std::size_t kMinCompressed = 1024;

// One coding of a kept body. Identity has no bytes of its own: they are the
// plain bytes kept beside.
struct Representation {
  std::string bytes;
  std::string etag;  // strong, quoted; empty when the body is not kept in this coding
};

// What a body kept for many answers carries besides its plain bytes, all made
// once when it is kept, so that answering a request takes no hashing and no
// compression: its codings with their entity tags, and what else an answer
// tells a cache about it.
struct Representations {
  std::array<Representation, kCodings> by_coding;
  std::time_t modified = 0;   // seconds since the epoch; 0 for unknown
  std::string last_modified;  // `modified` as an HTTP-date; empty for unknown
  bool revalidate = false;    // sent with "Cache-Control: no-cache"
  // Large enough and of a kind to compress: answers say that they vary by
  // Accept-Encoding even while no compressed form is kept yet.
  bool compressible = false;

  const Representation& Of(Coding coding) const { return by_coding[static_cast<std::size_t>(coding)]; }
  bool Kept(Coding coding) const { return !Of(coding).etag.empty(); }
  bool Compressed() const { return Kept(Coding::kBrotli) || Kept(Coding::kGzip); }
  // The bytes held besides the plain ones, for memory bounds.
  std::size_t Bytes() const;
};

struct RepresentOptions {
  bool compress = true;    // false for bytes that are compressed already (pictures, fonts)
  bool revalidate = false;
  std::time_t modified = 0;
  // False to make the compressed forms later, one by one, with WithCoding.
  bool compress_now = true;
};

// The representations of `plain`: its entity tag and, when compressing is
// asked for and it holds at least kMinCompressed bytes, its Brotli and gzip
// forms, each kept only when smaller than the plain bytes.
Representations Represent(std::string_view plain, const RepresentOptions& options);

// `kept`, the representations of `plain`, with `coding` made as Represent
// makes it (kept only when smaller than the plain bytes).
Representations WithCoding(const Representations& kept, std::string_view plain, Coding coding);

}  // namespace http

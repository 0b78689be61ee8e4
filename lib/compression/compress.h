#pragma once

#include <string>
#include <string_view>

namespace compression {

// `plain` as a Brotli stream at quality 10, with a window sized to the
// input; empty when the encoder fails. Quality 11 took twice as long on
// the blog's pages for a result within 2% of this.
std::string Brotli(std::string_view plain);

// `plain` as a gzip member (RFC 1952) at zlib's best level; empty when zlib
// fails.
std::string Gzip(std::string_view plain);

}  // namespace compression

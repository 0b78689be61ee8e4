#pragma once

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "lib/http/handler.h"

namespace http {

struct StaticOptions {
  // Kept files are answered with entity tags, Last-Modified and, for types
  // that compress, Brotli or gzip as the request accepts; conditional
  // requests are answered 304.
  bool http_caching = false;
  // The wall clock that tells whether a file has settled on disk, and may
  // be kept, or changed so recently that it is read again for each request.
  std::function<std::time_t()> clock = [] { return std::time(nullptr); };
};

// Serves the files under `root` for the paths below `prefix`: a regular file with a
// content type from its extension, a directory by its index.html, never a
// listing. Anything else resets the response to an empty 200 and passes the
// request on.
Handler StaticFiles(std::string prefix, std::string root, StaticOptions options = {});

// Whether bytes of this content type get smaller when compressed: text,
// scripts, JSON, XML and SVG; not pictures, fonts or archives.
bool Compressible(std::string_view content_type);

// The request path as a path relative to the static root: percent-escapes
// decoded, "." and ".." resolved without ever climbing above the root.
// Empty optional for paths that cannot name a file (bad escapes, NUL bytes).
std::optional<std::string> NormalizeStaticPath(std::string_view request_path);

std::string_view ContentTypeFor(std::string_view file_name);

// The Cache-Control of a static file requested with `query`: a year and
// "immutable" when the query names a version (a non-empty "v" parameter, as
// the templates' links carry), since a new version gets a new address; five
// minutes otherwise.
std::string_view CacheControlFor(std::string_view query);

}  // namespace http

#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/http/representations.h"

namespace http {

// Sent for a body that names no content type of its own.
inline constexpr std::string_view kPlainText = "text/plain; charset=utf-8";

// The response a request builds. It belongs to the connection and is reused
// from one request to the next, so its buffers keep their capacity.
struct Response {
  int status = 200;
  std::string content_type;  // empty: none is sent (or the plain-text default for a body)
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // Bytes kept by someone else (a cached page), sent instead of `body` when
  // set, so that a page served many times is not copied for each request.
  std::shared_ptr<const std::string> shared_body;
  // Set beside `shared_body` when those bytes were kept with their codings
  // and entity tags; it lives as long as `shared_body` holds the bytes.
  const Representations* representations = nullptr;
  // The coding the request is answered in, of those `representations` keep.
  Coding coding = Coding::kIdentity;

  std::string_view Body() const {
    if (representations != nullptr && coding != Coding::kIdentity) return representations->Of(coding).bytes;
    return shared_body ? std::string_view(*shared_body) : std::string_view(body);
  }

  void Reset() {
    status = 200;
    content_type.clear();
    headers.clear();
    body.clear();
    shared_body.reset();
    representations = nullptr;
    coding = Coding::kIdentity;
  }
};

}  // namespace http

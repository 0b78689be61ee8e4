#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

  std::string_view Body() const { return shared_body ? std::string_view(*shared_body) : std::string_view(body); }

  void Reset() {
    status = 200;
    content_type.clear();
    headers.clear();
    body.clear();
    shared_body.reset();
  }
};

}  // namespace http

#pragma once

#include <string>
#include <string_view>

#include "lib/http/response.h"

namespace http {

// How a response goes on the wire, besides what the handler chose.
struct Framing {
  unsigned version = 11;  // the request's: 10 or 11
  bool keep_alive = true;
  bool head = false;  // HEAD: the length of the body is sent, the body is not
};

// Whether `response` has a body to frame: 1xx, 204 and 304 have none.
inline bool Bodiless(int status) { return status < 200 || status == 204 || status == 304; }

// Appends the status line and the headers of `response` to `out`, ending with
// the empty line: the Date, the content type (the plain-text default when a
// body has none), the handler's headers in the order set, the connection's
// persistence where the version does not imply it, and the body's length.
// A 200 or 304 from kept representations also carries the chosen coding's
// ETag, Last-Modified when known, "Cache-Control: no-cache" when asked for,
// "Vary: Accept-Encoding" when the body is kept compressed, and the
// Content-Encoding of a compressed answer.
// A handler header replaces a Date or Content-Type of the same name where it
// stands. Header lines with a CR or LF in them are left out whole, so that no
// value can add lines of its own.
void AppendResponseHead(std::string& out, const Response& response, const Framing& framing, std::string_view date);

}  // namespace http

#pragma once

namespace http {

class Context;

// For a GET or HEAD answered 200 from a kept body with representations:
// picks the coding the request accepts, and turns the answer into a 304 when
// the request's If-None-Match names the chosen representation's tag, or,
// without If-None-Match, when its If-Modified-Since is no earlier than the
// body's modification time. Answers without representations stay as they
// are.
void Negotiate(Context& ctx);

}  // namespace http

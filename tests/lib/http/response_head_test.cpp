#include "lib/http/response_head.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace http {
namespace {

struct HeadCase {
  const char* name;
  Response response;
  Framing framing;
  std::string head;
};

TEST(ResponseHead, Table) {
  auto with = [](int status, std::string type, std::vector<std::pair<std::string, std::string>> headers,
                 std::string body) {
    Response r;
    r.status = status;
    r.content_type = std::move(type);
    r.headers = std::move(headers);
    r.body = std::move(body);
    return r;
  };
  Response shared = with(200, "text/html; charset=utf-8", {}, "not sent");
  shared.shared_body = std::make_shared<const std::string>("<p>x</p>");
  const std::vector<HeadCase> cases = {
      {"shared bytes are what is counted", shared, {},
       "HTTP/1.1 200 OK\r\nDate: D\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 8\r\n\r\n"},
      {"HEAD keeps the length", with(200, "", {}, "abc"), {.head = true},
       "HTTP/1.1 200 OK\r\nDate: D\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 3\r\n\r\n"},
      {"304 has no length", with(304, "", {}, ""), {},
       "HTTP/1.1 304 Not Modified\r\nDate: D\r\n\r\n"},
      {"a handler's Content-Type stands where it was set",
       with(200, "text/plain", {{"X-A", "1"}, {"content-type", "image/png"}}, "b"), {.version = 10, .keep_alive = false},
       "HTTP/1.0 200 OK\r\nDate: D\r\nX-A: 1\r\ncontent-type: image/png\r\nContent-Length: 1\r\n\r\n"},
      {"lines with CR or LF are left out",
       with(302, "text/ht\r\nml", {{"Location", "/a\r\nSet-Cookie: x=1"}, {"X-B\n", "v"}, {"X-C", "ok"}}, ""), {},
       "HTTP/1.1 302 Found\r\nDate: D\r\nX-C: ok\r\nContent-Length: 0\r\n\r\n"},
      {"an unlisted status", with(299, "", {}, ""), {.keep_alive = false},
       "HTTP/1.1 299 <unknown-status>\r\nDate: D\r\nConnection: close\r\nContent-Length: 0\r\n\r\n"},
  };
  for (const HeadCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out = "kept:";
    AppendResponseHead(out, c.response, c.framing, "D");
    EXPECT_EQ(out, "kept:" + c.head);
  }
}

}  // namespace
}  // namespace http

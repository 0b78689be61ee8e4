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

// A kept body with representations carries its validators; the same bytes
// without them (HTTP caching off) carry none, as the table above pins.
TEST(ResponseHead, KeptRepresentationsAddTheirValidators) {
  Representations kept;
  kept.by_coding[static_cast<size_t>(Coding::kIdentity)].etag = "\"t\"";
  kept.by_coding[static_cast<size_t>(Coding::kBrotli)] = {.bytes = "BR", .etag = "\"t-br\""};
  kept.revalidate = true;
  Representations file;
  file.by_coding[static_cast<size_t>(Coding::kIdentity)].etag = "\"f\"";
  file.last_modified = "Sun, 06 Nov 1994 08:49:37 GMT";

  auto answer = [](int status, const Representations& r, Coding coding) {
    Response response;
    response.status = status;
    response.content_type = "text/html";
    response.shared_body = std::make_shared<const std::string>("plain bytes");
    response.representations = &r;
    response.coding = coding;
    return response;
  };
  const std::vector<HeadCase> cases = {
      {"brotli: its tag, its length", answer(200, kept, Coding::kBrotli), {},
       "HTTP/1.1 200 OK\r\nDate: D\r\nContent-Type: text/html\r\nETag: \"t-br\"\r\nCache-Control: no-cache\r\n"
       "Vary: Accept-Encoding\r\nContent-Encoding: br\r\nContent-Length: 2\r\n\r\n"},
      {"identity of a compressible body still varies", answer(200, kept, Coding::kIdentity), {.head = true},
       "HTTP/1.1 200 OK\r\nDate: D\r\nContent-Type: text/html\r\nETag: \"t\"\r\nCache-Control: no-cache\r\n"
       "Vary: Accept-Encoding\r\nContent-Length: 11\r\n\r\n"},
      {"304: the same validators, no length", answer(304, kept, Coding::kBrotli), {},
       "HTTP/1.1 304 Not Modified\r\nDate: D\r\nContent-Type: text/html\r\nETag: \"t-br\"\r\n"
       "Cache-Control: no-cache\r\nVary: Accept-Encoding\r\nContent-Encoding: br\r\n\r\n"},
      {"a file kept plain: Last-Modified, no Vary", answer(200, file, Coding::kIdentity), {},
       "HTTP/1.1 200 OK\r\nDate: D\r\nContent-Type: text/html\r\nETag: \"f\"\r\n"
       "Last-Modified: Sun, 06 Nov 1994 08:49:37 GMT\r\nContent-Length: 11\r\n\r\n"},
      {"an error answer leaves them out", answer(500, kept, Coding::kIdentity), {},
       "HTTP/1.1 500 Internal Server Error\r\nDate: D\r\nContent-Type: text/html\r\nContent-Length: 11\r\n\r\n"},
  };
  for (const HeadCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out;
    AppendResponseHead(out, c.response, c.framing, "D");
    EXPECT_EQ(out, c.head);
  }
}

}  // namespace
}  // namespace http

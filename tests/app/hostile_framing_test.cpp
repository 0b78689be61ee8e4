// Requests whose framing is hostile, sent straight to the running blog: each
// is answered or its connection closed, and the process goes on serving.
#include <gtest/gtest.h>

#include <string>

#include "tests/app/running_blog.h"

namespace {

// One row of the table: bytes written to the socket exactly as given, and the status the blog must
// answer with.
struct FramingCase {
  const char* name;
  std::string sent;
  int status;
};

// Adds no chunk sizes and no final chunk: `body` has to spell out the whole framing, so a caller
// can leave it broken or unfinished.
std::string Chunked(const std::string& path, const std::string& body) {
  return "POST " + path + " HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n" + body;
}

class HostileFramingTest : public apptest::RunningBlogTest {};

TEST_F(HostileFramingTest, EveryShapeIsAnsweredAndTheProcessServesOn) {
  StartApp();
  const std::string value(70000, 'a');
  // The zero-size chunk ends the data, so the fields after it are trailers. Each is only 48 to 50
  // bytes; the 300 together come to 14,890.
  std::string many_trailers = "0\r\n";
  for (int i = 0; i < 300; ++i) many_trailers += "X-T" + std::to_string(i) + ": " + std::string(40, 'v') + "\r\n";
  many_trailers += "\r\n";
  std::string many_extensions;
  // Each chunk is 69 bytes on the wire for one byte of data, so 2,000 of them send 138,000 bytes
  // to carry 2,000.
  for (int i = 0; i < 2000; ++i) many_extensions += "1;e=" + std::string(60, 'x') + "\r\nz\r\n";
  many_extensions += "0\r\n\r\n";
  // The 405 row is the control: its framing is accepted, and only the POST method is refused.
  const FramingCase cases[] = {
      {"trailer value of 70,000 bytes", Chunked("/", "0\r\nX: " + value + "\r\n\r\n"), 431},
      {"trailer value of 65,534 bytes", Chunked("/", "0\r\nX: " + std::string(65534, 'a') + "\r\n\r\n"), 431},
      {"trailer value of 65,534 bytes on a static file",
       Chunked("/css/site.css", "0\r\nX: " + std::string(65534, 'a') + "\r\n\r\n"), 431},
      {"trailer name of 70,000 bytes", Chunked("/", "0\r\n" + value + ": a\r\n\r\n"), 431},
      {"300 trailer fields", Chunked("/", many_trailers), 431},
      {"trailer folded onto a second line", Chunked("/", "0\r\nX: a\r\n b\r\n\r\n"), 400},
      {"chunk extension of 70,000 bytes", Chunked("/", "1;" + value + "\r\nz\r\n0\r\n\r\n"), 431},
      {"2,000 chunks with extensions", Chunked("/", many_extensions), 431},
      {"chunk size line of 70,000 zeros", Chunked("/", std::string(70000, '0') + "1\r\nz\r\n0\r\n\r\n"), 400},
      {"chunk size past every limit", Chunked("/", "fffffffffffffff\r\n"), 413},
      {"chunk size that is not hex", Chunked("/", "1g\r\nz\r\n0\r\n\r\n"), 400},
      {"small extensions and trailers", Chunked("/", "1;a=b\r\nz\r\n0\r\nX: y\r\n\r\n"), 405},
      {"header value of 70,000 bytes", "GET / HTTP/1.1\r\nHost: x\r\nX: " + value + "\r\n\r\n", 431},
      {"declared length past the body limit", "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 99999999999\r\n\r\n", 413},
      {"declared length too long to be a number",
       "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 999999999999999999999999\r\n\r\n", 400},
      {"control bytes for a request line", std::string("\x01\x02\x03 / HTTP/1.1\r\n\r\n", 18), 400},
  };
  for (const FramingCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh connection per row, since bytes left unread or a close after one row would spoil the
    // next.
    testnet::Connection hostile(port_);
    ASSERT_TRUE(hostile.Connected());
    hostile.SendRaw(c.sent);
    const testnet::Response answer = hostile.Read();
    EXPECT_EQ(answer.status, c.status);
    // Fatal, because no later row means anything once the process is gone.
    ASSERT_TRUE(app_->Running()) << app_->Stderr();
    EXPECT_EQ(Page("/").status, 200);
  }
  // libstdc++ prints this text when std::terminate runs, for example on an uncaught exception.
  EXPECT_EQ(app_->Stderr().find("terminate called"), std::string::npos) << app_->Stderr();
}

}  // namespace

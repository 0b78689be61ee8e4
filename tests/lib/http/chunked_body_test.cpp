#include "lib/http/chunked_body.h"

#include <gtest/gtest.h>

#include <string>

namespace http {
namespace {

using Status = ChunkedBody::Status;

struct Case {
  const char* name;
  std::string sent;
  Status status;
  std::string body;  // the data kept, when whole
  size_t rest = 0;   // bytes after the body left unread
};

// Reads `sent` whole and split at every byte, keeping and dropping the data:
// the answer must not depend on how the bytes come.
void Check(const Case& c, size_t budget, size_t limit) {
  SCOPED_TRACE(c.name);
  for (bool keep : {true, false}) {
    for (size_t split = 0; split <= c.sent.size(); ++split) {
      SCOPED_TRACE((keep ? "kept, split at " : "dropped, split at ") + std::to_string(split));
      ChunkedBody reader(budget, limit);
      std::string body;
      size_t used = 0, total = 0;
      Status status = reader.Read(std::string_view(c.sent).substr(0, split), used, keep ? &body : nullptr);
      total += used;
      if (status == Status::kMore) {
        status = reader.Read(std::string_view(c.sent).substr(split), used, keep ? &body : nullptr);
        total += used;
      }
      ASSERT_EQ(status, c.status);
      if (status == Status::kDone) {
        EXPECT_EQ(body, keep ? c.body : "");
        EXPECT_EQ(c.sent.size() - total, c.rest);
      }
    }
  }
}

TEST(ChunkedBody, FramingTable) {
  const std::string next = "GET / HTTP/1.1\r\n\r\n";
  const Case cases[] = {
      {"one chunk", "5\r\nhello\r\n0\r\n\r\n", Status::kDone, "hello"},
      {"two chunks, hex sizes in both cases", "a\r\n0123456789\r\nB\r\nabcdefghijk\r\n0\r\n\r\n", Status::kDone,
       "0123456789abcdefghijk"},
      {"empty body", "0\r\n\r\n", Status::kDone, ""},
      {"the next request left unread", "3\r\nabc\r\n0\r\n\r\n" + next, Status::kDone, "abc", next.size()},
      {"extensions dropped", "3;name=value;x\r\nabc\r\n0;last\r\n\r\n", Status::kDone, "abc"},
      {"trailer fields dropped", "3\r\nabc\r\n0\r\nX-Sum: 1\r\nY:\r\n\r\n", Status::kDone, "abc"},
      {"leading zeros", "0003\r\nabc\r\n0\r\n\r\n", Status::kDone, "abc"},
      {"no size", "\r\nabc\r\n0\r\n\r\n", Status::kMalformed, ""},
      {"a size of 17 digits", "00000000000000003\r\nabc\r\n0\r\n\r\n", Status::kMalformed, ""},
      {"not hex", "3x\r\nabc\r\n0\r\n\r\n", Status::kMalformed, ""},
      {"bare LF after the size", "3\nabc\r\n0\r\n\r\n", Status::kMalformed, ""},
      {"data longer than its size", "3\r\nabcd\r\n0\r\n\r\n", Status::kMalformed, ""},
      {"control byte in an extension", "3;a=\x01\r\nabc\r\n0\r\n\r\n", Status::kMalformed, ""},
      {"trailer folded onto the last", "0\r\nX: a\r\n b\r\n\r\n", Status::kMalformed, ""},
      {"trailer without a colon", "0\r\nX\r\n\r\n", Status::kMalformed, ""},
      {"trailer without a name", "0\r\n: a\r\n\r\n", Status::kMalformed, ""},
      {"trailer name with a space", "0\r\nX Y: a\r\n\r\n", Status::kMalformed, ""},
      {"trailer ended by a bare LF", "0\r\nX: a\n\r\n", Status::kMalformed, ""},
      {"no final empty line", "0\r\nX: a\r\nY", Status::kMore, ""},
      {"extensions past the budget", "1;" + std::string(64, 'e') + "\r\na\r\n0\r\n\r\n", Status::kFramingTooLarge, ""},
      {"trailers past the budget", "0\r\nX: " + std::string(64, 'v') + "\r\n\r\n", Status::kFramingTooLarge, ""},
      {"data past the limit", "101\r\n" + std::string(0x101, 'd') + "\r\n0\r\n\r\n", Status::kBodyTooLarge, ""},
      {"a size past the limit before its data", "ffffffffffffffff\r\n", Status::kBodyTooLarge, ""},
  };
  for (const Case& c : cases) Check(c, 64, 256);
}

// Extensions and trailers share one budget; the request's head spent the
// rest of the limit.
TEST(ChunkedBody, ExtensionsAndTrailersShareTheBudget) {
  const std::string half(30, 'x');
  const Case fits = {"31 + 34 bytes", "1;" + half + "\r\na\r\n0\r\nT:" + half + "\r\n\r\n", Status::kDone, "a"};
  Check(fits, 31 + 34, 256);
  const Case over = {"one byte over", fits.sent, Status::kFramingTooLarge, ""};
  Check(over, 31 + 34 - 1, 256);
}

}  // namespace
}  // namespace http

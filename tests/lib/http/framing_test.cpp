#include "lib/http/framing.h"

#include <gtest/gtest.h>

namespace http {
namespace {

TEST(ValidHost, AcceptsHostAndPortOnly) {
  struct Case {
    std::string_view value;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"kvarcel.ru", true},
      {"kvarcel.ru:8080", true},
      {"localhost:", true},  // an empty port is allowed
      {"127.0.0.1:80", true},
      {"xn--80ak6aa92e.xn--p1ai", true},
      {"my%2Dhost", true},
      {"a,b", true},  // sub-delims belong to a registered name
      {"[::1]", true},
      {"[2001:db8::7]:443", true},
      {"[::ffff:192.0.2.1]", true},
      {"[v1.fe80::a+en1]", true},
      {"a b", false},
      {"a, b", false},
      {"a/b@c", false},
      {"user@host", false},
      {"host:port", false},
      {"host:80:80", false},
      {"bad%2", false},
      {"bad%zz", false},
      {"[::1", false},
      {"[]", false},
      {"[::1]x", false},
      {"[::1]:8o", false},
      {"[abc]", false},  // no colon: not an IPv6 address
      {"[v.x]", false},
      {"\xd0\xb1\xd0\xbb\xd0\xbe\xd0\xb3", false},  // raw UTF-8
      {"host\x01", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ValidHost(c.value), c.valid) << c.value;
}

TEST(ChunkedAlone, OnlyTheChunkedCodingByItself) {
  struct Case {
    std::string_view value;
    bool alone;
  };
  const Case cases[] = {
      {"chunked", true},   {"Chunked", true},          {" chunked\t", true}, {"gzip, chunked", false},
      {"chunked, chunked", false}, {"chunked;x=1", false}, {"", false},         {"xchunked", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ChunkedAlone(c.value), c.alone) << c.value;
}

}  // namespace
}  // namespace http

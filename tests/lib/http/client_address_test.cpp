#include <gtest/gtest.h>

#include "lib/http/client.h"

namespace http {
namespace {

TEST(ClientAddress, TakesApartAbsoluteHttpAddresses) {
  const struct {
    const char* url;
    const char* scheme;
    const char* host;
    const char* port;
    const char* authority;
    const char* target;
  } cases[] = {
      {"https://social.example/users/ann#main-key", "https", "social.example", "443", "social.example", "/users/ann"},
      {"HTTP://127.0.0.1:8080", "http", "127.0.0.1", "8080", "127.0.0.1:8080", "/"},
      {"http://[::1]:9000/inbox?x=1", "http", "::1", "9000", "[::1]:9000", "/inbox?x=1"},
      {"https://a.example?q", "https", "a.example", "443", "a.example", "/?q"},
  };
  for (const auto& c : cases) {
    auto at = ParseClientAddress(c.url);
    ASSERT_TRUE(at) << c.url;
    EXPECT_EQ(at->scheme, c.scheme) << c.url;
    EXPECT_EQ(at->host, c.host) << c.url;
    EXPECT_EQ(at->port, c.port) << c.url;
    EXPECT_EQ(at->authority, c.authority) << c.url;
    EXPECT_EQ(at->target, c.target) << c.url;
  }
  for (const char* bad : {"ftp://a.example/", "/users/ann", "https://", "https://user@a.example/", "http://a:port/",
                          "http://[::1/", "http://a.example:123456/"}) {
    EXPECT_FALSE(ParseClientAddress(bad)) << bad;
  }
}

TEST(ClientAddress, PrivateAndLoopbackAddressesAreKnown) {
  for (const char* address : {"127.0.0.1", "127.8.9.10", "10.1.2.3", "172.16.0.1", "172.31.255.255", "192.168.1.1",
                              "169.254.169.254", "100.64.0.1", "0.0.0.0", "224.0.0.1", "::1", "::", "fe80::1",
                              "fd00::1", "::ffff:127.0.0.1", "::ffff:10.0.0.1", "not an address"}) {
    EXPECT_TRUE(IsPrivateAddress(address)) << address;
  }
  for (const char* address : {"8.8.8.8", "172.32.0.1", "192.169.0.1", "100.128.0.1", "2001:db8::1", "::ffff:1.1.1.1"}) {
    EXPECT_FALSE(IsPrivateAddress(address)) << address;
  }
}

}  // namespace
}  // namespace http

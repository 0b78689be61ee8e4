#include "internal/services/login_guard/client_address.h"

#include <gtest/gtest.h>

namespace login_guard {
namespace {

TEST(ClientAddress, TheLastForwardedAddressOnlyFromATrustedProxy) {
  const std::vector<std::string> none;
  const std::vector<std::string> front = {"10.0.0.9", "127.0.0.1"};
  struct Case {
    const char* peer;
    const char* forwarded_for;
    const std::vector<std::string>& trusted;
    const char* client;
  };
  const Case cases[] = {
      {"127.0.0.2", "", none, "127.0.0.2"},
      {"127.0.0.1", "203.0.113.7", none, "127.0.0.1"},  // nobody is trusted: the header is the client's word
      {"127.0.0.2", "203.0.113.7", front, "127.0.0.2"},
      {"127.0.0.1", "203.0.113.7", front, "203.0.113.7"},
      {"10.0.0.9", "198.51.100.1, 203.0.113.7", front, "203.0.113.7"},
      {"127.0.0.1", "198.51.100.1,203.0.113.7 ", front, "203.0.113.7"},
      {"127.0.0.1", "", front, "127.0.0.1"},
      {"127.0.0.1", "203.0.113.7, ", front, "127.0.0.1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClientAddress(c.peer, c.forwarded_for, c.trusted), c.client) << c.peer << " / " << c.forwarded_for;
  }
}

}  // namespace
}  // namespace login_guard

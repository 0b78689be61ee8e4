#include "internal/services/federation/addresses.h"

#include <gtest/gtest.h>

namespace federation {
namespace {

TEST(AccountAddresses, AllUnderTheSite) {
  const Addresses at = AddressesOf("https://example.org/blog", "notes");
  EXPECT_EQ(at.host, "example.org");
  EXPECT_EQ(at.account, "acct:notes@example.org");
  EXPECT_EQ(at.actor, "https://example.org/blog/fediverse/notes");
  EXPECT_EQ(at.actor_path, "/fediverse/notes");
  EXPECT_EQ(at.key_id, "https://example.org/blog/fediverse/notes#main-key");
  EXPECT_EQ(at.inbox, at.actor + "/inbox");
  EXPECT_EQ(at.shared_inbox, "https://example.org/blog/fediverse/inbox");
  EXPECT_EQ(AddressesOf("http://127.0.0.1:8080", "blog").account, "acct:blog@127.0.0.1:8080");
}

}  // namespace
}  // namespace federation

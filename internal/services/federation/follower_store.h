#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lib/context/context.h"
#include "lib/errors/error.h"

namespace sql {
class DB;
}

// The accounts that follow the blog (table federation_follower).
namespace federation {

struct Follower {
  std::string actor_id;
  std::string inbox;
  std::string shared_inbox;  // empty when it has none
  std::string follow_id;     // the Follow activity's id
};

// Stores the follower, or renews what is stored of it.
errors::Result<> AddFollower(sql::DB& db, const context::Context& ctx, const Follower& follower);

// Forgets the follower, if it is one.
errors::Result<> RemoveFollower(sql::DB& db, const context::Context& ctx, const std::string& actor_id);

errors::Result<int64_t> CountFollowers(sql::DB& db, const context::Context& ctx);
// The actor ids of the followers from `offset` on, at most `limit`, the
// earliest follower first.
errors::Result<std::vector<std::string>> FollowerActors(sql::DB& db, const context::Context& ctx, int64_t offset,
                                                        int64_t limit);

}  // namespace federation

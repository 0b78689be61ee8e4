/*
 * Keeps the blog's followers in federation_follower, one statement per function and no state in
 * between. A follow is stored or renewed by AddFollower and ended by RemoveFollower, while
 * CountFollowers and FollowerActors supply the total and the slices for a paged list. Database
 * errors go back to the caller.
 */
#include "internal/services/federation/follower_store.h"

#include <string_view>

#include "lib/sql/db.h"

namespace federation {
namespace {

constexpr std::string_view kCount = "SELECT COUNT(*) FROM federation_follower";
constexpr std::string_view kActors = "SELECT actor_id FROM federation_follower ORDER BY id LIMIT ? OFFSET ?";

// The update part runs when the insert hits a unique key. A repeated follow then renews the
// inboxes and the follow id in the existing row, whose id stays, so the follower keeps its place
// in the list.
constexpr std::string_view kAdd =
    "INSERT INTO federation_follower (actor_id, inbox, shared_inbox, follow_id) VALUES (?, ?, ?, ?) "
    "ON DUPLICATE KEY UPDATE inbox = VALUES(inbox), shared_inbox = VALUES(shared_inbox), follow_id = VALUES(follow_id)";

constexpr std::string_view kRemove = "DELETE FROM federation_follower WHERE actor_id = ?";

}  // namespace

// Removing an actor that is not stored deletes no row and still succeeds, so a repeated removal
// does no harm.
errors::Result<> RemoveFollower(sql::DB& db, const context::Context& ctx, const std::string& actor_id) {
  auto removed = db.Exec(ctx, kRemove, {sql::Text(actor_id)});
  if (!removed) return errors::Fail(removed.error());
  return {};
}

errors::Result<> AddFollower(sql::DB& db, const context::Context& ctx, const Follower& follower) {
  auto added = db.Exec(ctx, kAdd,
                       {sql::Text(follower.actor_id), sql::Text(follower.inbox),
                        sql::OptionalText(follower.shared_inbox, !follower.shared_inbox.empty()),
                        sql::Text(follower.follow_id)});
  if (!added) return errors::Fail(added.error());
  return {};
}

errors::Result<int64_t> CountFollowers(sql::DB& db, const context::Context& ctx) {
  int64_t count = 0;
  auto read = db.QueryRow(ctx, kCount, {}, [&](const sql::Row& row) { return row.Scan({count}); });
  if (!read) return errors::Fail(read.error());
  return count;
}

errors::Result<std::vector<std::string>> FollowerActors(sql::DB& db, const context::Context& ctx, int64_t offset,
                                                        int64_t limit) {
  std::vector<std::string> actors;
  // The values follow the statement, LIMIT before OFFSET, the reverse of the function's
  // parameters. Offset 40 with limit 20 gives the 41st to 60th follower; an offset past the end
  // gives an empty list, not an error.
  auto read = db.Query(ctx, kActors, {sql::Int(limit), sql::Int(offset)}, [&](const sql::Row& row) -> errors::Result<> {
    std::string actor;
    if (auto scanned = row.Scan({actor}); !scanned) return scanned;
    actors.push_back(std::move(actor));
    return {};
  });
  if (!read) return errors::Fail(read.error());
  return actors;
}

}  // namespace federation

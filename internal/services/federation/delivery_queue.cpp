#include "internal/services/federation/delivery_queue.h"

#include <string_view>

#include "lib/sql/db.h"

namespace federation {
namespace {

constexpr std::string_view kEnqueue = "INSERT INTO federation_delivery (inbox, activity) VALUES (?, ?)";
constexpr std::string_view kLease =
    "UPDATE federation_delivery SET lease_owner = ?, lease_until = NOW() + INTERVAL ? SECOND "
    "WHERE next_attempt_at <= NOW() AND (lease_until IS NULL OR lease_until < NOW()) ORDER BY id LIMIT ?";
constexpr std::string_view kLeased =
    "SELECT id, inbox, activity, attempts FROM federation_delivery WHERE lease_owner = ? ORDER BY id";
constexpr std::string_view kDelete = "DELETE FROM federation_delivery WHERE id = ?";
constexpr std::string_view kDropFollowers = "DELETE FROM federation_follower WHERE inbox = ? OR shared_inbox = ?";
constexpr std::string_view kRetry =
    "UPDATE federation_delivery SET attempts = attempts + 1, next_attempt_at = NOW() + INTERVAL ? SECOND, "
    "lease_owner = NULL, lease_until = NULL WHERE id = ?";

errors::Result<> Run(sql::DB& db, std::string_view query, sql::Params params) {
  auto done = db.Exec(context::Background(), query, params);
  if (!done) return errors::Fail(done.error());
  return {};
}

}  // namespace

errors::Result<> Enqueue(sql::DB& db, const context::Context& ctx, const std::string& inbox,
                         const std::string& activity) {
  auto queued = db.Exec(ctx, kEnqueue, {sql::Text(inbox), sql::Text(activity)});
  if (!queued) return errors::Fail(queued.error());
  return {};
}

errors::Result<std::vector<Delivery>> TakeDue(sql::DB& db, const std::string& owner, int64_t limit, int64_t seconds) {
  auto leased = db.Exec(context::Background(), kLease, {sql::Text(owner), sql::Int(seconds), sql::Int(limit)});
  if (!leased) return errors::Fail(leased.error());
  std::vector<Delivery> taken;
  if (leased->rowsAffected == 0) return taken;
  auto read = db.Query(context::Background(), kLeased, {sql::Text(owner)}, [&](const sql::Row& row) -> errors::Result<> {
    Delivery delivery;
    if (auto scanned = row.Scan({delivery.id, delivery.inbox, delivery.activity, delivery.attempts}); !scanned) {
      return scanned;
    }
    taken.push_back(std::move(delivery));
    return {};
  });
  if (!read) return errors::Fail(read.error());
  return taken;
}

errors::Result<> Delivered(sql::DB& db, int64_t id) { return Run(db, kDelete, {sql::Int(id)}); }

errors::Result<> Gone(sql::DB& db, const Delivery& delivery) {
  if (auto dropped = Run(db, kDropFollowers, {sql::Text(delivery.inbox), sql::Text(delivery.inbox)}); !dropped) {
    return dropped;
  }
  return Delivered(db, delivery.id);
}

errors::Result<> RetryLater(sql::DB& db, int64_t id, int64_t wait_seconds) {
  return Run(db, kRetry, {sql::Int(wait_seconds), sql::Int(id)});
}

}  // namespace federation

#include "internal/services/federation/delivery_queue.h"

#include <string_view>

#include "lib/sql/db.h"

namespace federation {
namespace {

constexpr std::string_view kEnqueue = "INSERT INTO federation_delivery (inbox, activity) VALUES (?, ?)";

}  // namespace

errors::Result<> Enqueue(sql::DB& db, const context::Context& ctx, const std::string& inbox,
                         const std::string& activity) {
  auto queued = db.Exec(ctx, kEnqueue, {sql::Text(inbox), sql::Text(activity)});
  if (!queued) return errors::Fail(queued.error());
  return {};
}

}  // namespace federation

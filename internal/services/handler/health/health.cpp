#include "internal/services/handler/health/health.h"

#include <chrono>
#include <memory>
#include <string>

#include "internal/services/handler/health/shared_ping.h"
#include "lib/http/context.h"
#include "lib/sql/db.h"

namespace handler {
namespace {

// Each limit bounds one network wait of the ping: opening a connection, or
// one reply. The pages' own pool waits far longer, so it cannot answer this.
constexpr sql::Options kWithinASecond{.connectTimeout = std::chrono::seconds(1),
                                      .readTimeout = std::chrono::seconds(1),
                                      .writeTimeout = std::chrono::seconds(1)};
constexpr size_t kLongestReason = 200;

std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  if (text.size() > kLongestReason) text.resize(kLongestReason);
  return text;
}

}  // namespace

http::Handler HealthHandler(const std::string& data_source) {
  // A pool of its own with those limits, over the same database.
  auto opened = sql::Open(data_source, kWithinASecond);
  auto database = opened ? std::make_shared<SharedPing>(*opened) : nullptr;
  std::string unusable = opened ? "" : OneLine("database: " + opened.error().Message());
  return [database = std::move(database), unusable = std::move(unusable)](http::Context& ctx) -> errors::Result<> {
    ctx.Set("Cache-Control", "no-store");
    if (!database) {
      ctx.Status(503);
      ctx.SendString(unusable);
      return {};
    }
    // The ping runs on the blocking threads, as every database call does.
    if (auto pinged = database->Ping(ctx); !pinged) {
      ctx.Status(503);
      ctx.SendString(OneLine("database: " + pinged.error().Message()));
      return {};
    }
    ctx.SendString("ok");
    return {};
  };
}

}  // namespace handler

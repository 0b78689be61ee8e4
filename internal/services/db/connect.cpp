#include <algorithm>
#include <thread>

#include "internal/services/db/db.h"
#include "lib/log/log.h"

namespace db {

std::chrono::seconds RetryDelay(int tries) {
  const int doublings = std::clamp(tries - 1, 0, 5);
  return std::chrono::seconds(std::min(30, 1 << doublings));
}

errors::Result<std::shared_ptr<sql::DB>> Connect(const interfaces::IEnv& env) {
  using Clock = std::chrono::steady_clock;
  const std::string where = "database " + env.GetDBHost() + ":" + env.GetDBPort() + " (DB_HOST and DB_PORT of " +
                            (env.GetConfigPath().empty() ? std::string("the settings") : env.GetConfigPath()) + ")";
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(env.GetDBWaitSeconds());
  for (int tries = 1;; ++tries) {
    auto database = Init(env);
    if (database) return database;
    const std::string failure = where + ": " + database.error().Message();
    const auto left = std::chrono::ceil<std::chrono::seconds>(deadline - Clock::now());
    if (left <= std::chrono::seconds(0)) return errors::Fail(errors::New(failure));
    const std::chrono::seconds delay = std::min(RetryDelay(tries), left);
    logging::Print(failure + "; trying again in " + std::to_string(delay.count()) + " s");
    std::this_thread::sleep_for(delay);
  }
}

}  // namespace db

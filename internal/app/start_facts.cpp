#include "internal/app/start_facts.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "internal/interfaces/env.h"
#include "lib/context/context.h"
#include "lib/sql/db.h"
#include "lib/strings/trim.h"

namespace app {
namespace {

// The tables of the additive scripts in sql/.
constexpr std::array<std::string_view, 4> kAdditiveTables = {"article_source", "article_schedule",
                                                             "cache_generation", "media_alt"};

bool MailOn(const interfaces::IEnv& env) {
  for (const std::string* value : {&env.GetSMTPHost(), &env.GetSMTPPort(), &env.GetSMTPUser(), &env.GetSMTPPassword()}) {
    if (strings::TrimSpace(*value).empty()) return false;
  }
  return true;
}

// Which of them the database has, in one look at its catalogue.
std::vector<std::string> FoundTables(sql::DB& db) {
  std::string query =
      "SELECT table_name FROM information_schema.tables WHERE table_schema = DATABASE() AND table_name IN (";
  for (std::string_view table : kAdditiveTables) {
    query.append(query.back() == '(' ? "'" : ", '").append(table).append("'");
  }
  query += ")";
  std::vector<std::string> found;
  (void)db.Query(context::Background(), query, {}, [&](const sql::Row& row) -> errors::Result<> {
    std::string name;
    if (auto scanned = row.Scan({name}); !scanned) return scanned;
    found.push_back(std::move(name));
    return {};
  });
  return found;
}

}  // namespace

StartFacts CollectStartFacts(const interfaces::IApp& app, std::string address) {
  const interfaces::IEnv& env = app.GetEnvService();
  StartFacts facts;
  facts.address = std::move(address);
  facts.version = BuildVersion();
  facts.features = {
      {"admin", !env.GetAdminUser().empty() && !env.GetAdminPassword().empty()},
      {"mail", MailOn(env)},
      {"analytics", env.IsGAEnabled()},
      {"cache sync", env.IsCacheSyncEnabled()},
      {"http caching", env.IsHttpCachingEnabled()},
      {"graceful stop " + std::to_string(env.GetStopGraceSeconds()) + " s", env.GetStopGraceSeconds() > 0},
  };
  if (env.GetStopGraceSeconds() == 0) facts.features.back().first = "graceful stop";
  const std::vector<std::string> found = FoundTables(app.GetDBService());
  for (std::string_view table : kAdditiveTables) {
    facts.tables.emplace_back(std::string(table), std::ranges::find(found, table) != found.end());
  }
  return facts;
}

}  // namespace app

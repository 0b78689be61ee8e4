#include "internal/repositories/article_schedule/article_schedule_repository.h"

#include "internal/repositories/reads.h"

namespace repositories {
namespace {

constexpr std::string_view kProbe = "SELECT COUNT(*) FROM article_schedule WHERE article_id = 0";
constexpr std::string_view kGetAll = "SELECT article_id, publish_at FROM article_schedule ORDER BY publish_at";
constexpr std::string_view kGet = "SELECT publish_at FROM article_schedule WHERE article_id = ? LIMIT 1";
constexpr std::string_view kSet =
    "INSERT INTO article_schedule (article_id, publish_at) VALUES (?, ?) "
    "ON DUPLICATE KEY UPDATE publish_at = VALUES(publish_at)";
constexpr std::string_view kDelete = "DELETE FROM article_schedule WHERE article_id = ?";
constexpr std::string_view kDue = "SELECT article_id FROM article_schedule WHERE publish_at <= ? FOR UPDATE";
constexpr std::string_view kPublish = "UPDATE article SET is_active = 1 WHERE id = ?";
constexpr std::string_view kNext =
    "SELECT MIN(publish_at), TIMESTAMPDIFF(MICROSECOND, NOW(6), MIN(publish_at)) DIV 1000 FROM article_schedule";

errors::Result<> Exec(sql::DB& db, const context::Context& ctx, std::string_view query, sql::Params params) {
  auto done = db.Exec(ctx, query, params);
  if (!done) return errors::Fail(done.error());
  return {};
}

class articleScheduleRepository final : public interfaces::IArticleScheduleRepository {
 public:
  articleScheduleRepository(std::shared_ptr<sql::DB> db, bool available) : db(std::move(db)), available(available) {}

  bool Available() const override { return available; }

  errors::Result<std::vector<interfaces::ArticleSchedule>> GetAll(const context::Context& ctx) const override {
    if (!available) return std::vector<interfaces::ArticleSchedule>{};
    return ReadList<interfaces::ArticleSchedule>(ctx, *db, kGetAll, {},
                                                 [](const sql::Row& row, interfaces::ArticleSchedule& s) {
                                                   return row.Scan({s.ArticleID, s.PublishAt});
                                                 });
  }

  errors::Result<std::optional<std::string>> GetByArticleID(const context::Context& ctx,
                                                            int64_t articleID) const override {
    if (!available) return std::nullopt;
    std::string at;
    auto read = db->QueryRow(ctx, kGet, {sql::Int(articleID)}, [&](const sql::Row& row) { return row.Scan({at}); });
    if (!read) {
      if (read.error() == sql::ErrNoRows) return std::nullopt;
      return errors::Fail(read.error());
    }
    return at;
  }

  errors::Result<> Set(const context::Context& ctx, int64_t articleID,
                       const std::optional<std::string>& publishAt) const override {
    if (!available) return {};
    if (publishAt) return Exec(*db, ctx, kSet, {sql::Int(articleID), sql::Text(*publishAt)});
    return Exec(*db, ctx, kDelete, {sql::Int(articleID)});
  }

  errors::Result<std::size_t> PublishDue(const context::Context& ctx, const std::string& upTo) const override {
    if (!available) return std::size_t{0};
    std::vector<int64_t> due;
    auto read = db->Query(ctx, kDue, {sql::Text(upTo)}, [&](const sql::Row& row) -> errors::Result<> {
      int64_t id = 0;
      if (auto scanned = row.Scan({id}); !scanned) return scanned;
      due.push_back(id);
      return {};
    });
    if (!read) return errors::Fail(read.error());
    for (int64_t id : due) {
      if (auto published = Exec(*db, ctx, kPublish, {sql::Int(id)}); !published) return errors::Fail(published.error());
      if (auto dropped = Exec(*db, ctx, kDelete, {sql::Int(id)}); !dropped) return errors::Fail(dropped.error());
    }
    return due.size();
  }

  errors::Result<std::optional<interfaces::NextMoment>> Next(const context::Context& ctx) const override {
    if (!available) return std::nullopt;
    std::string at, ms;
    bool at_valid = false, ms_valid = false;
    auto read = db->QueryRow(ctx, kNext, {}, [&](const sql::Row& row) {
      return row.Scan({sql::Nullable(at, at_valid), sql::Nullable(ms, ms_valid)});
    });
    if (!read) return errors::Fail(read.error());
    if (!at_valid || !ms_valid) return std::nullopt;
    return interfaces::NextMoment{.At = std::move(at), .Until = std::chrono::milliseconds(std::stoll(ms))};
  }

 private:
  std::shared_ptr<sql::DB> db;
  const bool available;
};

}  // namespace

std::unique_ptr<interfaces::IArticleScheduleRepository> NewArticleScheduleRepository(std::shared_ptr<sql::DB> db) {
  const bool available = Answers(*db, kProbe);
  return std::make_unique<articleScheduleRepository>(std::move(db), available);
}

}  // namespace repositories

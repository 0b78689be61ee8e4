#include "internal/repositories/tag/tag_repository.h"

#include "internal/repositories/reads.h"

namespace repositories {
namespace {

constexpr std::string_view kAdd = "INSERT INTO tag (tag, url) VALUES (?, ?)";
constexpr std::string_view kDelete = "DELETE FROM tag WHERE id = ?";
constexpr std::string_view kGetAll = "SELECT id, url, tag FROM tag";
constexpr std::string_view kGetAllUsed =
    "SELECT t.id, t.url, t.tag FROM article_tag at, tag t WHERE t.id = at.tag_id AND at.article_id "
    "IN(SELECT id FROM article WHERE is_active = 1) GROUP BY t.id";
constexpr std::string_view kGetByArticleID =
    "SELECT t.id, t.url, t.tag FROM article_tag at, tag t WHERE t.id = at.tag_id AND at.article_id = ?";
constexpr std::string_view kGetAllByArticle =
    "SELECT DISTINCT at.article_id, t.id, t.url, t.tag FROM article_tag at, tag t WHERE t.id = at.tag_id "
    "ORDER BY at.article_id, t.tag, t.id";
constexpr std::string_view kGetAllByPublishedArticle =
    "SELECT DISTINCT at.article_id, t.id, t.url, t.tag FROM article_tag at, tag t, article a WHERE t.id = at.tag_id "
    "AND a.id = at.article_id AND a.is_active = 1 ORDER BY at.article_id, t.tag, t.id";
constexpr std::string_view kGetByID = "SELECT id, url, tag FROM tag WHERE id = ? LIMIT 1";
constexpr std::string_view kGetByURL = "SELECT id, url, tag FROM tag WHERE url = ? LIMIT 1";
constexpr std::string_view kIsUsed = "SELECT COUNT(tag_id) FROM article_tag WHERE tag_id = ?";
constexpr std::string_view kUpdate = "UPDATE tag SET tag = ?, url = ? WHERE id = ?";

errors::Result<> ScanTag(const sql::Row& row, models::Tag& t) { return row.Scan({t.ID, t.URL, t.Tag}); }

class tagRepository final : public interfaces::ITagRepository {
 public:
  explicit tagRepository(std::shared_ptr<sql::DB> db) : db(std::move(db)) {}

  errors::Result<> Add(const context::Context& ctx, const models::Tag& t) const override {
    return Exec(ctx, kAdd, {sql::Text(t.Tag), sql::Text(t.URL)});
  }

  errors::Result<> Delete(const context::Context& ctx, int64_t id) const override {
    return Exec(ctx, kDelete, {sql::Int(id)});
  }

  errors::Result<std::vector<models::Tag>> GetAll(const context::Context& ctx) const override {
    return ReadList<models::Tag>(ctx, *db, kGetAll, {}, ScanTag);
  }

  errors::Result<std::vector<models::Tag>> GetAllUsed(const context::Context& ctx) const override {
    return ReadList<models::Tag>(ctx, *db, kGetAllUsed, {}, ScanTag);
  }

  errors::Result<std::vector<models::Tag>> GetByArticleID(const context::Context& ctx,
                                                         int64_t articleID) const override {
    return ReadList<models::Tag>(ctx, *db, kGetByArticleID, {sql::Int(articleID)}, ScanTag);
  }

  errors::Result<std::map<int64_t, std::vector<models::Tag>>> GetAllByArticle(
      const context::Context& ctx) const override {
    return ReadByArticle(ctx, kGetAllByArticle);
  }

  errors::Result<std::map<int64_t, std::vector<models::Tag>>> GetAllByPublishedArticle(
      const context::Context& ctx) const override {
    return ReadByArticle(ctx, kGetAllByPublishedArticle);
  }

  errors::Result<models::Tag> GetByID(const context::Context& ctx, int64_t id) const override {
    return ReadOne<models::Tag>(ctx, *db, kGetByID, {sql::Int(id)}, ScanTag);
  }

  errors::Result<models::Tag> GetByURL(const context::Context& ctx, std::string_view url) const override {
    return ReadOne<models::Tag>(ctx, *db, kGetByURL, {sql::Text(url)}, ScanTag);
  }

  errors::Result<bool> IsUsed(const context::Context& ctx, int64_t id) const override {
    int64_t count = 0;
    auto read = db->QueryRow(ctx, kIsUsed, {sql::Int(id)}, [&](const sql::Row& row) { return row.Scan({count}); });
    if (!read) return errors::Fail(read.error());
    return count > 0;
  }

  errors::Result<> Update(const context::Context& ctx, const models::Tag& t) const override {
    return Exec(ctx, kUpdate, {sql::Text(t.Tag), sql::Text(t.URL), sql::Int(t.ID)});
  }

 private:
  // Rows of (article id, tag) gathered by article.
  errors::Result<std::map<int64_t, std::vector<models::Tag>>> ReadByArticle(const context::Context& ctx,
                                                                            std::string_view query) const {
    std::map<int64_t, std::vector<models::Tag>> byArticle;
    auto read = db->Query(ctx, query, {}, [&](const sql::Row& row) -> errors::Result<> {
      int64_t articleID = 0;
      models::Tag t;
      if (auto scanned = row.Scan({articleID, t.ID, t.URL, t.Tag}); !scanned) return scanned;
      byArticle[articleID].push_back(std::move(t));
      return {};
    });
    if (!read) return errors::Fail(read.error());
    return byArticle;
  }

  errors::Result<> Exec(const context::Context& ctx, std::string_view query, sql::Params params) const {
    auto done = db->Exec(ctx, query, params);
    if (!done) return errors::Fail(done.error());
    return {};
  }

  std::shared_ptr<sql::DB> db;
};

}  // namespace

std::unique_ptr<interfaces::ITagRepository> NewTagRepository(std::shared_ptr<sql::DB> db) {
  return std::make_unique<tagRepository>(std::move(db));
}

}  // namespace repositories

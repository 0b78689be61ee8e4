#include "internal/repositories/article_source/article_source_repository.h"

#include "internal/interfaces/article_source_repository.h"
#include "internal/repositories/reads.h"

namespace repositories {
namespace {

constexpr std::string_view kProbe = "SELECT COUNT(*) FROM article_source WHERE article_id = 0";
constexpr std::string_view kGet = "SELECT format, source FROM article_source WHERE article_id = ? LIMIT 1";
constexpr std::string_view kSet =
    "INSERT INTO article_source (article_id, format, source) VALUES (?, ?, ?) "
    "ON DUPLICATE KEY UPDATE format = VALUES(format), source = VALUES(source)";
constexpr std::string_view kDelete = "DELETE FROM article_source WHERE article_id = ?";

class articleSourceRepository final : public interfaces::IArticleSourceRepository {
 public:
  articleSourceRepository(std::shared_ptr<sql::DB> db, bool available) : db(std::move(db)), available(available) {}

  bool Available() const override { return available; }

  errors::Result<std::optional<interfaces::ArticleSource>> GetByArticleID(const context::Context& ctx,
                                                                          int64_t articleID) const override {
    if (!available) return std::nullopt;
    interfaces::ArticleSource found;
    auto read = db->QueryRow(ctx, kGet, {sql::Int(articleID)},
                             [&](const sql::Row& row) { return row.Scan({found.format, found.source}); });
    if (!read) {
      if (read.error() == sql::ErrNoRows) return std::nullopt;
      return errors::Fail(read.error());
    }
    return found;
  }

  errors::Result<> Set(const context::Context& ctx, int64_t articleID,
                       const std::optional<interfaces::ArticleSource>& source) const override {
    if (!available) return {};
    auto done = source ? db->Exec(ctx, kSet, {sql::Int(articleID), sql::Text(source->format), sql::Text(source->source)})
                       : db->Exec(ctx, kDelete, {sql::Int(articleID)});
    if (!done) return errors::Fail(done.error());
    return {};
  }

 private:
  std::shared_ptr<sql::DB> db;
  const bool available;
};

}  // namespace

std::unique_ptr<interfaces::IArticleSourceRepository> NewArticleSourceRepository(std::shared_ptr<sql::DB> db) {
  const bool available = Answers(*db, kProbe);
  return std::make_unique<articleSourceRepository>(std::move(db), available);
}

}  // namespace repositories

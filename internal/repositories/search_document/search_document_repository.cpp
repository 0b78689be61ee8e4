#include "internal/repositories/search_document/search_document_repository.h"

#include <algorithm>

#include "internal/repositories/reads.h"

namespace repositories {
namespace {

// One row per published article and tag (one with tag id 0 for an article
// without tags), the rows of an article next to each other. A link whose tag
// was deleted finds no tag row and reads as no tag.
constexpr std::string_view kGetPublished =
    "SELECT a.id, a.url, a.publish_time, a.title, a.preview_text, a.text, "
    "COALESCE(t.id, 0), COALESCE(t.url, ''), COALESCE(t.tag, '') FROM article a "
    "LEFT JOIN article_tag at ON at.article_id = a.id "
    "LEFT JOIN tag t ON t.id = at.tag_id "
    "WHERE a.is_active = 1 ORDER BY a.publish_time DESC, a.id, t.tag, t.id";

constexpr std::string_view kProbeChanges = "SELECT COUNT(*) FROM search_change WHERE seq = 0";
constexpr std::string_view kGetChangePosition = "SELECT COALESCE(MAX(seq), 0) FROM search_change";
constexpr std::string_view kGetChangesAfter =
    "SELECT seq, article_id FROM search_change WHERE seq > ? ORDER BY seq";
// As kGetPublished, for the articles that the changes in (?, ?] touched
// themselves or through one of their tags: the touched ids first, so that
// only their rows are read (a filter on the article rows would read every
// text).
constexpr std::string_view kGetChangedPublished =
    "SELECT a.id, a.url, a.publish_time, a.title, a.preview_text, a.text, "
    "COALESCE(t.id, 0), COALESCE(t.url, ''), COALESCE(t.tag, '') FROM ("
    "SELECT c.article_id AS id FROM search_change c WHERE c.seq > ? AND c.seq <= ? AND c.article_id <> 0 "
    "UNION SELECT l.article_id FROM search_change c JOIN article_tag l ON l.tag_id = c.tag_id "
    "WHERE c.seq > ? AND c.seq <= ? AND c.tag_id <> 0) touched "
    "JOIN article a ON a.id = touched.id "
    "LEFT JOIN article_tag at ON at.article_id = a.id "
    "LEFT JOIN tag t ON t.id = at.tag_id "
    "WHERE a.is_active = 1 ORDER BY a.publish_time DESC, a.id, t.tag, t.id";

// Rows of kGetPublished or kGetChangedPublished as documents.
errors::Result<std::vector<models::SearchDocument>> ReadDocuments(sql::DB& db, const context::Context& ctx,
                                                                  std::string_view statement, sql::Params params) {
  std::vector<models::SearchDocument> documents;
  auto read = db.Query(ctx, statement, std::move(params), [&](const sql::Row& row) -> errors::Result<> {
    models::SearchDocument document;
    models::Tag tag;
    if (auto scanned = row.Scan({document.ID, document.URL, document.PublishTime, document.Title,
                                 Nullable(document.PreviewText), document.Text, tag.ID, tag.URL, tag.Tag});
        !scanned) {
      return scanned;
    }
    if (documents.empty() || documents.back().ID != document.ID) documents.push_back(std::move(document));
    std::vector<models::Tag>& tags = documents.back().Tags;
    bool known = std::any_of(tags.begin(), tags.end(), [&](const models::Tag& t) { return t.ID == tag.ID; });
    if (tag.ID != 0 && !known) tags.push_back(std::move(tag));
    return {};
  });
  if (!read) return errors::Fail(read.error());
  return documents;
}

class searchDocumentRepository final : public interfaces::ISearchDocumentRepository {
 public:
  searchDocumentRepository(std::shared_ptr<sql::DB> db, bool logged) : db(std::move(db)), logged(logged) {}

  errors::Result<std::vector<models::SearchDocument>> GetPublished(const context::Context& ctx) const override {
    return ReadDocuments(*db, ctx, kGetPublished, {});
  }

  bool ChangeLogAvailable() const override { return logged; }

  errors::Result<int64_t> GetChangePosition(const context::Context& ctx) const override {
    int64_t position = 0;
    if (!logged) return position;
    auto read = db->QueryRow(ctx, kGetChangePosition, {}, [&](const sql::Row& row) { return row.Scan({position}); });
    if (!read) return errors::Fail(read.error());
    return position;
  }

  errors::Result<interfaces::SearchChanges> GetChangedAfter(const context::Context& ctx,
                                                            int64_t position) const override {
    interfaces::SearchChanges changes{.position = position, .articles = {}, .published = {}};
    if (!logged) return changes;
    auto read = db->Query(ctx, kGetChangesAfter, {sql::Int(position)}, [&](const sql::Row& row) -> errors::Result<> {
      int64_t seq = 0, article = 0;
      if (auto scanned = row.Scan({seq, article}); !scanned) return scanned;
      changes.position = std::max(changes.position, seq);
      if (article != 0) changes.articles.push_back(article);
      return {};
    });
    if (!read) return errors::Fail(read.error());
    std::sort(changes.articles.begin(), changes.articles.end());
    changes.articles.erase(std::unique(changes.articles.begin(), changes.articles.end()), changes.articles.end());
    if (changes.position == position) return changes;
    auto published = ReadDocuments(*db, ctx, kGetChangedPublished,
                                   {sql::Int(position), sql::Int(changes.position), sql::Int(position),
                                    sql::Int(changes.position)});
    if (!published) return errors::Fail(published.error());
    changes.published = std::move(*published);
    return changes;
  }

 private:
  std::shared_ptr<sql::DB> db;
  const bool logged;
};

}  // namespace

std::unique_ptr<interfaces::ISearchDocumentRepository> NewSearchDocumentRepository(std::shared_ptr<sql::DB> db) {
  const bool logged = Answers(*db, kProbeChanges);
  return std::make_unique<searchDocumentRepository>(std::move(db), logged);
}

}  // namespace repositories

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

class searchDocumentRepository final : public interfaces::ISearchDocumentRepository {
 public:
  explicit searchDocumentRepository(std::shared_ptr<sql::DB> db) : db(std::move(db)) {}

  errors::Result<std::vector<models::SearchDocument>> GetPublished(const context::Context& ctx) const override {
    std::vector<models::SearchDocument> documents;
    auto read = db->Query(ctx, kGetPublished, {}, [&](const sql::Row& row) -> errors::Result<> {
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

 private:
  std::shared_ptr<sql::DB> db;
};

}  // namespace

std::unique_ptr<interfaces::ISearchDocumentRepository> NewSearchDocumentRepository(std::shared_ptr<sql::DB> db) {
  return std::make_unique<searchDocumentRepository>(std::move(db));
}

}  // namespace repositories

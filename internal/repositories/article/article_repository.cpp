#include "internal/repositories/article/article_repository.h"

#include <algorithm>
#include <string>
#include <vector>

#include "internal/repositories/reads.h"

namespace repositories {
namespace {

constexpr std::string_view kGetAllPreview =
    "SELECT id, url, publish_time, title, preview_text, image FROM article WHERE is_active = 1 "
    "ORDER BY publish_time DESC";
constexpr std::string_view kGetAll =
    "SELECT id, url, publish_time, title, image, text, preview_text, meta_keywords, meta_desc, is_active "
    "FROM article ORDER BY publish_time DESC";
constexpr std::string_view kGetPreviewByTagID =
    "SELECT a.id, a.url, a.publish_time, a.title, a.preview_text, a.image FROM article a, article_tag at "
    "WHERE a.is_active = 1 AND at.article_id = a.id AND at.tag_id = ? ORDER BY a.publish_time DESC";
constexpr std::string_view kGetByURL =
    "SELECT id, url, publish_time, title, image, text, preview_text, meta_keywords, meta_desc, is_active "
    "FROM article WHERE url = ? LIMIT 1";
constexpr std::string_view kGetByID =
    "SELECT id, url, publish_time, title, image, text, preview_text, meta_keywords, meta_desc, is_active "
    "FROM article WHERE id = ? LIMIT 1";
constexpr std::string_view kAdd =
    "INSERT INTO article (url, publish_time, title, image, text, preview_text, meta_keywords, meta_desc, "
    "is_active) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr std::string_view kUpdate =
    "UPDATE article SET url = ?, publish_time = ?, title = ?, image = ?, text = ?, preview_text = ?, "
    "meta_keywords = ?,  meta_desc = ?, is_active = ? WHERE id = ?";
constexpr std::string_view kGetNewest =
    "SELECT id, url, publish_time, title, image, text, preview_text, meta_keywords, meta_desc, is_active "
    "FROM article WHERE is_active = 1 ORDER BY publish_time DESC LIMIT ?";
// The tag as GetByURL of the tag store finds it, then its published articles;
// a tag without one gives a single row whose article columns are NULL.
// Plain joins only: with a derived table, and then with subqueries, this
// read made MariaDB 10.11 crash under concurrent load. Rows of a second tag
// with the same URL and doubled links are left out while reading.
constexpr std::string_view kGetNewestByTagURL =
    "SELECT t.id, t.url, t.tag, a.id, a.url, a.publish_time, a.title, a.image, a.text, a.preview_text, "
    "a.meta_keywords, a.meta_desc, a.is_active FROM tag t "
    "LEFT JOIN article_tag at ON at.tag_id = t.id "
    "LEFT JOIN article a ON a.id = at.article_id AND a.is_active = 1 "
    "WHERE t.url = ? ORDER BY t.id, a.publish_time DESC LIMIT ?";
constexpr std::string_view kGetPublishedPages =
    "SELECT 'article' AS kind, url, publish_time FROM article WHERE is_active = 1 UNION ALL "
    "SELECT 'tag', t.url, MAX(a.publish_time) FROM tag t JOIN article_tag at ON at.tag_id = t.id "
    "JOIN article a ON a.id = at.article_id WHERE a.is_active = 1 GROUP BY t.id, t.url "
    "ORDER BY kind, publish_time DESC";
// Followed by "?,?,…)": one placeholder an id, at most kTextsAtOnce ids a statement.
constexpr std::string_view kGetPublishedTextsHead = "SELECT id, text FROM article WHERE is_active = 1 AND id IN (";
constexpr std::size_t kTextsAtOnce = 500;
constexpr std::size_t kTagColumns = 3;

errors::Result<> ScanArticle(const sql::Row& row, models::Article& a) {
  return row.Scan({a.ID, a.URL, a.PublishTime, a.Title, Nullable(a.Image), a.Text, Nullable(a.PreviewText),
                   Nullable(a.MetaKeywords), Nullable(a.MetaDescription), a.IsActive});
}

errors::Result<> ScanPublishedPage(const sql::Row& row, models::PublishedPage& p) {
  std::string kind;
  if (auto scanned = row.Scan({kind, p.URL, p.PublishTime}); !scanned) return scanned;
  p.Kind = kind == "tag" ? models::PublishedPage::PageKind::Tag : models::PublishedPage::PageKind::Article;
  return {};
}

errors::Result<> ScanPreview(const sql::Row& row, models::ArticlePreview& p) {
  return row.Scan({p.ID, p.URL, p.PublishTime, p.Title, Nullable(p.PreviewText), Nullable(p.Image)});
}

class articleRepository final : public interfaces::IArticleRepository {
 public:
  explicit articleRepository(std::shared_ptr<sql::DB> db) : db(std::move(db)) {}

  errors::Result<int64_t> Add(const context::Context& ctx, const models::Article& a) const override {
    auto done = db->Exec(ctx, kAdd,
                         {sql::Text(a.URL), sql::Text(a.PublishTime), sql::Text(a.Title), Optional(a.Image),
                          sql::Text(a.Text), Optional(a.PreviewText), Optional(a.MetaKeywords),
                          Optional(a.MetaDescription), sql::Bool(a.IsActive)});
    if (!done) return errors::Fail(done.error());
    return done->lastInsertId;
  }

  errors::Result<std::vector<models::Article>> GetAll(const context::Context& ctx) const override {
    return ReadList<models::Article>(ctx, *db, kGetAll, {}, ScanArticle);
  }

  errors::Result<std::vector<models::ArticlePreview>> GetAllPreview(const context::Context& ctx) const override {
    return ReadList<models::ArticlePreview>(ctx, *db, kGetAllPreview, {}, ScanPreview);
  }

  errors::Result<models::Article> GetByID(const context::Context& ctx, int64_t id) const override {
    return ReadOne<models::Article>(ctx, *db, kGetByID, {sql::Int(id)}, ScanArticle);
  }

  errors::Result<models::Article> GetByURL(const context::Context& ctx, std::string_view url) const override {
    return ReadOne<models::Article>(ctx, *db, kGetByURL, {sql::Text(url)}, ScanArticle);
  }

  errors::Result<std::vector<models::ArticlePreview>> GetPreviewByTagID(const context::Context& ctx,
                                                                        int64_t tagID) const override {
    return ReadList<models::ArticlePreview>(ctx, *db, kGetPreviewByTagID, {sql::Int(tagID)}, ScanPreview);
  }

  errors::Result<std::vector<models::Article>> GetNewest(const context::Context& ctx, int64_t limit) const override {
    return ReadList<models::Article>(ctx, *db, kGetNewest, {sql::Int(limit)}, ScanArticle);
  }

  errors::Result<models::TagArticles> GetNewestByTagURL(const context::Context& ctx, std::string_view url,
                                                        int64_t limit) const override {
    models::TagArticles found;
    bool has_tag = false;
    auto read = db->Query(ctx, kGetNewestByTagURL, {sql::Text(url), sql::Int(limit)},
                          [&](const sql::Row& row) -> errors::Result<> {
                            auto columns = row.Columns();
                            models::Tag tag;
                            auto scanned = sql::Row(columns.first(kTagColumns)).Scan({tag.ID, tag.URL, tag.Tag});
                            if (!scanned) return scanned;
                            if (!has_tag) {
                              found.Tag = std::move(tag);
                              has_tag = true;
                            } else if (tag.ID != found.Tag.ID) {
                              return {};  // another tag with the same URL
                            }
                            if (!columns[kTagColumns].value) return {};  // no published article on this row
                            models::Article article;
                            if (auto read = ScanArticle(sql::Row(columns.subspan(kTagColumns)), article); !read) return read;
                            for (const models::Article& seen : found.Articles) {
                              if (seen.ID == article.ID) return {};  // a doubled link
                            }
                            found.Articles.push_back(std::move(article));
                            return {};
                          });
    if (!read) return errors::Fail(read.error());
    if (!has_tag) return errors::Fail(sql::ErrNoRows);
    return found;
  }

  errors::Result<std::vector<models::PublishedPage>> GetPublishedPages(const context::Context& ctx) const override {
    return ReadList<models::PublishedPage>(ctx, *db, kGetPublishedPages, {}, ScanPublishedPage);
  }

  errors::Result<std::vector<models::ArticleText>> GetPublishedTexts(const context::Context& ctx,
                                                                     std::span<const int64_t> ids) const override {
    std::vector<models::ArticleText> texts;
    for (std::size_t from = 0; from < ids.size(); from += kTextsAtOnce) {
      const std::span<const int64_t> some = ids.subspan(from, std::min(kTextsAtOnce, ids.size() - from));
      std::string query(kGetPublishedTextsHead);
      std::vector<sql::Param> params;
      params.reserve(some.size());
      for (const int64_t id : some) {
        query += "?,";
        params.push_back(sql::Int(id));
      }
      query.back() = ')';
      auto read = db->Query(ctx, query, params, [&](const sql::Row& row) -> errors::Result<> {
        models::ArticleText& text = texts.emplace_back();
        return row.Scan({text.ID, text.Text});
      });
      if (!read) return errors::Fail(read.error());
    }
    return texts;
  }

  errors::Result<> Update(const context::Context& ctx, const models::Article& a) const override {
    auto done = db->Exec(ctx, kUpdate,
                         {sql::Text(a.URL), sql::Text(a.PublishTime), sql::Text(a.Title), Optional(a.Image),
                          sql::Text(a.Text), Optional(a.PreviewText), Optional(a.MetaKeywords),
                          Optional(a.MetaDescription), sql::Bool(a.IsActive), sql::Int(a.ID)});
    if (!done) return errors::Fail(done.error());
    return {};
  }

 private:
  std::shared_ptr<sql::DB> db;
};

}  // namespace

std::unique_ptr<interfaces::IArticleRepository> NewArticleRepository(std::shared_ptr<sql::DB> db) {
  return std::make_unique<articleRepository>(std::move(db));
}

}  // namespace repositories

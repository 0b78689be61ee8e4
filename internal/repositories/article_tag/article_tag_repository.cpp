#include "internal/repositories/article_tag/article_tag_repository.h"

#include "internal/repositories/article_tag/link_statements.h"

namespace repositories {
namespace {

class articleTagRepository final : public interfaces::IArticleTagRepository {
 public:
  explicit articleTagRepository(std::shared_ptr<sql::DB> db) : db(std::move(db)) {}

  errors::Result<> Add(const context::Context& ctx, int64_t articleID,
                       std::span<const int64_t> tagIDs) const override {
    if (tagIDs.empty()) return {};
    return Exec(ctx, AddLinksStatement(articleID, tagIDs));
  }

  errors::Result<> Delete(const context::Context& ctx, int64_t articleID,
                          std::span<const int64_t> tagIDs) const override {
    if (tagIDs.empty()) return {};
    return Exec(ctx, DeleteLinksStatement(articleID, tagIDs));
  }

 private:
  errors::Result<> Exec(const context::Context& ctx, const LinkStatement& s) const {
    auto done = db->Exec(ctx, s.text, s.params);
    if (!done) return errors::Fail(done.error());
    return {};
  }

  std::shared_ptr<sql::DB> db;
};

}  // namespace

std::unique_ptr<interfaces::IArticleTagRepository> NewArticleTagRepository(std::shared_ptr<sql::DB> db) {
  return std::make_unique<articleTagRepository>(std::move(db));
}

}  // namespace repositories

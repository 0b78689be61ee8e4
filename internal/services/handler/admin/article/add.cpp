#include "internal/interfaces/article_repository.h"
#include "internal/interfaces/article_tag_repository.h"
#include "internal/interfaces/tag_repository.h"
#include "internal/mapper/tag/tag_dto.h"
#include "internal/services/handler/admin/article/article.h"
#include "internal/services/handler/admin/article/article_flow.h"
#include "internal/services/handler/admin/saved_notice.h"
#include "lib/sql/db.h"

namespace handler::admin {

http::Handler AddArticleHandler(const interfaces::IApp& app) {
  return [&app](http::Context& ctx) -> errors::Result<> {
    return InOneHandOver(ctx, [&]() -> errors::Result<> {
      auto checker = MakeFormChecker();
      if (!checker) return errors::Fail(checker.error());
      auto tags = app.GetTagRepository().GetAll(ctx);
      if (!tags) return errors::Fail(tags.error());
      auto shownTags = mapper::ConvertTagModelsToDTO(*tags);

      std::vector<int64_t> tagIDs;
      ArticleExtras extras;
      int64_t storedID = 0;
      auto flow = ArticleFlow(app, "Добавление статьи", std::nullopt, tagIDs, extras, shownTags, false);
      // The article, its links, its source and schedule, in one change.
      flow.save = [&](const context::Context& tx, const models::ArticleForm& form) -> errors::Result<> {
        auto id = app.GetArticleRepository().Add(tx, ArticleToStore(form, extras));
        if (!id) return errors::Fail(id.error());
        storedID = *id;
        if (!tagIDs.empty()) {
          if (auto linked = app.GetArticleTagRepository().Add(tx, *id, tagIDs); !linked) return linked;
        }
        return SaveArticleExtras(app, tx, *id, form, extras, true);
      };
      // Under the lock, the one article with the URL is the new one.
      flow.landed = [&](const context::Context& tx, const models::ArticleForm& form) -> errors::Result<bool> {
        auto found = app.GetArticleRepository().GetByURL(tx, form.URL);
        if (!found) return found.error() == sql::ErrNoRows ? errors::Result<bool>(false) : errors::Fail(found.error());
        storedID = found->ID;
        return true;
      };
      // A text with tags out of balance is stored as written; the list's
      // notice and the edit page say what is left open.
      flow.saved = [&](http::Context& ctx, const models::ArticleForm&, const form::Values&) -> errors::Result<bool> {
        MarkSaved(ctx, SavedKind::Article, storedID);
        if (auto sent = ctx.Redirect("/admin"); !sent) return errors::Fail(sent.error());
        return true;
      };
      return FormPage(ctx, app, *checker, flow, std::optional<models::ArticleForm>(std::in_place));
    });
  };
}

}  // namespace handler::admin

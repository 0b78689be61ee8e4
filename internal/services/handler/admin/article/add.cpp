#include "internal/interfaces/tag_repository.h"
#include "internal/services/handler/admin/article/article.h"
#include "internal/services/handler/admin/article/article_form.h"
#include "internal/services/handler/admin/saved_notice.h"

namespace handler::admin {

http::Handler AddArticleHandler(const article_edit::ArticleStores& stores) {
  return [&tags = stores.tags, editor = article_edit::ArticleEditor(stores)](
             http::Context& ctx) -> errors::Result<> {
    return InOneHandOver(ctx, [&]() -> errors::Result<> {
      auto checker = MakeFormChecker();
      if (!checker) return errors::Fail(checker.error());
      auto all_tags = tags.GetAll(ctx);
      if (!all_tags) return errors::Fail(all_tags.error());
      ArticleFormPage page;
      page.title = "Добавление статьи";
      article_edit::ArticleDraft draft = editor.Blank();
      if (ctx.GetMethod() == http::Method::Post) {
        auto posted = PostedValues(ctx);
        if (!posted) return errors::Fail(posted.error());
        auto read = editor.ReadPosted(*posted, 0);
        if (!read) return errors::Fail(read.error());
        draft = std::move(*read);
        auto id = CheckAndSave(ctx, editor, *checker, draft, page.errors);
        if (!id) return errors::Fail(id.error());
        // A text with tags out of balance is stored as written; the list's
        // notice and the edit page say what is left open.
        if (*id) {
          MarkSaved(ctx, SavedKind::Article, **id);
          return ctx.Redirect("/admin");
        }
      }
      return ShowArticleForm(ctx, editor, &draft, *all_tags, std::move(page));
    });
  };
}

}  // namespace handler::admin

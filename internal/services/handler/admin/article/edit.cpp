#include "internal/interfaces/tag_repository.h"
#include "internal/services/handler/admin/article/article.h"
#include "internal/services/handler/admin/article/article_form.h"
#include "internal/services/handler/admin/saved_notice.h"
#include "internal/services/handler/not_found.h"
#include "lib/sql/db.h"

namespace handler::admin {
namespace {

// "save" (also when absent or empty) goes back to the list; anything else
// stays on the page. Read from the query string first, then from the body.
bool SavesAndLeaves(const http::Context& ctx, const form::Values& body) {
  std::string_view action;
  if (auto query = form::ParseUrlEncoded(ctx.Query())) action = form::First(*query, "action").value_or("");
  if (action.empty()) action = form::First(body, "action").value_or("");
  return action.empty() || action == "save";
}

// Whether the save before sent the browser here: the mark names this
// article, and is used up. A mark for another row is left for the list.
bool JustSaved(http::Context& ctx, int64_t id) {
  auto value = SavedCookieValue(ctx.Get("Cookie"));
  if (!value) return false;
  auto mark = ParseSavedMark(*value);
  if (!mark || mark->kind != SavedKind::Article || mark->id != id) return false;
  return TakeSaved(ctx, SavedKind::Article).has_value();
}

errors::Error Missing(const errors::Error& error) { return error == sql::ErrNoRows ? NotFound() : error; }

}  // namespace

http::Handler EditArticleHandler(const article_edit::ArticleStores& stores) {
  return [&tags = stores.tags, editor = article_edit::ArticleEditor(stores)](
             http::Context& ctx) -> errors::Result<> {
    return InOneHandOver(ctx, [&]() -> errors::Result<> {
      auto checker = MakeFormChecker();
      if (!checker) return errors::Fail(checker.error());
      auto id = RouteID(ctx);
      if (!id) return errors::Fail(id.error());
      ArticleFormPage page;
      page.title = "Редактирование статьи";
      page.show_apply = true;
      std::optional<article_edit::ArticleDraft> draft;
      if (ctx.GetMethod() == http::Method::Get) {
        auto loaded = editor.Load(ctx, *id);
        if (!loaded) return errors::Fail(Missing(loaded.error()));
        page.saved = JustSaved(ctx, *id);
        draft = std::move(*loaded);
      } else if (auto stored = editor.Exists(ctx, *id); !stored) {
        return errors::Fail(Missing(stored.error()));
      }
      auto all_tags = tags.GetAll(ctx);
      if (!all_tags) return errors::Fail(all_tags.error());
      if (ctx.GetMethod() == http::Method::Post) {
        auto posted = PostedValues(ctx);
        if (!posted) return errors::Fail(posted.error());
        auto read = editor.ReadPosted(*posted, *id);
        if (!read) return errors::Fail(read.error());
        draft = std::move(*read);
        auto saved = CheckAndSave(ctx, editor, *checker, *draft, page.errors);
        if (!saved) return errors::Fail(saved.error());
        // A text with tags out of balance is stored as written; the list's
        // notice, or the form that stays, says what is left open.
        if (*saved && SavesAndLeaves(ctx, *posted)) {
          MarkSaved(ctx, SavedKind::Article, *id);
          return ctx.Redirect("/admin");
        }
        page.saved = saved->has_value();
        // Staying on the page after new tags were made: shown among the others, checked.
        if (page.saved && !draft->new_names.empty()) {
          auto reloaded = editor.Load(ctx, *id);
          if (!reloaded) return errors::Fail(reloaded.error());
          draft = std::move(*reloaded);
          all_tags = tags.GetAll(ctx);
          if (!all_tags) return errors::Fail(all_tags.error());
        }
      }
      return ShowArticleForm(ctx, editor, draft ? &*draft : nullptr, *all_tags, std::move(page));
    });
  };
}

}  // namespace handler::admin

#include <unordered_set>

#include "internal/helpers/datetime/datetime.h"
#include "internal/interfaces/article_repository.h"
#include "internal/interfaces/article_tag_repository.h"
#include "internal/interfaces/tag_repository.h"
#include "internal/mapper/article/article_form_mapping.h"
#include "internal/mapper/tag/tag_dto.h"
#include "internal/services/handler/admin/article/article.h"
#include "internal/services/handler/admin/article/article_flow.h"
#include "internal/services/handler/admin/saved_notice.h"
#include "internal/services/handler/cached_page.h"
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

struct TagChanges {
  std::vector<int64_t> add;     // posted, not linked yet: in posted order
  std::vector<int64_t> remove;  // linked, not posted any more: in stored order
};

TagChanges Differences(const std::vector<models::Tag>& old_tags, const std::vector<int64_t>& posted,
                       const std::map<int64_t, bool>& active) {
  TagChanges changes;
  std::unordered_set<int64_t> linked;
  for (const models::Tag& tag : old_tags) {
    linked.insert(tag.ID);
    if (!active.contains(tag.ID)) changes.remove.push_back(tag.ID);
  }
  for (int64_t id : posted) {
    if (!linked.contains(id)) changes.add.push_back(id);
  }
  return changes;
}

// The article row, then its links as the change finds them: what is added
// and removed is decided under the lock, so concurrent saves never link a
// tag twice. A posted date that is the stored day keeps the stored time.
// The row as written goes to `written`.
errors::Result<> SaveArticle(const interfaces::IApp& app, const context::Context& tx, const models::ArticleForm& form,
                             const std::vector<int64_t>& tagIDs, const ArticleExtras& extras,
                             models::Article& written) {
  const auto& articles = app.GetArticleRepository();
  auto stored = articles.GetByID(tx, form.ID);
  if (!stored) return errors::Fail(stored.error());
  auto oldTags = app.GetTagRepository().GetByArticleID(tx, form.ID);
  if (!oldTags) return errors::Fail(oldTags.error());
  models::Article article = ArticleToStore(form, extras);
  if (!extras.scheduled) article.PublishTime = helpers::KeepTimeOfDay(form.PublishTime, stored->PublishTime);
  if (auto updated = articles.Update(tx, article); !updated) return updated;
  written = article;
  TagChanges changes = Differences(*oldTags, tagIDs, form.ActiveTags);
  const auto& links = app.GetArticleTagRepository();
  if (!changes.add.empty()) {
    if (auto added = links.Add(tx, form.ID, changes.add); !added) return added;
  }
  if (!changes.remove.empty()) {
    if (auto removed = links.Delete(tx, form.ID, changes.remove); !removed) return removed;
  }
  return SaveArticleExtras(app, tx, form.ID, form, extras, false);
}

// Whether the article holds `written` and exactly the tags `tagIDs`.
errors::Result<bool> ArticleStored(const interfaces::IApp& app, const context::Context& tx,
                                   const models::Article& written, const std::vector<int64_t>& tagIDs) {
  auto stored = app.GetArticleRepository().GetByID(tx, written.ID);
  if (!stored) return errors::Fail(stored.error());
  auto tags = app.GetTagRepository().GetByArticleID(tx, written.ID);
  if (!tags) return errors::Fail(tags.error());
  // A date alone is stored as its midnight.
  const bool same_time = stored->PublishTime.starts_with(written.PublishTime);
  stored->PublishTime = written.PublishTime;
  std::unordered_set<int64_t> linked, posted(tagIDs.begin(), tagIDs.end());
  for (const models::Tag& tag : *tags) linked.insert(tag.ID);
  return same_time && *stored == written && linked == posted;
}

}  // namespace

http::Handler EditArticleHandler(const interfaces::IApp& app) {
  return [&app](http::Context& ctx) -> errors::Result<> {
    return InOneHandOver(ctx, [&]() -> errors::Result<> {
      auto checker = MakeFormChecker();
      if (!checker) return errors::Fail(checker.error());
      auto id = RouteID(ctx);
      if (!id) return errors::Fail(id.error());
      auto article = app.GetArticleRepository().GetByID(ctx, *id);
      if (!article) return errors::Fail(article.error() == sql::ErrNoRows ? NotFound() : article.error());

      std::optional<models::ArticleForm> form;
      ArticleExtras extras;
      bool saved_before = false;
      if (ctx.GetMethod() == http::Method::Get) {
        saved_before = JustSaved(ctx, *id);
        auto oldTags = app.GetTagRepository().GetByArticleID(ctx, *id);
        if (!oldTags) return errors::Fail(oldTags.error());
        auto stored = mapper::ConvertArticleModelToForm(std::move(*article), *oldTags);
        if (!stored) return errors::Fail(stored.error());
        form = std::move(*stored);
        auto loaded = LoadArticleExtras(app, ctx, *id, *form);
        if (!loaded) return errors::Fail(loaded.error());
        extras = std::move(*loaded);
      } else if (ctx.GetMethod() == http::Method::Post) {
        form.emplace();
      }
      auto tags = app.GetTagRepository().GetAll(ctx);
      if (!tags) return errors::Fail(tags.error());
      auto shownTags = mapper::ConvertTagModelsToDTO(*tags);

      std::vector<int64_t> tagIDs;
      auto flow = ArticleFlow(app, "Редактирование статьи", *id, tagIDs, extras, shownTags, true);
      models::Article written;
      flow.save = [&](const context::Context& tx, const models::ArticleForm& posted) {
        return SaveArticle(app, tx, posted, tagIDs, extras, written);
      };
      flow.landed = [&](const context::Context& tx, const models::ArticleForm&) {
        return ArticleStored(app, tx, written, tagIDs);
      };
      if (saved_before) {
        flow.more_data = [show = std::move(flow.more_data)](dto::PageData& data) {
          show(data);
          data.Set("saved", true);
        };
      }
      // A text with tags out of balance is stored as written; the list's
      // notice, or the form that stays, says what is left open.
      flow.saved = [&](http::Context& ctx, const models::ArticleForm&, const form::Values& posted) -> errors::Result<bool> {
        if (!SavesAndLeaves(ctx, posted)) return false;
        MarkSaved(ctx, SavedKind::Article, *id);
        if (auto sent = ctx.Redirect("/admin"); !sent) return errors::Fail(sent.error());
        return true;
      };
      return FormPage(ctx, app, *checker, flow, std::move(form));
    });
  };
}

}  // namespace handler::admin

#include <chrono>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "internal/helpers/datetime/datetime.h"
#include "internal/interfaces/article_repository.h"
#include "internal/interfaces/tag_repository.h"
#include "internal/services/handler/admin/article/article.h"
#include "internal/services/handler/admin/article/article_extras.h"
#include "internal/services/handler/admin/form_page.h"
#include "internal/services/handler/article/article.h"
#include "internal/services/handler/cached_page.h"
#include "lib/sql/db.h"

namespace handler::admin {
namespace {

constexpr std::string_view kPreviewBanner = "Предпросмотр — так статью увидят читатели";
// The text is the author's HTML (or Markdown with HTML in it), shown on the
// administration's own origin: none of its scripts, inline handlers,
// javascript: links or plugins may run there. The page itself needs none:
// code is highlighted when the page is built. Sent beside the policy every
// private page carries, and enforced together with it.
constexpr std::string_view kPreviewPolicy = "script-src 'none'; object-src 'none'";

// The publication time the page shows for a posted date: the date at
// midnight, or today while the field holds no date yet.
std::string ShownPublishTime(const std::string& posted, std::time_t now) {
  if (helpers::ParseDateTime(posted)) return posted;
  if (std::string midnight = posted + " 00:00:00"; helpers::ParseDateTime(midnight)) return midnight;
  auto today = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::from_time_t(now));
  return helpers::FormatDateForm(std::chrono::time_point_cast<std::chrono::seconds>(today)) + " 00:00:00";
}

// The tags the form checked, in the order of the tag list.
errors::Result<std::vector<models::Tag>> CheckedTags(const interfaces::IApp& app, const context::Context& ctx,
                                                     const models::ArticleForm& form) {
  auto ids = ParseTagIDs(form.Tags);
  if (!ids) return errors::Fail(ids.error());
  std::vector<models::Tag> checked;
  if (ids->empty()) return checked;
  auto all = app.GetTagRepository().GetAll(ctx);
  if (!all) return errors::Fail(all.error());
  const std::unordered_set<int64_t> wanted(ids->begin(), ids->end());
  for (models::Tag& tag : *all) {
    if (wanted.contains(tag.ID)) checked.push_back(std::move(tag));
  }
  return checked;
}

// The public article page of `article` with the banner on top; kept by no
// cache, neither the page cache nor the browser's.
errors::Result<> ShowPreview(http::Context& ctx, const interfaces::IApp& app, const models::Article& article,
                             const ArticlePageTools& tools, std::optional<std::vector<models::Tag>> tags) {
  auto built = BuildArticlePage(ctx, app, article, tools, std::move(tags));
  if (!built) return errors::Fail(built.error());
  built->Set("previewBanner", kPreviewBanner).Set("noindex", true);
  const interfaces::CachePage page = std::move(*built).Finish();
  ctx.Set("Cache-Control", "no-store");
  ctx.GetResponse().headers.emplace_back("Content-Security-Policy", std::string(kPreviewPolicy));
  return ctx.Render("article", *page.data, "_layout");
}

// GET: the stored article, published or not.
errors::Result<> PreviewStored(http::Context& ctx, const interfaces::IApp& app, const ArticlePageTools& tools,
                               int64_t id) {
  auto article = app.GetArticleRepository().GetByID(ctx, id);
  if (!article) return errors::Fail(article.error() == sql::ErrNoRows ? NotFound() : article.error());
  return ShowPreview(ctx, app, *article, tools, std::nullopt);
}

// POST: the posted form as it would be stored, Markdown rendered and the
// tags as checked; nothing is written.
errors::Result<> PreviewPosted(http::Context& ctx, const interfaces::IApp& app, const ArticlePageTools& tools,
                               int64_t id) {
  models::ArticleForm form;
  auto posted = DecodePosted(ctx, form, id);
  if (!posted) return errors::Fail(posted.error());
  auto tags = CheckedTags(app, ctx, form);
  if (!tags) return errors::Fail(tags.error());
  models::Article article = ArticleToStore(form, ReadArticleExtras(app, *posted));
  article.PublishTime = ShownPublishTime(article.PublishTime, app.GetClock()());
  return ShowPreview(ctx, app, article, tools, std::move(*tags));
}

}  // namespace

http::Handler PreviewArticleHandler(const interfaces::IApp& app) {
  // Apart from the public page's: previewed drafts do not push the
  // published texts out of its highlighting memory.
  ArticlePageTools tools = NewArticlePageTools(app);
  return [&app, tools](http::Context& ctx) -> errors::Result<> {
    auto id = RouteID(ctx);
    if (!id) return errors::Fail(id.error());
    return InOneHandOver(ctx, [&]() -> errors::Result<> {
      if (ctx.GetMethod() == http::Method::Post) return PreviewPosted(ctx, app, tools, *id);
      return PreviewStored(ctx, app, tools, *id);
    });
  };
}

}  // namespace handler::admin

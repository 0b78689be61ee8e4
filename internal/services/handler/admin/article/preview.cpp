#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "internal/interfaces/article_repository.h"
#include "internal/services/article_edit/article_editor.h"
#include "internal/services/handler/admin/article/article.h"
#include "internal/services/handler/admin/form_page.h"
#include "internal/services/handler/article/article.h"
#include "internal/services/handler/not_found.h"
#include "internal/services/handler/public_pages.h"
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

// The public article page of `article` with the banner on top; kept by no
// cache, neither the page cache nor the browser's.
errors::Result<> ShowPreview(http::Context& ctx, const PublicPages& pages, const models::Article& article,
                             const ArticlePageTools& tools, std::optional<std::vector<models::Tag>> tags) {
  auto built = BuildArticlePage(ctx, pages, article, tools, std::move(tags));
  if (!built) return errors::Fail(built.error());
  built->Set("previewBanner", kPreviewBanner).Set("noindex", true);
  const interfaces::CachePage page = std::move(*built).Finish();
  ctx.Set("Cache-Control", "no-store");
  ctx.GetResponse().headers.emplace_back("Content-Security-Policy", std::string(kPreviewPolicy));
  return ctx.Render("article", *page.data, "_layout");
}

}  // namespace

// GET shows the stored article, published or not; POST the posted form as
// it would be stored, Markdown rendered and the tags as checked.
http::Handler PreviewArticleHandler(const PublicPages& pages, const article_edit::ArticleStores& stores,
                                    const interfaces::Clock& clock) {
  // Apart from the public page's: previewed drafts do not push the
  // published texts out of its highlighting memory.
  return [pages, &clock, tools = NewArticlePageTools(pages), editor = article_edit::ArticleEditor(stores)](
             http::Context& ctx) -> errors::Result<> {
    auto id = RouteID(ctx);
    if (!id) return errors::Fail(id.error());
    return InOneHandOver(ctx, [&]() -> errors::Result<> {
      if (ctx.GetMethod() != http::Method::Post) {
        auto article = pages.articles.GetByID(ctx, *id);
        if (!article) return errors::Fail(article.error() == sql::ErrNoRows ? NotFound() : article.error());
        return ShowPreview(ctx, pages, *article, tools, std::nullopt);
      }
      auto posted = PostedValues(ctx);
      if (!posted) return errors::Fail(posted.error());
      auto draft = editor.ReadPosted(*posted, *id);
      if (!draft) return errors::Fail(draft.error());
      auto preview = editor.PreviewOf(ctx, *draft, clock());
      if (!preview) return errors::Fail(preview.error());
      return ShowPreview(ctx, pages, preview->article, tools, std::move(preview->tags));
    });
  };
}

}  // namespace handler::admin

/*
 * Puts a choice in front of an article's page: requests whose Accept header asks for
 * ActivityStreams get a document built from the stored article and its tags, and the others go to
 * the wrapped handler.
 */
#include "internal/services/handler/fediverse/article_object.h"

#include "internal/interfaces/article_repository.h"
#include "internal/interfaces/env.h"
#include "internal/interfaces/tag_repository.h"
#include "internal/services/federation/account.h"
#include "internal/services/federation/activity_type.h"
#include "internal/services/federation/article_facts.h"
#include "internal/services/handler/fediverse/answer.h"
#include "lib/http/context.h"
#include "lib/sql/db.h"

namespace handler::fediverse {

http::Handler ArticleOrObjectHandler(const AccountServices* services, http::Handler page) {
  if (services == nullptr) return page;
  // These references reach through the struct to the account and stores, so the handler needs
  // those to outlive it, but not the AccountServices object.
  const federation::Addresses& at = services->account.addresses;
  const interfaces::IArticleRepository& articles = services->articles;
  const interfaces::ITagRepository& tags = services->tags;
  return [&at, &articles, &tags, page = std::move(page)](http::Context& ctx) -> errors::Result<> {
    if (!federation::WantsActivity(ctx.Get("Accept"))) return page(ctx);
    auto article = articles.GetByURL(ctx, ctx.Params("article"));
    if (!article) {
      return errors::Fail(article.error() == sql::ErrNoRows ? errors::StatusError(404, "Not Found") : article.error());
    }
    // An article that is not active gets the same 404 as a missing one, so the answer does not
    // reveal that it exists.
    if (!article->IsActive) return errors::Fail(errors::StatusError(404, "Not Found"));
    auto own_tags = tags.GetByArticleID(ctx, article->ID);
    if (!own_tags) return errors::Fail(own_tags.error());
    auto facts = federation::ArticleFactsOf(at.site, *article, *own_tags);
    if (!facts) return errors::Fail(facts.error());
    SendActivity(ctx, federation::ArticleDocument(at, *facts), true);
    return {};
  };
}

}  // namespace handler::fediverse

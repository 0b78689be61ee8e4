#include "internal/services/handler/fediverse/account_pages.h"

#include <algorithm>
#include <map>
#include <vector>

#include "internal/interfaces/article_repository.h"
#include "internal/interfaces/tag_repository.h"
#include "internal/services/federation/account.h"
#include "internal/services/federation/activity_type.h"
#include "internal/services/federation/article_facts.h"
#include "internal/services/federation/documents.h"
#include "internal/services/federation/follower_store.h"
#include "internal/services/handler/fediverse/answer.h"
#include "lib/http/context.h"

namespace handler::fediverse {
namespace {

errors::Error NotFound() { return errors::StatusError(404, "Not Found"); }

// The Create of each article of one outbox page, with its text and tags.
errors::Result<std::vector<federation::ArticleFacts>> OutboxArticles(
    const http::Context& ctx, const interfaces::IArticleRepository& articles, const interfaces::ITagRepository& tags,
    const std::string& site, std::span<const models::ArticlePreview> shown) {
  std::vector<int64_t> ids;
  for (const models::ArticlePreview& article : shown) ids.push_back(article.ID);
  auto texts = articles.GetPublishedTexts(ctx, ids);
  if (!texts) return errors::Fail(texts.error());
  std::map<int64_t, std::string> text_of;
  for (models::ArticleText& text : *texts) text_of[text.ID] = std::move(text.Text);
  auto tags_of = tags.GetAllByPublishedArticle(ctx);
  if (!tags_of) return errors::Fail(tags_of.error());
  std::vector<federation::ArticleFacts> facts;
  for (const models::ArticlePreview& article : shown) {
    auto found = text_of.find(article.ID);
    if (found == text_of.end()) continue;  // unpublished meanwhile
    auto made = federation::ArticleFactsOf(site, article, found->second, (*tags_of)[article.ID]);
    if (!made) return errors::Fail(made.error());
    facts.push_back(std::move(*made));
  }
  return facts;
}

}  // namespace

http::Handler ActorHandler(const AccountServices& services) {
  const federation::Account& account = services.account;
  const std::string document = federation::ActorDocument(account.addresses, account.public_pem);
  const std::string main_page = account.addresses.site + "/";
  return [document, main_page](http::Context& ctx) -> errors::Result<> {
    if (!federation::WantsActivity(ctx.Get("Accept"))) return ctx.Redirect(main_page);
    SendActivity(ctx, document, true);
    return {};
  };
}

http::Handler OutboxHandler(const AccountServices& services) {
  const federation::Addresses& at = services.account.addresses;
  const interfaces::IArticleRepository& articles = services.articles;
  const interfaces::ITagRepository& tags = services.tags;
  return [&at, &articles, &tags](http::Context& ctx) -> errors::Result<> {
    auto published = articles.GetAllPreview(ctx);
    if (!published) return errors::Fail(published.error());
    const auto total = static_cast<int64_t>(published->size());
    std::optional<CollectionRequest> asked = ReadCollectionRequest(ctx.Query(), federation::PagesFor(total));
    if (!asked) return errors::Fail(NotFound());
    if (!asked->page) {
      SendActivity(ctx, federation::OutboxCollection(at, total), false);
      return {};
    }
    const size_t from = static_cast<size_t>((*asked->page - 1) * federation::kItemsPerPage);
    const size_t count = std::min<size_t>(federation::kItemsPerPage, published->size() - std::min(from, published->size()));
    auto shown = OutboxArticles(ctx, articles, tags, at.site, std::span(*published).subspan(from, count));
    if (!shown) return errors::Fail(shown.error());
    SendActivity(ctx, federation::OutboxPage(at, *shown, {total, *asked->page, federation::PagesFor(total)}), false);
    return {};
  };
}

http::Handler FollowersHandler(const AccountServices& services) {
  const federation::Addresses& at = services.account.addresses;
  sql::DB& db = services.db;
  return [&at, &db](http::Context& ctx) -> errors::Result<> {
    auto total = federation::CountFollowers(db, ctx);
    if (!total) return errors::Fail(total.error());
    std::optional<CollectionRequest> asked = ReadCollectionRequest(ctx.Query(), federation::PagesFor(*total));
    if (!asked) return errors::Fail(NotFound());
    if (!asked->page) {
      SendActivity(ctx, federation::FollowersCollection(at, *total), false);
      return {};
    }
    auto actors = federation::FollowerActors(db, ctx, (*asked->page - 1) * federation::kItemsPerPage,
                                             federation::kItemsPerPage);
    if (!actors) return errors::Fail(actors.error());
    SendActivity(ctx, federation::FollowersPage(at, *actors, {*total, *asked->page, federation::PagesFor(*total)}),
                 false);
    return {};
  };
}

}  // namespace handler::fediverse

/*
 * Answers the lookups by which other servers turn an account name into the actor's address and
 * learn about the site. The WebFinger answer and the list of NodeInfo links depend on the account
 * alone, so they are built once with their handlers. The NodeInfo document carries the number of
 * articles and is built for each request.
 */
#include "internal/services/handler/fediverse/discovery.h"

#include <string>

#include "internal/interfaces/article_repository.h"
#include "internal/services/federation/account.h"
#include "internal/services/federation/documents.h"
#include "lib/form/form.h"
#include "lib/form/values.h"
#include "lib/http/context.h"
#include "lib/strings/ascii.h"

namespace handler::fediverse {
namespace {

// Whether `resource` names the account: its acct: URI (the host in any
// case, as hosts are), or its actor's address.
bool NamesAccount(std::string_view resource, const federation::Addresses& at) {
  if (resource == at.actor) return true;
  constexpr std::string_view kScheme = "acct:";
  if (!strings::StartsWithIgnoreCase(resource, kScheme)) return false;
  resource.remove_prefix(kScheme.size());
  const size_t at_sign = resource.rfind('@');
  if (at_sign == std::string_view::npos) return false;
  return resource.substr(0, at_sign) == at.handle && strings::EqualsIgnoreCase(resource.substr(at_sign + 1), at.host);
}

}  // namespace

http::Handler WebFingerHandler(const AccountServices& services) {
  const federation::Addresses& at = services.account.addresses;
  const std::string document = federation::WebFingerDocument(at);
  return [&at, document](http::Context& ctx) -> errors::Result<> {
    ctx.Set("Access-Control-Allow-Origin", "*");
    auto values = form::ParseUrlEncoded(ctx.Query());
    // A query that does not parse is treated like one without a resource: both end in 400, while a
    // well-formed resource that names someone else is 404.
    std::optional<std::string_view> resource = values ? form::First(*values, "resource") : std::nullopt;
    if (!resource || resource->empty()) return errors::Fail(errors::StatusError(400, "Bad Request"));
    if (!NamesAccount(*resource, at)) return errors::Fail(errors::StatusError(404, "Not Found"));
    ctx.GetResponse().content_type = "application/jrd+json; charset=utf-8";
    ctx.SendString(document);
    return {};
  };
}

http::Handler NodeInfoLinksHandler(const AccountServices& services) {
  const std::string document = federation::NodeInfoLinks(services.account.addresses);
  return [document](http::Context& ctx) -> errors::Result<> {
    ctx.Set("Access-Control-Allow-Origin", "*");
    ctx.GetResponse().content_type = "application/json; charset=utf-8";
    ctx.SendString(document);
    return {};
  };
}

http::Handler NodeInfoHandler(const AccountServices& services, std::string_view version) {
  const interfaces::IArticleRepository& articles = services.articles;
  // The profile names the schema of the version served, so for "2.0" it ends in "schema/2.0#".
  const std::string type = "application/json; profile=\"http://nodeinfo.diaspora.software/ns/schema/" +
                           std::string(version) + "#\"; charset=utf-8";
  // The version is copied into a string because the handler outlives the caller's view of it.
  return [&articles, version = std::string(version), type](http::Context& ctx) -> errors::Result<> {
    auto published = articles.GetAllPreview(ctx);
    if (!published) return errors::Fail(published.error());
    ctx.Set("Access-Control-Allow-Origin", "*");
    ctx.GetResponse().content_type = type;
    ctx.SendString(federation::NodeInfoDocument(version, static_cast<int64_t>(published->size())));
    return {};
  };
}

}  // namespace handler::fediverse

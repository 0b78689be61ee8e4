/*
 * Builds the JSON text that describes the blog to other servers: the actor, its articles, the
 * paged outbox and follower lists, the Accept of a follow, and the WebFinger and NodeInfo answers.
 * Each public function fills a Boost.JSON object and serializes it through Text. The two lists
 * share Collection and Page, so their page addresses have one form, and articles go through
 * ArticleObject whether they stand alone or inside a Create. Nothing is stored, counted or fetched
 * here: the caller brings totals, page numbers and the items of the page, and they must agree with
 * one another.
 */
#include "internal/services/federation/documents.h"

#include <boost/json.hpp>

#include "internal/site.h"

namespace federation {
namespace json = boost::json;
namespace {

// The id ActivityStreams reserves for everyone. Put in `to`, with the followers in `cc`, it marks
// an article and its Create as public.
constexpr std::string_view kPublic = "https://www.w3.org/ns/activitystreams#Public";
constexpr std::string_view kStreams = "https://www.w3.org/ns/activitystreams";
constexpr std::string_view kIconPath = "/favicon.svg";
constexpr std::string_view kNodeInfoSchema = "http://nodeinfo.diaspora.software/ns/schema/";

std::string Text(const json::value& document) { return json::serialize(document); }

// The site's title "Кварцель - статьи про ...": the name before the dash,
// what it is about after it.
std::pair<std::string_view, std::string_view> NameAndSummary() {
  // Both views point into site::kHeadTitle. The separator is three characters, hence dash + 3:
  // "Name - about" has it at 4, which gives "Name" and, from 7 on, "about". Without a separator
  // the whole title is the name and the summary is empty.
  std::string_view title = site::kHeadTitle;
  const size_t dash = title.find(" - ");
  if (dash == std::string_view::npos) return {title, {}};
  return {title.substr(0, dash), title.substr(dash + 3)};
}

// `with_context`: a document of its own, not one inside an activity.
json::object ArticleObject(const Addresses& at, const ArticleFacts& article, bool with_context = false) {
  json::array tags;
  for (const ArticleFacts::Tag& tag : article.tags) {
    tags.push_back(json::object{{"type", "Hashtag"}, {"name", tag.name}, {"href", tag.href}});
  }
  json::object object;
  // Only the outermost object carries @context. An article inside a Create is covered by that of
  // the page around it, so OutboxPage leaves the flag off and ArticleDocument sets it.
  if (with_context) object["@context"] = kStreams;
  object.insert({{"id", article.url},
                      {"type", "Article"},
                      {"attributedTo", at.actor},
                      {"name", article.title},
                      {"summary", article.summary},
                      {"content", article.content},
                      {"mediaType", "text/html"},
                      {"url", article.url},
                      {"published", article.published},
                      {"to", json::array{json::string(kPublic)}},
                      {"cc", json::array{json::string(at.followers)}},
                      {"tag", std::move(tags)}});
  // Without a picture both `attachment` and `image` are left out, rather than sent with an empty
  // url. An unknown media type likewise drops only mediaType and keeps the picture.
  if (!article.image.empty()) {
    json::object picture{{"type", "Image"}, {"url", article.image}, {"name", article.title}};
    if (!article.image_type.empty()) picture["mediaType"] = article.image_type;
    object["attachment"] = json::array{std::move(picture)};
    object["image"] = json::object{{"type", "Image"}, {"url", article.image}};
  }
  return object;
}

// The collection without its items: it gives the count and the addresses of the first and last
// page. An empty one has 0 pages by PagesFor, yet `last` must still name a page, so it falls back
// to page 1, the same as `first`.
json::object Collection(std::string_view id, int64_t total) {
  json::object collection{{"@context", kStreams}, {"id", id}, {"type", "OrderedCollection"}, {"totalItems", total}};
  const int64_t pages = PagesFor(total);
  collection["first"] = std::string(id) + "?page=1";
  collection["last"] = std::string(id) + "?page=" + std::to_string(pages == 0 ? 1 : pages);
  return collection;
}

// One page of the collection `id`. The items are taken as given, neither cut nor checked against
// kItemsPerPage. The links follow from page.page and page.pages: page 2 of 3 gets prev 1 and next
// 3, page 1 of 1 gets neither. A PageOf whose `pages` was left at 0 never gets a `next`, and
// readers would stop there.
json::object Page(std::string_view id, json::array items, PageOf page) {
  json::object out{{"@context", kStreams},
                   {"id", std::string(id) + "?page=" + std::to_string(page.page)},
                   {"type", "OrderedCollectionPage"},
                   {"partOf", id},
                   {"totalItems", page.total},
                   {"orderedItems", std::move(items)}};
  if (page.page > 1) out["prev"] = std::string(id) + "?page=" + std::to_string(page.page - 1);
  if (page.page < page.pages) out["next"] = std::string(id) + "?page=" + std::to_string(page.page + 1);
  return out;
}

}  // namespace

// Rounds up: 0 items make 0 pages, 20 make 39 / 20 = 1, and 21 make 40 / 20 = 2. `total` must not
// be negative.
int64_t PagesFor(int64_t total) { return (total + kItemsPerPage - 1) / kItemsPerPage; }

std::string ActorDocument(const Addresses& at, std::string_view public_pem) {
  const auto [name, summary] = NameAndSummary();
  // The second context defines publicKey, owner and publicKeyPem, which are not ActivityStreams
  // terms. The key's id must be the key_id that outgoing requests are signed under, since a
  // receiver looks for the key by that id; both come from `at`. Follows need no approval, as
  // manuallyApprovesFollowers says.
  return Text(json::object{
      {"@context", json::array{json::string(kStreams), "https://w3id.org/security/v1"}},
      {"id", at.actor},
      {"type", "Person"},
      {"preferredUsername", at.handle},
      {"name", name},
      {"summary", summary},
      {"url", at.site + "/"},
      {"icon", json::object{{"type", "Image"}, {"mediaType", "image/svg+xml"}, {"url", at.site + std::string(kIconPath)}}},
      {"inbox", at.inbox},
      {"outbox", at.outbox},
      {"followers", at.followers},
      {"endpoints", json::object{{"sharedInbox", at.shared_inbox}}},
      {"manuallyApprovesFollowers", false},
      {"discoverable", true},
      {"publicKey", json::object{{"id", at.key_id}, {"owner", at.actor}, {"publicKeyPem", public_pem}}},
  });
}

std::string ArticleDocument(const Addresses& at, const ArticleFacts& article) {
  return Text(ArticleObject(at, article, true));
}

std::string OutboxCollection(const Addresses& at, int64_t total) { return Text(Collection(at.outbox, total)); }

// Wraps each article in the Create that announces it. The Create's id is the article's url with
// "#create" added, so it is the same on every request and needs no storing. Its audience and date
// repeat the article's own, and the order of `articles` is kept.
std::string OutboxPage(const Addresses& at, const std::vector<ArticleFacts>& articles, PageOf page) {
  json::array items;
  for (const ArticleFacts& article : articles) {
    items.push_back(json::object{{"id", article.url + "#create"},
                                 {"type", "Create"},
                                 {"actor", at.actor},
                                 {"published", article.published},
                                 {"to", json::array{json::string(kPublic)}},
                                 {"cc", json::array{json::string(at.followers)}},
                                 {"object", ArticleObject(at, article)}});
  }
  return Text(Page(at.outbox, std::move(items), page));
}

std::string FollowersCollection(const Addresses& at, int64_t total) { return Text(Collection(at.followers, total)); }

std::string FollowersPage(const Addresses& at, const std::vector<std::string>& actors, PageOf page) {
  json::array items;
  for (const std::string& actor : actors) items.push_back(json::string(actor));
  return Text(Page(at.followers, std::move(items), page));
}

std::string AcceptDocument(const Addresses& at, std::string_view follow_json, std::string_view accept_id) {
  // This form of parse throws on text that is not JSON, so `follow_json` must have been parsed
  // successfully before.
  json::value follow = json::parse(follow_json);
  // The Follow becomes a nested object under the Accept's own @context, so its copy is dropped.
  // Its other fields stay as received, the id among them, by which the follower's server can tell
  // which request was accepted.
  if (follow.is_object()) follow.as_object().erase("@context");
  return Text(json::object{{"@context", kStreams},
                           {"id", accept_id},
                           {"type", "Accept"},
                           {"actor", at.actor},
                           {"object", std::move(follow)}});
}

// Leads from the account name to the actor: a server that looks up `subject` follows the "self"
// link of type application/activity+json. The profile-page link is for people.
std::string WebFingerDocument(const Addresses& at) {
  return Text(json::object{
      {"subject", at.account},
      {"aliases", json::array{json::string(at.actor), json::string(at.site + "/")}},
      {"links", json::array{json::object{{"rel", "self"}, {"type", "application/activity+json"}, {"href", at.actor}},
                            json::object{{"rel", "http://webfinger.net/rel/profile-page"},
                                         {"type", "text/html"},
                                         {"href", at.site + "/"}}}},
  });
}

std::string NodeInfoLinks(const Addresses& at) {
  json::array links;
  // Each version gives a pair: the schema address ending in "2.1", say, and the site's
  // /nodeinfo/2.1. NodeInfoDocument should be asked for these same versions.
  for (std::string_view version : {"2.0", "2.1"}) {
    links.push_back(json::object{{"rel", std::string(kNodeInfoSchema) + std::string(version)},
                                 {"href", at.site + "/nodeinfo/" + std::string(version)}});
  }
  return Text(json::object{{"links", std::move(links)}});
}

std::string NodeInfoDocument(std::string_view version, int64_t posts) {
  json::object software{{"name", "kvarcel"}, {"version", "1.0"}};
  // `homepage` came into the schema with 2.1; a 2.0 document does not allow it. `version` itself
  // is not checked: any other text is written out as given, without a homepage.
  if (version == "2.1") software["homepage"] = "https://" + std::string(site::kSiteDomain) + "/";
  const auto [name, summary] = NameAndSummary();
  return Text(json::object{
      {"version", version},
      {"software", std::move(software)},
      {"protocols", json::array{"activitypub"}},
      {"services", json::object{{"inbound", json::array{}}, {"outbound", json::array{"atom1.0"}}}},
      {"openRegistrations", false},
      {"usage", json::object{{"users", json::object{{"total", 1}, {"activeMonth", 1}, {"activeHalfyear", 1}}},
                             {"localPosts", posts}}},
      {"metadata", json::object{{"nodeName", name}, {"nodeDescription", summary}}},
  });
}

}  // namespace federation

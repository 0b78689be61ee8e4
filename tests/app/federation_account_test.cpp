// The blog's fediverse account over HTTP, with FEDERATION=true and its tables:
// its key pair, made once and kept; how other servers find it; the actor,
// its collections and the articles as ActivityStreams documents.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/running_blog.h"

namespace apptest {
namespace {

std::string RepoFile(const std::string& path) {
  std::ifstream in(std::filesystem::path(testnet::RequireEnv("TEST_REPO_ROOT")) / path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class FederationAccountTest : public RunningBlogTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(RunningBlogTest::SetUp());
    ASSERT_TRUE(database_->Exec(DemoContent()).has_value());
    ASSERT_TRUE(database_->Exec(RepoFile("sql/federation.sql")).has_value());
  }

  void StartFederated(std::vector<std::string> more = {}) {
    extra_config_ = {"FEDERATION=true", "SITE_URL=http://127.0.0.1:" + std::to_string(port_)};
    extra_config_.insert(extra_config_.end(), more.begin(), more.end());
    ASSERT_NO_FATAL_FAILURE(StartApp());
    ASSERT_TRUE(app_->StderrShows("federation: on, the account @blog@127.0.0.1:" + std::to_string(port_)))
        << app_->Stderr();
  }

  std::string Scalar(const std::string& query) const {
    auto value = database_->Scalar(query);
    EXPECT_TRUE(value.has_value()) << query << ": " << (value ? "" : value.error().Message());
    return value && *value ? **value : "NULL";
  }
};

// The base64 lines of a PEM, none of which may ever reach the log.
std::vector<std::string> PemLines(const std::string& pem) {
  std::vector<std::string> lines;
  std::istringstream in(pem);
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with("-----")) lines.push_back(line);
  }
  return lines;
}

TEST_F(FederationAccountTest, KeyPairIsMadeOnceAndItsPrivateHalfNeverShown) {
  ASSERT_NO_FATAL_FAILURE(StartFederated({"FEDERATION_KEY_PASSPHRASE=correct horse battery"}));
  EXPECT_TRUE(app_->StderrShows("made the account's key pair")) << app_->Stderr();
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM federation_key"), "1");
  const std::string public_pem = Scalar("SELECT public_pem FROM federation_key");
  const std::string private_pem = Scalar("SELECT private_pem FROM federation_key");
  EXPECT_TRUE(public_pem.starts_with("-----BEGIN PUBLIC KEY-----")) << public_pem;
  EXPECT_TRUE(private_pem.starts_with("-----BEGIN ENCRYPTED PRIVATE KEY-----"));
  const std::string first_log = app_->Stderr();

  ASSERT_NO_FATAL_FAILURE(StartFederated({"FEDERATION_KEY_PASSPHRASE=correct horse battery"}));
  EXPECT_EQ(Scalar("SELECT public_pem FROM federation_key"), public_pem);
  EXPECT_EQ(Scalar("SELECT private_pem FROM federation_key"), private_pem);
  EXPECT_EQ(app_->Stderr().find("made the account's key pair"), std::string::npos) << app_->Stderr();

  // Another passphrase cannot read it: the feature is off, the key kept.
  extra_config_ = {"FEDERATION=true", "SITE_URL=http://127.0.0.1:" + std::to_string(port_),
                   "FEDERATION_KEY_PASSPHRASE=wrong"};
  ASSERT_NO_FATAL_FAILURE(StartApp());
  EXPECT_TRUE(app_->StderrShows("federation: off, the stored private key cannot be read")) << app_->Stderr();
  EXPECT_EQ(Scalar("SELECT private_pem FROM federation_key"), private_pem);

  for (const std::string& log : {first_log, app_->Stderr()}) {
    for (const std::string& line : PemLines(private_pem)) {
      EXPECT_EQ(log.find(line), std::string::npos) << "the log shows the private key";
    }
    EXPECT_EQ(log.find("correct horse"), std::string::npos);
  }
}

TEST_F(FederationAccountTest, UnencryptedKeyIsSaidAndEncryptedOnceAPassphraseIsGiven) {
  ASSERT_NO_FATAL_FAILURE(StartFederated());
  EXPECT_TRUE(app_->StderrShows("the private key is stored unencrypted")) << app_->Stderr();
  const std::string public_pem = Scalar("SELECT public_pem FROM federation_key");
  const std::string clear = Scalar("SELECT private_pem FROM federation_key");
  EXPECT_TRUE(clear.starts_with("-----BEGIN PRIVATE KEY-----"));

  ASSERT_NO_FATAL_FAILURE(StartFederated({"FEDERATION_KEY_PASSPHRASE=now secret"}));
  EXPECT_TRUE(Scalar("SELECT private_pem FROM federation_key").starts_with("-----BEGIN ENCRYPTED PRIVATE KEY-----"));
  EXPECT_EQ(Scalar("SELECT public_pem FROM federation_key"), public_pem);
  EXPECT_EQ(app_->Stderr().find("unencrypted"), std::string::npos) << app_->Stderr();
  for (const std::string& line : PemLines(clear)) EXPECT_EQ(app_->Stderr().find(line), std::string::npos);
}

namespace json = boost::json;

constexpr const char* kActivity = "Accept: application/activity+json";

// The body as JSON; a failure of the test when it is none.
json::value Json(const testnet::Response& response) {
  boost::system::error_code error;
  json::value value = json::parse(response.body, error);
  EXPECT_FALSE(error) << "not JSON: " << response.body.substr(0, 300);
  return value;
}

std::string Str(const json::value& value, std::string_view key) {
  const json::object* object = value.if_object();
  if (object == nullptr || !object->contains(key) || !object->at(key).is_string()) return "<missing " + std::string(key) + ">";
  return std::string(object->at(key).as_string());
}

// What a client receives, but the Date header, which moves with the clock.
std::string WithoutDate(const std::string& raw) {
  std::string kept;
  std::istringstream lines(raw);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("Date: ")) kept += line + "\n";
  }
  return kept;
}

class FederationDocumentsTest : public FederationAccountTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(FederationAccountTest::SetUp());
    ASSERT_NO_FATAL_FAILURE(StartFederated());
    site_ = "http://127.0.0.1:" + std::to_string(port_);
    actor_ = site_ + "/fediverse/blog";
  }
  testnet::Response Get(const std::string& path, std::vector<std::string> headers = {}) const {
    return testnet::Get(port_, path, headers);
  }
  std::string site_, actor_;
};

TEST_F(FederationDocumentsTest, WebFingerFindsTheAccountAndNothingElse) {
  const std::string host = "127.0.0.1:" + std::to_string(port_);
  const struct {
    std::string query;
    int status;
  } cases[] = {
      {"resource=acct:blog@" + host, 200},
      {"resource=acct%3Ablog%40" + host, 200},
      {"resource=ACCT:blog@127.0.0.1:" + std::to_string(port_), 200},
      {"resource=" + actor_, 200},
      {"resource=acct:other@" + host, 404},
      {"resource=acct:Blog@" + host, 404},
      {"resource=acct:blog@example.org", 404},
      {"resource=blog@" + host, 404},
      {"resource=", 400},
      {"", 400},
      {"rel=self", 400},
  };
  for (const auto& c : cases) {
    const testnet::Response answer = Get("/.well-known/webfinger?" + c.query);
    EXPECT_EQ(answer.status, c.status) << c.query;
    EXPECT_EQ(answer.Header("Access-Control-Allow-Origin"), "*") << c.query;
    if (c.status != 200) continue;
    EXPECT_EQ(answer.Header("Content-Type"), "application/jrd+json; charset=utf-8");
    const json::value jrd = Json(answer);
    EXPECT_EQ(Str(jrd, "subject"), "acct:blog@" + host);
    bool self = false;
    for (const json::value& link : jrd.at("links").as_array()) {
      if (Str(link, "rel") == "self") {
        self = true;
        EXPECT_EQ(Str(link, "type"), "application/activity+json");
        EXPECT_EQ(Str(link, "href"), actor_);
      }
    }
    EXPECT_TRUE(self) << answer.body;
  }
}

TEST_F(FederationDocumentsTest, NodeInfoCountsThePublishedArticles) {
  const std::string published = Scalar("SELECT COUNT(*) FROM article WHERE is_active = 1");
  const json::value links = Json(Get("/.well-known/nodeinfo"));
  ASSERT_TRUE(links.is_object());
  std::vector<std::string> versions;
  for (const json::value& link : links.at("links").as_array()) {
    const std::string href = Str(link, "href");
    ASSERT_TRUE(href.starts_with(site_)) << href;
    const testnet::Response answer = Get(href.substr(site_.size()));
    ASSERT_EQ(answer.status, 200) << href;
    EXPECT_NE(answer.Header("Content-Type").find("application/json"), std::string::npos);
    const json::value document = Json(answer);
    const std::string version = Str(document, "version");
    versions.push_back(version);
    EXPECT_EQ(Str(link, "rel"), "http://nodeinfo.diaspora.software/ns/schema/" + version);
    EXPECT_EQ(json::serialize(document.at("protocols")), R"(["activitypub"])");
    EXPECT_EQ(std::to_string(document.at("usage").at("localPosts").as_int64()), published);
    EXPECT_FALSE(document.at("openRegistrations").as_bool());
  }
  EXPECT_EQ(versions, (std::vector<std::string>{"2.0", "2.1"}));
}

TEST_F(FederationDocumentsTest, ActorAnswersActivityStreamsOnlyWhenAskedFor) {
  const struct {
    std::string accept;
    bool activity;
  } cases[] = {
      {"Accept: application/activity+json", true},
      {"Accept: application/ld+json; profile=\"https://www.w3.org/ns/activitystreams\"", true},
      {"Accept: text/html, application/ld+json;profile=\"https://www.w3.org/ns/activitystreams\";q=0.5", true},
      {"Accept: application/activity+json, application/ld+json", true},
      {"Accept: text/html,application/xhtml+xml,*/*;q=0.8", false},
      {"Accept: */*", false},
      {"Accept: application/ld+json", false},
      {"Accept: application/json", false},
      {"Accept: application/activity+json;q=0", false},
      {"X-None: 1", false},
  };
  const std::string public_pem = Scalar("SELECT public_pem FROM federation_key");
  for (const auto& c : cases) {
    const testnet::Response answer = Get("/fediverse/blog", {c.accept});
    if (!c.activity) {
      EXPECT_EQ(answer.status, 302) << c.accept;
      EXPECT_EQ(answer.Header("Location"), site_ + "/") << c.accept;
      continue;
    }
    ASSERT_EQ(answer.status, 200) << c.accept;
    EXPECT_EQ(answer.Header("Content-Type"), "application/activity+json; charset=utf-8");
    EXPECT_EQ(answer.Header("Vary"), "Accept");
    const json::value person = Json(answer);
    EXPECT_EQ(Str(person, "id"), actor_);
    EXPECT_EQ(Str(person, "type"), "Person");
    EXPECT_EQ(Str(person, "preferredUsername"), "blog");
    EXPECT_EQ(Str(person, "name"), "Кварцель");
    EXPECT_FALSE(Str(person, "summary").empty());
    EXPECT_EQ(Str(person, "url"), site_ + "/");
    EXPECT_EQ(Str(person.at("icon"), "url"), site_ + "/favicon.svg");
    EXPECT_EQ(Str(person, "inbox"), actor_ + "/inbox");
    EXPECT_EQ(Str(person, "outbox"), actor_ + "/outbox");
    EXPECT_EQ(Str(person, "followers"), actor_ + "/followers");
    EXPECT_EQ(Str(person.at("endpoints"), "sharedInbox"), site_ + "/fediverse/inbox");
    EXPECT_EQ(Str(person.at("publicKey"), "id"), actor_ + "#main-key");
    EXPECT_EQ(Str(person.at("publicKey"), "owner"), actor_);
    EXPECT_EQ(Str(person.at("publicKey"), "publicKeyPem"), public_pem);
    EXPECT_EQ(answer.body.find("PRIVATE"), std::string::npos);
  }
}

TEST_F(FederationDocumentsTest, ArticleAddressAnswersItsArticleObject) {
  const testnet::Response answer = Get("/article/go-concurrency", {kActivity});
  ASSERT_EQ(answer.status, 200) << answer.body.substr(0, 300);
  EXPECT_EQ(answer.Header("Content-Type"), "application/activity+json; charset=utf-8");
  EXPECT_EQ(answer.Header("Vary"), "Accept");
  const json::value article = Json(answer);
  const std::string url = site_ + "/article/go-concurrency";
  EXPECT_EQ(Str(article, "@context"), "https://www.w3.org/ns/activitystreams");
  EXPECT_EQ(Str(article, "id"), url);
  EXPECT_EQ(Str(article, "url"), url);
  EXPECT_EQ(Str(article, "type"), "Article");
  EXPECT_EQ(Str(article, "attributedTo"), actor_);
  EXPECT_EQ(Str(article, "name"), Scalar("SELECT title FROM article WHERE id = 1"));
  EXPECT_EQ(Str(article, "summary"), Scalar("SELECT preview_text FROM article WHERE id = 1"));
  EXPECT_EQ(Str(article, "published"),
            Scalar("SELECT DATE_FORMAT(publish_time, '%Y-%m-%dT%H:%i:%sZ') FROM article WHERE id = 1"));
  // The article's own HTML, as stored (closed at its end).
  const std::string text = Scalar("SELECT text FROM article WHERE id = 1");
  EXPECT_TRUE(Str(article, "content").starts_with(text.substr(0, 200))) << Str(article, "content").substr(0, 200);
  EXPECT_EQ(json::serialize(article.at("to")), R"(["https://www.w3.org/ns/activitystreams#Public"])");
  EXPECT_EQ(json::serialize(article.at("cc")), "[\"" + actor_ + "/followers\"]");

  std::vector<std::string> tags;
  for (const json::value& tag : article.at("tag").as_array()) {
    EXPECT_EQ(Str(tag, "type"), "Hashtag");
    tags.push_back(Str(tag, "name") + " " + Str(tag, "href"));
  }
  auto stored = database_->Query(
      "SELECT CONCAT('#', REPLACE(t.tag, ' ', ''), ' " + site_ + "/tag/', t.url) FROM tag t "
      "JOIN article_tag a ON a.tag_id = t.id WHERE a.article_id = 1 ORDER BY t.tag");
  ASSERT_TRUE(stored);
  std::vector<std::string> want;
  for (const auto& row : *stored) want.push_back(*row[0]);
  std::sort(tags.begin(), tags.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(tags, want);
  ASSERT_FALSE(want.empty());

  const json::array& attachment = article.at("attachment").as_array();
  ASSERT_EQ(attachment.size(), 1u);
  EXPECT_EQ(Str(attachment[0], "url"), site_ + Scalar("SELECT image FROM article WHERE id = 1"));
  EXPECT_EQ(Str(attachment[0], "mediaType"), "image/svg+xml");

  ASSERT_TRUE(database_->Exec("UPDATE article SET is_active = 0 WHERE id = 2").has_value());
  EXPECT_EQ(Get("/article/php-strict-types", {kActivity}).status, 404);
  EXPECT_EQ(Get("/article/no-such-article", {kActivity}).status, 404);
}

// The HTML answer of an article's address, and its caching, are the same
// bytes with the account on as with it off.
TEST_F(FederationDocumentsTest, ArticlePageIsTheSameBytesWithTheAccountOn) {
  const std::vector<std::string> caching = {"HTTP_CACHING=true"};
  ASSERT_NO_FATAL_FAILURE(StartFederated(caching));
  const std::vector<std::string> browser = {"Accept: text/html,application/xhtml+xml,*/*;q=0.8",
                                            "Accept-Encoding: gzip, br"};
  const testnet::Response on = Get("/article/go-concurrency", browser);
  ASSERT_EQ(on.status, 200);
  const std::string tag = on.Header("ETag");
  ASSERT_FALSE(tag.empty());
  const testnet::Response revalidated = Get("/article/go-concurrency", {browser[0], browser[1], "If-None-Match: " + tag});
  EXPECT_EQ(revalidated.status, 304);

  extra_config_ = {"FEDERATION=false", "SITE_URL=" + site_, "HTTP_CACHING=true"};
  ASSERT_NO_FATAL_FAILURE(StartApp());
  const testnet::Response off = Get("/article/go-concurrency", browser);
  EXPECT_EQ(WithoutDate(on.raw), WithoutDate(off.raw));
  EXPECT_EQ(WithoutDate(revalidated.raw),
            WithoutDate(Get("/article/go-concurrency", {browser[0], browser[1], "If-None-Match: " + tag}).raw));
}

TEST_F(FederationDocumentsTest, OutboxPagesEveryPublishedArticleNewestFirst) {
  // The demo's and 25 more: two pages, the second not full.
  ASSERT_TRUE(database_->Exec("INSERT INTO article (url, publish_time, title, text, is_active) "
                              "SELECT CONCAT('more-', seq), '2020-01-01 00:00:00' + INTERVAL seq DAY, "
                              "CONCAT('More ', seq), '<p>more</p>', 1 FROM seq_1_to_25")
                  .has_value());
  const int64_t published = std::stoll(Scalar("SELECT COUNT(*) FROM article WHERE is_active = 1"));
  ASSERT_GT(published, 20);
  ASSERT_LE(published, 40);
  const json::value outbox = Json(Get("/fediverse/blog/outbox", {kActivity}));
  EXPECT_EQ(Str(outbox, "type"), "OrderedCollection");
  EXPECT_EQ(Str(outbox, "id"), actor_ + "/outbox");
  EXPECT_EQ(outbox.at("totalItems").as_int64(), published);
  EXPECT_EQ(Str(outbox, "first"), actor_ + "/outbox?page=1");

  std::vector<std::string> seen;
  std::string next = Str(outbox, "first");
  int pages = 0;
  while (next.starts_with(actor_) && pages < 5) {
    const testnet::Response answer = Get(next.substr(site_.size()), {kActivity});
    ASSERT_EQ(answer.status, 200) << next;
    EXPECT_EQ(answer.Header("Content-Type"), "application/activity+json; charset=utf-8");
    const json::value page = Json(answer);
    EXPECT_EQ(Str(page, "type"), "OrderedCollectionPage");
    EXPECT_EQ(Str(page, "partOf"), actor_ + "/outbox");
    EXPECT_EQ(Str(page, "id"), next);
    const json::array& items = page.at("orderedItems").as_array();
    EXPECT_LE(items.size(), 20u);
    for (const json::value& item : items) {
      EXPECT_EQ(Str(item, "type"), "Create");
      EXPECT_EQ(Str(item, "actor"), actor_);
      EXPECT_EQ(Str(item.at("object"), "type"), "Article");
      EXPECT_EQ(Str(item, "id"), Str(item.at("object"), "id") + "#create");
      seen.push_back(Str(item.at("object"), "url"));
    }
    ++pages;
    next = page.as_object().contains("next") ? Str(page, "next") : "";
  }
  EXPECT_EQ(pages, 2);
  auto want = database_->Query("SELECT CONCAT('" + site_ + "/article/', url) FROM article WHERE is_active = 1 "
                               "ORDER BY publish_time DESC, id DESC");
  ASSERT_TRUE(want);
  std::vector<std::string> newest_first;
  for (const auto& row : *want) newest_first.push_back(*row[0]);
  EXPECT_EQ(seen, newest_first);

  for (const char* query : {"?page=3", "?page=0", "?page=x", "?page=", "?page=-1"}) {
    EXPECT_EQ(Get(std::string("/fediverse/blog/outbox") + query, {kActivity}).status, 404) << query;
  }
}

TEST_F(FederationDocumentsTest, FollowersAreCountedAndListedInPages) {
  json::value empty = Json(Get("/fediverse/blog/followers", {kActivity}));
  EXPECT_EQ(empty.at("totalItems").as_int64(), 0);
  EXPECT_EQ(Json(Get("/fediverse/blog/followers?page=1", {kActivity})).at("orderedItems").as_array().size(), 0u);

  ASSERT_TRUE(database_->Exec("INSERT INTO federation_follower (actor_id, inbox) VALUES "
                              "('https://a.example/users/ann', 'https://a.example/users/ann/inbox'), "
                              "('https://b.example/users/bob', 'https://b.example/inbox'), "
                              "('https://a.example/users/Ann', 'https://a.example/users/Ann/inbox')")
                  .has_value());
  const json::value followers = Json(Get("/fediverse/blog/followers", {kActivity}));
  EXPECT_EQ(Str(followers, "type"), "OrderedCollection");
  EXPECT_EQ(followers.at("totalItems").as_int64(), 3);
  const json::value page = Json(Get("/fediverse/blog/followers?page=1", {kActivity}));
  EXPECT_EQ(json::serialize(page.at("orderedItems")),
            R"(["https://a.example/users/ann","https://b.example/users/bob","https://a.example/users/Ann"])");
  EXPECT_FALSE(page.as_object().contains("next"));
  EXPECT_EQ(Get("/fediverse/blog/followers?page=2", {kActivity}).status, 404);
}

}  // namespace
}  // namespace apptest

// The inbox against another blog process playing the remote server: a Follow
// signed with that account's key (fetched by the blog with a signed GET) is
// stored and its Accept queued; every bad request gets its 4xx and stores
// nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "lib/http/http_date.h"
#include "lib/httpsig/digest.h"
#include "lib/httpsig/keys.h"
#include "lib/httpsig/signatures.h"
#include "tests/app/running_blog.h"

namespace apptest {
namespace {

// Runs two blog processes against each other: the one under test, and a second one that plays the
// remote server and owns the account that signs. SetUp loads the tables, starts the remote blog,
// reads its signing key out of its database and then starts the local blog. A test describes a
// request as a Send, Post signs it and may tamper with it, and Count and Becomes read the outcome
// from the local database. The remote process has to be up before the first signed POST, because
// the blog under test fetches the account's key from it.
std::string RepoFile(const std::string& path) {
  std::ifstream in(std::filesystem::path(testnet::RequireEnv("TEST_REPO_ROOT")) / path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class FederationInboxTest : public RunningBlogTest {
 protected:
  // The order matters: tables before the process that looks for them at start, the remote blog
  // before its key, and the local blog last.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(RunningBlogTest::SetUp());
    ASSERT_TRUE(database_->Exec(RepoFile("sql/federation.sql")).has_value());
    // The remote server: a blog of its own, whose account signs what the test sends.
    auto remote_database = testdb::Database::Create();
    ASSERT_TRUE(remote_database.has_value()) << remote_database.error().Message();
    remote_database_ = std::move(*remote_database);
    ASSERT_TRUE(remote_database_->Exec(RepoFile("sql/federation.sql")).has_value());
    // The port is picked before the process starts because the site address and the actor id,
    // which the configuration and the signatures both use, contain it.
    remote_port_ = testnet::FreePort();
    remote_site_ = "http://127.0.0.1:" + std::to_string(remote_port_);
    remote_actor_ = remote_site_ + "/fediverse/blog";
    auto lines = testnet::DatabaseConfig(remote_database_->Name());
    lines.insert(lines.end(), {"APP_PORT=" + std::to_string(remote_port_), "FEDERATION=true", "SITE_URL=" + remote_site_,
                               "FEDERATION_ALLOW_PRIVATE=true"});
    remote_ = std::make_unique<testnet::AppProcess>(testnet::AppOptions::WithConfig(lines));
    // The key row is read after the process listens; without a row the setup stops at the checks
    // below.
    ASSERT_TRUE(remote_->WaitListening(remote_port_)) << remote_->Stderr();
    auto pem = remote_database_->Scalar("SELECT private_pem FROM federation_key");
    // The first test is for a failed query, the second for a missing or NULL value.
    ASSERT_TRUE(pem && *pem);
    auto key = httpsig::PrivateKey::FromPem(**pem);
    ASSERT_TRUE(key) << key.error().Message();
    remote_key_ = std::make_unique<httpsig::PrivateKey>(std::move(*key));
    StartLocal(true);
  }

  // Replaces extra_config_ instead of adding to it, so a second call with false really drops the
  // FEDERATION_ALLOW_PRIVATE of the first.
  void StartLocal(bool allow_private) {
    site_ = "http://127.0.0.1:" + std::to_string(port_);
    extra_config_ = {"FEDERATION=true", "SITE_URL=" + site_};
    if (allow_private) extra_config_.push_back("FEDERATION_ALLOW_PRIVATE=true");
    ASSERT_NO_FATAL_FAILURE(StartApp());
  }

  std::string FollowBody() const {
    return R"({"@context":"https://www.w3.org/ns/activitystreams","id":")" + remote_actor_ +
           R"(#follows/1","type":"Follow","actor":")" + remote_actor_ + R"(","object":")" + site_ +
           R"(/fediverse/blog"})";
  }

  // The defaults make a correctly signed, current request once a body is given, so a test case
  // names just what differs. Designated initializers must follow the order of the fields here.
  struct Send {
    std::string path = "/fediverse/inbox";
    std::string body;
    bool rfc9421 = false;
    bool sign = true;
    // Not owned: the key has to outlive the call to Post.
    const httpsig::PrivateKey* key = nullptr;  // the remote account's when none
    std::time_t date = std::time(nullptr);
    std::function<void(httpsig::Message&)> after_signing = {};  // tampering
  };

  // POSTs `send.body`, signed as the remote account says.
  testnet::Response Post(const Send& send) const {
    httpsig::Message message{.method = "POST", .scheme = "http", .authority = "127.0.0.1", .target = send.path,
                             .headers = {{"Date", http::FormatHttpDate(send.date)},
                                         {"Content-Type", "application/activity+json"}}};
    // Both digests are set before signing, whichever scheme is used, since a signature can cover
    // only headers that are already there.
    message.SetHeader("Digest", httpsig::DigestHeader(send.body));
    message.SetHeader("Content-Digest", httpsig::ContentDigestHeader(send.body));
    const httpsig::PrivateKey& key = send.key ? *send.key : *remote_key_;
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value. The
    // RFC 9421 call gets send.date as well, so a shifted date reaches both the Date header and the
    // signature.
    if (send.sign && send.rfc9421) {
      EXPECT_TRUE(httpsig::SignRfc9421(message, key, remote_actor_ + "#main-key",
                                       {"@method", "@target-uri", "content-digest", "date"}, send.date));
    } else if (send.sign) {
      EXPECT_TRUE(httpsig::SignCavage(message, key, remote_actor_ + "#main-key"));
    }
    // The message has no body field, so a callback that wants another body sets a header named
    // Body. The loop below takes it out as the body and does not send it as a header.
    std::string body = send.body;
    if (send.after_signing) send.after_signing(message);
    std::vector<std::string> lines;
    for (const auto& [name, value] : message.headers) {
      if (name == "Body") {
        body = value;
      } else {
        lines.push_back(name + ": " + value);
      }
    }
    // The target comes from the message and not from send.path, so that a callback can redirect a
    // request that is already signed.
    return testnet::Request(port_, "POST", message.target, lines, body);
  }

  // Waits up to `seconds` for `query` to give `want`.
  bool Becomes(const std::string& query, const std::string& want, int seconds = 15) const {
    // Ten polls a second: the default 15 seconds makes 150 polls, plus the time the queries take.
    // A failed query or a NULL counts as not yet.
    for (int i = 0; i < seconds * 10; ++i) {
      auto value = database_->Scalar(query);
      if (value && *value && **value == want) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  std::string Count(const std::string& table) const {
    auto value = database_->Scalar("SELECT COUNT(*) FROM " + table);
    // A failed query gives "?", which equals no expected count, so a check for "0" cannot pass by
    // accident.
    return value && *value ? **value : "?";
  }

  // Declared before the process that uses it: members are destroyed in reverse order, so the
  // process object goes first and its database last.
  std::unique_ptr<testdb::Database> remote_database_;
  std::unique_ptr<testnet::AppProcess> remote_;
  std::unique_ptr<httpsig::PrivateKey> remote_key_;
  uint16_t remote_port_ = 0;
  std::string remote_site_, remote_actor_, site_;
};

TEST_F(FederationInboxTest, BadRequestsGetTheir4xxAndStoreNothing) {
  // A valid key, but not the remote account's, while the signature still names that account's key
  // id.
  const httpsig::PrivateKey stranger = *httpsig::PrivateKey::Generate();
  const std::string follow = FollowBody();
  // The JSON cases and the foreign actor are signed correctly, so their status comes from the
  // content. The 2 MiB body is 2 * 1024 * 1024 = 2097152 spaces and is refused for its size with
  // 413, not as bad JSON with 400.
  const struct {
    const char* name;
    Send send;
    int status;
  } cases[] = {
      {"unsigned", {.body = follow, .sign = false}, 401},
      {"signed with another key", {.body = follow, .key = &stranger}, 401},
      {"RFC 9421 with another key", {.body = follow, .rfc9421 = true, .key = &stranger}, 401},
      {"dated 13 hours ago", {.body = follow, .date = std::time(nullptr) - 13 * 3600}, 401},
      {"RFC 9421 created 13 hours ago", {.body = follow, .rfc9421 = true, .date = std::time(nullptr) - 13 * 3600}, 401},
      {"dated 2 hours ahead", {.body = follow, .date = std::time(nullptr) + 2 * 3600}, 401},
      {"body changed after signing",
       {.body = follow, .after_signing = [](httpsig::Message& m) { m.SetHeader("Body", R"({"type":"Follow"})"); }},
       401},
      {"digest and body changed after signing", {.body = follow, .after_signing = [](httpsig::Message& m) {
         // Digest now fits the new body, unlike in the case before, so the refusal has to come
         // from what still belongs to the old one, such as the signature.
         m.SetHeader("Digest", httpsig::DigestHeader("{}"));
         m.SetHeader("Body", "{}");
       }}, 401},
      {"RFC 9421, body changed after signing",
       {.body = follow, .rfc9421 = true,
        .after_signing = [](httpsig::Message& m) { m.SetHeader("Body", R"({"type":"Follow"})"); }},
       401},
      {"signed for another inbox", {.body = follow, .after_signing = [](httpsig::Message& m) {
         // This path is a working inbox too, as the next test shows, so the 401 is due to the
         // signed target and not to the address.
         m.target = "/fediverse/blog/inbox";
       }}, 401},
      {"2 MiB", {.body = std::string(2 * 1024 * 1024, ' ')}, 413},
      {"invalid JSON", {.body = R"({"type":"Follow",)"}, 400},
      {"JSON but no object", {.body = R"(["Follow"])"}, 400},
      {"an actor that is not the signer's",
       {.body = R"({"id":"x","type":"Follow","actor":"https://evil.example/users/eve","object":")" + site_ +
                    "/fediverse/blog\"}"},
       401},
  };
  for (const auto& c : cases) {
    const testnet::Response answer = Post(c.send);
    EXPECT_EQ(answer.status, c.status) << c.name << ": " << answer.body.substr(0, 200);
  }
  // Checked once after the loop: a single row left by one of the cases would show here.
  EXPECT_EQ(Count("federation_follower"), "0");
  EXPECT_EQ(Count("federation_delivery"), "0");
  EXPECT_EQ(Page("/").status, 200);
}

TEST_F(FederationInboxTest, SignedFollowIsStoredAndItsAcceptQueued) {
  // Two schemes times two inboxes make four accepted posts of the same Follow, which must still
  // leave one follower row.
  for (bool rfc9421 : {false, true}) {
    for (const char* inbox : {"/fediverse/inbox", "/fediverse/blog/inbox"}) {
      const testnet::Response answer = Post({.path = inbox, .body = FollowBody(), .rfc9421 = rfc9421});
      EXPECT_EQ(answer.status, 202) << inbox << (rfc9421 ? " RFC 9421: " : " cavage: ") << answer.body.substr(0, 200);
    }
  }
  auto follower = database_->Query("SELECT actor_id, inbox, shared_inbox, follow_id FROM federation_follower");
  ASSERT_TRUE(follower);
  ASSERT_EQ(follower->size(), 1u);
  EXPECT_EQ((*follower)[0][0], remote_actor_);
  // The actor's own inbox and the server-wide one are stored separately; the Accept below goes to
  // the first.
  EXPECT_EQ((*follower)[0][1], remote_actor_ + "/inbox");
  EXPECT_EQ((*follower)[0][2], remote_site_ + "/fediverse/inbox");
  EXPECT_EQ((*follower)[0][3], remote_actor_ + "#follows/1");

  auto queued = database_->Query("SELECT inbox, activity FROM federation_delivery ORDER BY id");
  ASSERT_TRUE(queued);
  ASSERT_GE(queued->size(), 1u);  // the sender may have delivered some already
  const std::string activity = (*queued)[0][1].value_or("");
  EXPECT_EQ((*queued)[0][0], remote_actor_ + "/inbox");
  EXPECT_NE(activity.find(R"("type":"Accept")"), std::string::npos) << activity;
  EXPECT_NE(activity.find(R"("actor":")" + site_ + R"(/fediverse/blog")"), std::string::npos) << activity;
  // The Accept has to carry the id of the Follow it answers.
  EXPECT_NE(activity.find(R"("id":")" + remote_actor_ + R"(#follows/1")"), std::string::npos) << activity;

  // The remote server verifies each Accept's signature (it fetches the
  // blog's key for it) and answers 202; then the row is gone.
  EXPECT_TRUE(Becomes("SELECT COUNT(*) FROM federation_delivery", "0")) << Count("federation_delivery");
  // Delivering the Accepts empties the queue but must leave the follower in place.
  EXPECT_TRUE(Becomes("SELECT COUNT(*) FROM federation_follower", "1"));

  // Any other activity, signed, is taken and dropped.
  const testnet::Response like = Post({.body = R"({"id":"l","type":"Like","actor":")" + remote_actor_ +
                                               R"(","object":")" + site_ + "/article/x\"}"});
  EXPECT_EQ(like.status, 202);
  // Means something because the queue was seen empty just before: a reply to the Like would show
  // as a row.
  EXPECT_EQ(Count("federation_delivery"), "0");
  EXPECT_EQ(Count("federation_follower"), "1");

  // Undo of the Follow: it follows no more. Following again, then the
  // account deleted: the same.
  const std::string undo = R"({"id":")" + remote_actor_ + R"(#undo/1","type":"Undo","actor":")" + remote_actor_ +
                           R"(","object":)" + FollowBody() + "}";
  // The Undo embeds the whole Follow as its object, with the same id and actor as the stored one.
  EXPECT_EQ(Post({.body = undo}).status, 202);
  EXPECT_EQ(Count("federation_follower"), "0");
  EXPECT_EQ(Post({.body = FollowBody()}).status, 202);
  EXPECT_EQ(Count("federation_follower"), "1");
  // Actor and object are the same address: the account announces its own deletion.
  const std::string deleted = R"({"id":")" + remote_actor_ + R"(#delete","type":"Delete","actor":")" + remote_actor_ +
                              R"(","object":")" + remote_actor_ + "\"}";
  EXPECT_EQ(Post({.body = deleted, .rfc9421 = true}).status, 202);
  EXPECT_EQ(Count("federation_follower"), "0");
  // The inbox takes POSTs only.
  EXPECT_EQ(Page("/fediverse/inbox").status, 405);
}

// A server that does not answer: the delivery stays, tried again later.
TEST_F(FederationInboxTest, UndeliveredActivitiesAreTriedAgainLater) {
  // A port that was just free, so a connection there should find no listener.
  const std::string dead = "http://127.0.0.1:" + std::to_string(testnet::FreePort()) + "/inbox";
  // The row is put straight into the queue, without going through the inbox, for the running
  // blog's sender to pick up.
  ASSERT_TRUE(database_->Exec("INSERT INTO federation_delivery (inbox, activity) VALUES ('" + dead + "', '{}')").has_value());
  EXPECT_TRUE(Becomes("SELECT attempts FROM federation_delivery", "1"));
  EXPECT_EQ(Count("federation_delivery"), "1");
  // After one failure the next attempt is due about a minute ahead. The lower bound of 50 leaves
  // ten seconds for the polling to notice, and the lease must have been given up so that the row
  // can be taken again.
  EXPECT_TRUE(Becomes("SELECT TIMESTAMPDIFF(SECOND, NOW(), next_attempt_at) BETWEEN 50 AND 60 "
                      "AND lease_owner IS NULL FROM federation_delivery",
                      "1"));
}

TEST_F(FederationInboxTest, ActorsOnPrivateAddressesAreRefusedUnlessAllowed) {
  // SetUp has started the blog with private addresses allowed; this starts it again without that
  // setting.
  ASSERT_NO_FATAL_FAILURE(StartLocal(false));
  // The same request gets 202 in the tests above, so the setting alone makes the difference: the
  // signer's key is on 127.0.0.1.
  const testnet::Response answer = Post({.body = FollowBody()});
  EXPECT_EQ(answer.status, 401) << answer.body.substr(0, 200);
  EXPECT_EQ(Count("federation_follower"), "0");
  EXPECT_EQ(Count("federation_delivery"), "0");
}

}  // namespace
}  // namespace apptest

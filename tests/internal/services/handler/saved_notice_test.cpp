// The "saved" cookie that carries a successful save to the list the browser
// is sent to next: what it looks like, which values a list accepts back from
// the client, and both ends over real HTTP.

#include "internal/services/handler/admin/saved_notice.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "lib/http/server.h"
#include "lib/strings/int64.h"
#include "tests/support/net/http_client.h"

namespace {

using handler::admin::ParseSavedMark;
using handler::admin::SavedCookieValue;
using handler::admin::SavedKind;
using handler::admin::SavedMark;

TEST(AdminSavedNotice, TheCookieNamesKindAndRowForOneMinuteUnderAdmin) {
  struct Case {
    SavedKind kind;
    int64_t id;
    const char* want;
  };
  const Case cases[] = {
      {SavedKind::Article, 12, "saved=article-12; Path=/admin; Max-Age=60; HttpOnly; SameSite=Strict"},
      {SavedKind::Tag, 3, "saved=tag-3; Path=/admin; Max-Age=60; HttpOnly; SameSite=Strict"},
      {SavedKind::Tag, 0, "saved=tag; Path=/admin; Max-Age=60; HttpOnly; SameSite=Strict"},
      {SavedKind::Article, -5, "saved=article; Path=/admin; Max-Age=60; HttpOnly; SameSite=Strict"},
      {SavedKind::Article, INT64_MAX,
       "saved=article-9223372036854775807; Path=/admin; Max-Age=60; HttpOnly; SameSite=Strict"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(handler::admin::SavedCookie(c.kind, c.id), c.want);
  }
}

TEST(AdminSavedNotice, OnlyValuesAsTheBlogWritesThemAreAccepted) {
  struct Case {
    const char* value;
    std::optional<SavedMark> want;
  };
  const Case cases[] = {
      {"article-12", SavedMark{SavedKind::Article, 12}},
      {"tag-1", SavedMark{SavedKind::Tag, 1}},
      {"tag", SavedMark{SavedKind::Tag, 0}},
      {"article", SavedMark{SavedKind::Article, 0}},
      {"article-9223372036854775807", SavedMark{SavedKind::Article, INT64_MAX}},
      {"article-9223372036854775808", std::nullopt},
      {"article-99999999999999999999", std::nullopt},
      {"article-0", std::nullopt},
      {"article-012", std::nullopt},
      {"article--1", std::nullopt},
      {"article-+1", std::nullopt},
      {"article-", std::nullopt},
      {"article-1x", std::nullopt},
      {"article-1 ", std::nullopt},
      {"article_12", std::nullopt},
      {"articles-1", std::nullopt},
      {"Article-1", std::nullopt},
      {"tag-1-2", std::nullopt},
      {"\"tag-1\"", std::nullopt},
      {"page-1", std::nullopt},
      {"", std::nullopt},
      {"article-\xD9\xA1", std::nullopt},  // an Arabic-Indic digit one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(ParseSavedMark(c.value), c.want);
  }
}

TEST(AdminSavedNotice, TheFirstSavedCookieOfTheHeaderIsRead) {
  struct Case {
    const char* header;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"saved=article-3", "article-3"},
      {"a=1; saved=tag-2; b=3", "tag-2"},
      {"a=1;saved=tag-2", "tag-2"},
      {"  saved = tag-2 ;", "tag-2"},
      {"saved=tag-2; saved=article-9", "tag-2"},
      {"unsaved=tag-2; saved_x=tag-3", std::nullopt},
      {"Saved=tag-2", std::nullopt},
      {"saved", std::nullopt},
      {"saved=", ""},
      {"", std::nullopt},
      {";;;", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    auto got = SavedCookieValue(c.header);
    EXPECT_EQ(got ? std::optional<std::string>(std::string(*got)) : std::nullopt, c.want);
  }
}

std::vector<std::string> SetCookies(const testnet::Response& answer) {
  std::vector<std::string> cookies;
  for (const auto& [name, value] : answer.headers) {
    if (name == "Set-Cookie" || name == "set-cookie") cookies.push_back(value);
  }
  return cookies;
}

// A server with the two ends only: a save that marks and redirects, and a
// list of either kind that says what it took.
class AdminSavedNoticeOverHttp : public testing::Test {
 protected:
  void SetUp() override {
    http::Settings settings;
    settings.io_threads = 1;
    server_ = std::make_unique<http::Server>(std::move(settings));
    server_->All("/admin/save/:kind/:id", [](http::Context& ctx) -> errors::Result<> {
      const SavedKind kind = ctx.Params("kind") == "tag" ? SavedKind::Tag : SavedKind::Article;
      handler::admin::MarkSaved(ctx, kind, strings::ParseInt64(ctx.Params("id")).value_or(0));
      return ctx.Redirect(kind == SavedKind::Tag ? "/admin/tag" : "/admin");
    });
    server_->Get("/admin/list/:kind", [](http::Context& ctx) -> errors::Result<> {
      const SavedKind kind = ctx.Params("kind") == "tag" ? SavedKind::Tag : SavedKind::Article;
      auto mark = handler::admin::TakeSaved(ctx, kind);
      ctx.SendString(mark ? "saved " + std::to_string(mark->id) : "none");
      return {};
    });
    auto port = server_->Bind("127.0.0.1:0");
    ASSERT_TRUE(port) << port.error().Message();
    port_ = *port;
    serving_ = std::thread([this] { (void)server_->Serve(); });
  }

  void TearDown() override {
    if (serving_.joinable()) {
      server_->Stop();
      serving_.join();
    }
  }

  testnet::Response List(const std::string& kind, const std::string& cookie) const {
    std::vector<std::string> headers;
    if (!cookie.empty()) headers.push_back("Cookie: " + cookie);
    return testnet::Get(port_, "/admin/list/" + kind, headers);
  }

  std::unique_ptr<http::Server> server_;
  std::thread serving_;
  uint16_t port_ = 0;
};

TEST_F(AdminSavedNoticeOverHttp, TravelsFromTheRedirectToItsListOnce) {
  testnet::Response saved = testnet::Request(port_, "POST", "/admin/save/article/12");
  ASSERT_EQ(saved.status, 302);
  EXPECT_EQ(saved.Header("Location"), "/admin") << "the redirect's address stays as it was";
  ASSERT_EQ(SetCookies(saved), std::vector<std::string>{"saved=article-12; Path=/admin; Max-Age=60; HttpOnly; SameSite=Strict"});

  testnet::Response list = List("article", "saved=article-12");
  EXPECT_EQ(list.body, "saved 12");
  EXPECT_EQ(SetCookies(list), std::vector<std::string>{"saved=; Path=/admin; Max-Age=0; HttpOnly; SameSite=Strict"});

  testnet::Response tag = testnet::Request(port_, "POST", "/admin/save/tag/0");
  EXPECT_EQ(tag.Header("Location"), "/admin/tag");
  ASSERT_EQ(SetCookies(tag), std::vector<std::string>{"saved=tag; Path=/admin; Max-Age=60; HttpOnly; SameSite=Strict"});
  EXPECT_EQ(List("tag", "saved=tag").body, "saved 0");
}

TEST_F(AdminSavedNoticeOverHttp, OneOfTheOtherKindWaitsAndAForgedOneIsDropped) {
  struct Case {
    const char* kind;
    const char* cookie;
    const char* body;
    bool cleared;
  };
  const Case cases[] = {
      {"article", "", "none", false},
      {"article", "theme=dark", "none", false},
      {"article", "saved=tag-3", "none", false},
      {"tag", "saved=article-3", "none", false},
      {"tag", "theme=dark; saved=tag-3", "saved 3", true},
      {"article", "saved=article-1%3Cscript%3E", "none", true},
      {"article", "saved=article-0", "none", true},
      {"article", "saved=", "none", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " with " + c.cookie);
    testnet::Response list = List(c.kind, c.cookie);
    EXPECT_EQ(list.status, 200);
    EXPECT_EQ(list.body, c.body);
    EXPECT_EQ(SetCookies(list).size(), c.cleared ? 1u : 0u);
  }
}

}  // namespace

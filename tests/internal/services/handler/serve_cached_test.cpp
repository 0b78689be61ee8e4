// The protocol every cached page follows, over a real cache: what a request
// builds, renders and keeps, and what the next request is served.
#include "internal/services/handler/cached_page.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <functional>
#include <string>

#include "internal/services/cache/cache.h"
#include "lib/http/response.h"
#include "tests/support/clock/local_time.h"

namespace {

using testclock::LocalTime;

int LocalYearOf(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  return local.tm_year + 1900;
}

// What one request got.
struct Served {
  bool ok = false;
  std::string error;
  std::string content_type;
  std::string body;
  bool from_kept_bytes = false;  // sent from bytes kept elsewhere, not rendered for it
};

// One page behind the cache: its data is a version number, and a render
// prints it with the local year of the clock, as the layout prints
// (now).Year. The test sets the clock, counts builds and renders, and can
// make either fail or act in the middle of a render.
class ServeCachedTest : public ::testing::Test {
 protected:
  Served Request(std::string_view key = "tagphp") {
    response_.Reset();
    handler::PageKey page_key(key, {});
    auto result = handler::ServeCached(
        *cache_, clock_, response_, page_key,
        [&]() -> errors::Result<cache::NewPage> {
          ++builds_;
          if (fail_build_) return errors::Fail(errors::New("the database is gone"));
          cache::NewPage page("tagphp");
          page.Set("version", version_);
          return page;
        },
        [&](const dto::PageData& data) -> errors::Result<> {
          ++renders_;
          if (fail_render_) return errors::Fail(errors::New("template broken"));
          const view::Value* version = data.Find("version");
          std::string body = "version " + std::to_string(version ? version->AsInt().value_or(-1) : -1) + ", © " +
                             std::to_string(LocalYearOf(clock_()));
          if (during_render_) during_render_();
          response_.content_type = "application/atom+xml; charset=utf-8";
          response_.body = std::move(body);
          return {};
        });
    Served served{.ok = result.has_value(),
                  .error = result ? "" : result.error().Message(),
                  .content_type = response_.content_type,
                  .body = std::string(response_.Body()),
                  .from_kept_bytes = response_.shared_body != nullptr};
    return served;
  }

  std::unique_ptr<interfaces::ICache> cache_ = cache::Init();
  std::atomic<std::time_t> now_{LocalTime(2030, 6, 15, 12, 0, 0)};
  interfaces::Clock clock_ = [this] { return now_.load(); };
  http::Response response_;
  int builds_ = 0;
  int renders_ = 0;
  std::int64_t version_ = 1;
  bool fail_build_ = false;
  bool fail_render_ = false;
  std::function<void()> during_render_;
};

TEST_F(ServeCachedTest, AMissBuildsAndRendersAndLaterRequestsAreSentTheKeptBytes) {
  Served first = Request();
  ASSERT_TRUE(first.ok) << first.error;
  EXPECT_FALSE(first.from_kept_bytes);
  EXPECT_EQ(first.body, "version 1, © 2030");
  EXPECT_EQ(first.content_type, "application/atom+xml; charset=utf-8");
  for (int i = 0; i < 3; ++i) {
    Served hit = Request();
    ASSERT_TRUE(hit.ok) << hit.error;
    EXPECT_TRUE(hit.from_kept_bytes);
    EXPECT_EQ(hit.body, first.body);
    EXPECT_EQ(hit.content_type, first.content_type);
  }
  EXPECT_EQ(builds_, 1);
  EXPECT_EQ(renders_, 1);
}

TEST_F(ServeCachedTest, AFailedBuildStoresNothingAndReturnsItsError) {
  fail_build_ = true;
  Served failed = Request();
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.error, "the database is gone");
  EXPECT_EQ(renders_, 0);
  fail_build_ = false;
  EXPECT_EQ(Request().body, "version 1, © 2030");
  EXPECT_EQ(builds_, 2);
}

TEST_F(ServeCachedTest, AFailedRenderKeepsNoBytesButTheDataStays) {
  fail_render_ = true;
  Served failed = Request();
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.error, "template broken");
  fail_render_ = false;
  Served next = Request();
  ASSERT_TRUE(next.ok) << next.error;
  EXPECT_FALSE(next.from_kept_bytes);
  EXPECT_EQ(next.body, "version 1, © 2030");
  EXPECT_EQ(builds_, 1);
  EXPECT_EQ(renders_, 2);
  EXPECT_TRUE(Request().from_kept_bytes);
}

TEST_F(ServeCachedTest, TheNewYearRendersTheKeptDataAgainWithoutBuilding) {
  now_ = LocalTime(2030, 12, 31, 23, 59, 59);
  EXPECT_EQ(Request().body, "version 1, © 2030");
  Served last_second = Request();
  EXPECT_TRUE(last_second.from_kept_bytes);
  EXPECT_EQ(last_second.body, "version 1, © 2030");

  now_ = LocalTime(2031, 1, 1, 0, 0, 0);
  Served new_year = Request();
  EXPECT_FALSE(new_year.from_kept_bytes);
  EXPECT_EQ(new_year.body, "version 1, © 2031");
  Served after = Request();
  EXPECT_TRUE(after.from_kept_bytes);
  EXPECT_EQ(after.body, "version 1, © 2031");
  EXPECT_EQ(builds_, 1);
  EXPECT_EQ(renders_, 2);
}

TEST_F(ServeCachedTest, ARenderThatRunsIntoTheNextYearIsSentButNotKept) {
  now_ = LocalTime(2030, 12, 31, 23, 59, 59);
  during_render_ = [&] { now_ = LocalTime(2031, 1, 1, 0, 0, 0); };
  Served crossing = Request();
  ASSERT_TRUE(crossing.ok) << crossing.error;
  during_render_ = nullptr;
  Served next = Request();
  EXPECT_FALSE(next.from_kept_bytes) << "bytes kept for 2030 would be sent all of 2031";
  EXPECT_EQ(next.body, "version 1, © 2031");
  EXPECT_TRUE(Request().from_kept_bytes);
}

TEST_F(ServeCachedTest, AFlushDuringTheRenderKeepsNeitherDataNorBytes) {
  during_render_ = [&] {
    version_ = 2;  // the change, stored, and then the cache emptied
    cache_->FlushAll();
  };
  EXPECT_EQ(Request().body, "version 1, © 2030");  // began before the change: may show the old data
  during_render_ = nullptr;
  Served next = Request();
  EXPECT_FALSE(next.from_kept_bytes);
  EXPECT_EQ(next.body, "version 2, © 2030");
  EXPECT_EQ(builds_, 2);
}

TEST_F(ServeCachedTest, SpellingsOfThePageShareItsKeptBytes) {
  Served own = Request("tagphp");
  // Another spelling builds its own copy of the page, then both keys show it.
  Served spelled = Request("tagPHP");
  EXPECT_EQ(spelled.body, own.body);
  EXPECT_TRUE(Request("tagPHP").from_kept_bytes);
  EXPECT_TRUE(Request("tagphp").from_kept_bytes);
  EXPECT_EQ(builds_, 2);
  EXPECT_EQ(renders_, 2);
}

}  // namespace

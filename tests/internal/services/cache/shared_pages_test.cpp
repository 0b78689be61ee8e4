// Keys that find the same page: each spelling is an entry of its own, and
// all of them show one stored copy of the page's data.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "internal/services/cache/cache.h"
#include "tests/internal/services/cache/page.h"

namespace {

using cache_test::Fill;
using cache_test::Page;
using cache_test::TitleOf;

TEST(CacheSharedPages, SpellingsShowOneCopyOfTheNewestBuild) {
  auto cache = cache::Init();
  auto first = Page("first");
  Fill(*cache, "articleGo", first, "articlego");
  auto second = Page("second");
  Fill(*cache, "articleGO", second, "articlego");

  auto a = cache->Get("articleGo");
  auto b = cache->Get("articleGO");
  ASSERT_TRUE(a.found && b.found);
  EXPECT_EQ(a.value, second);  // the same object for both, not a copy each
  EXPECT_EQ(b.value, second);
  EXPECT_EQ(first.use_count(), 1) << "the replaced copy is still stored";

  cache->FlushAll();
  EXPECT_FALSE(cache->Get("articleGo").found);
  EXPECT_FALSE(cache->Get("articleGO").found);
  EXPECT_EQ(second.use_count(), 3);  // only the test and the two lookups hold it
}

struct Step {
  std::string key;
  std::string own_key;  // of the page the build found
  std::string title;
};

struct SharingCase {
  const char* name;
  std::vector<Step> steps;  // builds, in order
  // Each key with the title it shows, or none for a miss.
  std::vector<std::pair<std::string, std::optional<std::string>>> expected;
};

const SharingCase kSharingCases[] = {
    {"a spelling leaves the own key unasked: its first request still builds",
     {{"articleGo", "articlego", "one"}},
     {{"articleGo", "one"}, {"articlego", std::nullopt}, {"articleGO", std::nullopt}}},
    {"the own key asked later shares the page with the spellings",
     {{"articleGo", "articlego", "one"}, {"articlego", "articlego", "two"}},
     {{"articleGo", "two"}, {"articlego", "two"}}},
    {"a spelling asked after the own key",
     {{"articlego", "articlego", "one"}, {"articleGO", "articlego", "two"}},
     {{"articlego", "two"}, {"articleGO", "two"}}},
    {"a key whose build now finds another page shows that page",
     {{"tagx", "tagx", "old"}, {"tagx", "tagy", "new"}},
     {{"tagx", "new"}, {"tagy", std::nullopt}}},
    {"the own key of one page becomes a spelling of another",
     {{"tagA", "tagA", "own"}, {"tagA", "taga", "other"}},
     {{"tagA", "other"}, {"taga", std::nullopt}}},
    {"a spelling of another page becomes an own key again",
     {{"tagA", "taga", "other"}, {"tagA", "tagA", "own"}},
     {{"tagA", "own"}, {"taga", std::nullopt}}},
    {"spellings of different pages stay apart",
     {{"tagPHP", "tagphp", "php"}, {"tagGO", "taggo", "go"}},
     {{"tagPHP", "php"}, {"tagGO", "go"}}},
};

TEST(CacheSharedPages, EachKeyShowsThePageItsLatestBuildFound) {
  for (const SharingCase& c : kSharingCases) {
    SCOPED_TRACE(c.name);
    auto cache = cache::Init();
    for (const Step& step : c.steps) Fill(*cache, step.key, Page(step.title), step.own_key);
    for (const auto& [key, title] : c.expected) {
      auto lookup = cache->Get(key);
      ASSERT_EQ(lookup.found, title.has_value()) << key;
      if (title) {
        EXPECT_EQ(TitleOf(*lookup.value), *title) << key;
      }
    }
    cache->FlushAll();
    for (const Step& step : c.steps) {
      EXPECT_FALSE(cache->Get(step.key).found) << step.key;
      EXPECT_FALSE(cache->Get(step.own_key).found) << step.own_key;
    }
  }
}

TEST(CacheSharedPages, ABuildOfASpellingStartedBeforeAFlushIsNotStored) {
  auto cache = cache::Init();
  Fill(*cache, "articlego", Page("before"));
  auto lookup = cache->Get("articleGO");
  cache->FlushAll();
  cache->Set("articleGO", cache_test::Built("articlego", Page("stale")), lookup.generation);
  EXPECT_FALSE(cache->Get("articleGO").found);
  EXPECT_FALSE(cache->Get("articlego").found);
}

}  // namespace

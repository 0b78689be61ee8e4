#include "internal/services/cache/cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/internal/services/cache/page.h"

namespace {

using cache_test::Built;
using cache_test::Fill;
using cache_test::Page;
using cache_test::TitleOf;

const std::vector<std::string> kKeys = {"all-preview-articles", "tagphp", "articlehello", ""};

TEST(Cache, NewAndFlushedCachesFindNothing) {
  auto cache = cache::Init();
  for (const auto& key : kKeys) {
    auto lookup = cache->Get(key);
    EXPECT_FALSE(lookup.found) << key;
    EXPECT_EQ(lookup.value, nullptr) << key;
  }
  for (const auto& key : kKeys) Fill(*cache, key, Page(key));
  for (const auto& key : kKeys) {
    auto lookup = cache->Get(key);
    ASSERT_TRUE(lookup.found) << key;
    EXPECT_EQ(TitleOf(*lookup.value), key);
  }
  cache->FlushAll();
  for (const auto& key : kKeys) {
    auto lookup = cache->Get(key);
    EXPECT_FALSE(lookup.found) << key;
    EXPECT_EQ(lookup.value, nullptr) << key;
  }
}

TEST(Cache, SetReplacesAndGetSharesTheStoredValue) {
  auto cache = cache::Init();
  Fill(*cache, "tagphp", Page("first"));
  auto second = Page("second");
  Fill(*cache, "tagphp", second);
  auto lookup = cache->Get("tagphp");
  ASSERT_TRUE(lookup.found);
  EXPECT_EQ(lookup.value, second);  // the same object, not a copy
}

TEST(Cache, HeldValuesOutliveReplacementAndFlush) {
  auto cache = cache::Init();
  Fill(*cache, "articlehello", Page("first"));
  auto held_before_set = cache->Get("articlehello").value;
  Fill(*cache, "articlehello", Page("second"));
  auto held_before_flush = cache->Get("articlehello").value;
  cache->FlushAll();
  Fill(*cache, "articlehello", Page("third"));
  cache.reset();  // even the cache itself is gone

  ASSERT_NE(held_before_set, nullptr);
  ASSERT_NE(held_before_flush, nullptr);
  EXPECT_EQ(TitleOf(*held_before_set), "first");
  EXPECT_EQ(TitleOf(*held_before_flush), "second");
  EXPECT_EQ(held_before_set.use_count(), 1);
  EXPECT_EQ(held_before_flush.use_count(), 1);
}

TEST(Cache, KeysAreComparedByteForByte) {
  auto cache = cache::Init();
  Fill(*cache, "tagphp", Page("lower"));
  Fill(*cache, "tagPHP", Page("upper"));
  for (const char* other : {"tagphp ", " tagphp", "tagph", "TAGphp", "article"}) {
    EXPECT_FALSE(cache->Get(other).found) << other;
  }
  EXPECT_FALSE(cache->Get(std::string_view("tagphp\0", 7)).found);
  EXPECT_EQ(TitleOf(*cache->Get("tagphp").value), "lower");
  EXPECT_EQ(TitleOf(*cache->Get("tagPHP").value), "upper");
}

TEST(Cache, PageBuiltBeforeAFlushIsNotStored) {
  auto cache = cache::Init();
  auto before = cache->Get("all-preview-articles");  // a miss: the handler starts building
  cache->FlushAll();                                 // an admin change answers meanwhile
  cache->Set("all-preview-articles", Built("all-preview-articles", Page("stale")), before.generation);
  EXPECT_FALSE(cache->Get("all-preview-articles").found);

  // A build that started after the flush is stored, and a stale one that
  // finishes later does not overwrite it.
  auto after = cache->Get("all-preview-articles");
  cache->Set("all-preview-articles", Built("all-preview-articles", Page("fresh")), after.generation);
  cache->Set("all-preview-articles", Built("all-preview-articles", Page("stale")), before.generation);
  auto lookup = cache->Get("all-preview-articles");
  ASSERT_TRUE(lookup.found);
  EXPECT_EQ(TitleOf(*lookup.value), "fresh");
}

TEST(Cache, BuildsOfTheSameGenerationReplaceEachOther) {
  // Two requests that miss together both store; the later one wins.
  auto cache = cache::Init();
  auto first = cache->Get("tagphp");
  auto second = cache->Get("tagphp");
  cache->Set("tagphp", Built("tagphp", Page("one")), first.generation);
  cache->Set("tagphp", Built("tagphp", Page("two")), second.generation);
  EXPECT_EQ(TitleOf(*cache->Get("tagphp").value), "two");
}

}  // namespace

// The cache's bound on memory: spellings go first, pages asked for by their
// own keys stay, and pages that outgrow the bound by themselves empty it.
// Rendered bytes count as much as data.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "internal/services/cache/cache.h"
#include "tests/internal/services/cache/heap_bytes.h"
#include "tests/internal/services/cache/page.h"

namespace {

using cache_test::Fill;
using cache_test::KeepRendering;
using cache_test::Page;
using cache_test::Rendering;
using cache_test::TitleOf;

constexpr std::size_t kBound = 64 * 1024;
constexpr std::size_t kPageBytes = 8 * 1024;  // what a handler estimates for a page

TEST(CacheBound, AFloodOfSpellingsKeepsOrdinaryPagesAndTheHeapFlat) {
  auto cache = cache::Init(kBound);
  const std::vector<std::string> ordinary = {"all-preview-articles", "tagphp", "articlego-concurrency"};
  for (const std::string& key : ordinary) Fill(*cache, key, Page(key), key, kPageBytes);
  // A page that only a spelling ever asked for.
  auto spelled_only = Page("spelled only");
  Fill(*cache, "articleHASH-tables", spelled_only, "articlehash-tables", kPageBytes);
  auto held = cache->Get("articleHASH-tables").value;

  std::size_t heap_before = cache_test::HeapInUse();
  constexpr int kSpellings = 20000;
  for (int i = 0; i < kSpellings; ++i) {
    // Each build makes a new copy, as a handler does for every new spelling.
    Fill(*cache, "articleGO-concurrency-" + std::to_string(i), Page("articlego-concurrency"), "articlego-concurrency",
         kPageBytes);
  }
  std::size_t heap_after = cache_test::HeapInUse();
  EXPECT_LT(heap_after, heap_before + 2 * kBound) << "grew by " << heap_after - heap_before << " bytes";

  for (const std::string& key : ordinary) {
    auto lookup = cache->Get(key);
    ASSERT_TRUE(lookup.found) << key;
    EXPECT_EQ(TitleOf(*lookup.value), key);
  }
  // Spellings are still cached between drops, only not all of them.
  int spellings_found = 0;
  for (int i = 0; i < kSpellings; ++i) {
    spellings_found += cache->Get("articleGO-concurrency-" + std::to_string(i)).found;
  }
  EXPECT_GT(spellings_found, 0);
  EXPECT_LT(spellings_found, kSpellings / 10);

  EXPECT_FALSE(cache->Get("articleHASH-tables").found);
  EXPECT_EQ(spelled_only.use_count(), 2) << "a page no kept key reaches is still stored";
  EXPECT_EQ(TitleOf(*held), "spelled only");  // what a request holds stays valid
}

TEST(CacheBound, APageIsCountedOnceWhateverTheNumberOfSpellings) {
  auto cache = cache::Init(kBound);
  Fill(*cache, "articlelong", Page("long"), "articlelong", kBound / 2);
  std::vector<std::string> spellings;
  for (int i = 0; i < 100; ++i) spellings.push_back("articleLONG" + std::to_string(i));
  for (const std::string& key : spellings) Fill(*cache, key, Page("long"), "articlelong", kBound / 2);
  for (const std::string& key : spellings) EXPECT_TRUE(cache->Get(key).found) << key;
  EXPECT_TRUE(cache->Get("articlelong").found);
}

TEST(CacheBound, PagesThatOutgrowTheBoundByThemselvesEmptyItWithoutMakingBuildsStale) {
  constexpr std::size_t kLargePage = 10 * 1024;
  auto cache = cache::Init(kBound);
  std::vector<std::string> fitting;
  for (int i = 0; i < 6; ++i) fitting.push_back("tag" + std::to_string(i));
  for (const std::string& key : fitting) Fill(*cache, key, Page(key), key, kLargePage);
  for (const std::string& key : fitting) ASSERT_TRUE(cache->Get(key).found) << key;

  auto in_flight = cache->Get("tagbuilding");  // a build that starts before the cache empties
  Fill(*cache, "tagoverflow", Page("overflow"), "tagoverflow", kLargePage);
  for (const std::string& key : fitting) EXPECT_FALSE(cache->Get(key).found) << key;
  EXPECT_FALSE(cache->Get("tagoverflow").found);

  // Emptied for room, not for a change: the build in flight is stored.
  cache->Set("tagbuilding", cache_test::Built("tagbuilding", Page("building"), kLargePage), in_flight.generation);
  auto lookup = cache->Get("tagbuilding");
  ASSERT_TRUE(lookup.found);
  EXPECT_EQ(TitleOf(*lookup.value), "building");
}

TEST(CacheBound, RenderedBytesCountAgainstTheBoundAndTheHeapStaysFlat) {
  // The pages' data fits the bound about twice over; their renderings,
  // each served once on this thread as a request would be, a dozen times.
  constexpr int kPages = 100;
  constexpr std::size_t kDataBytes = 256;
  constexpr std::size_t kRenderingBytes = 8 * 1024;
  auto cache = cache::Init(kBound);
  std::size_t heap_before = cache_test::HeapInUse();
  for (int i = 0; i < kPages; ++i) {
    std::string key = "tag" + std::to_string(i);
    Fill(*cache, key, Page(key), key, kDataBytes);
    ASSERT_TRUE(KeepRendering(*cache, key, Rendering(std::string(kRenderingBytes, 'x'))));
    (void)cache_test::ServedBody(*cache, key);
  }
  std::size_t heap_after = cache_test::HeapInUse();
  EXPECT_LT(heap_after, heap_before + 2 * kBound) << "grew by " << heap_after - heap_before << " bytes";
  int still_cached = 0;
  for (int i = 0; i < kPages; ++i) still_cached += cache->Get("tag" + std::to_string(i)).found;
  EXPECT_LT(still_cached, kPages) << "the renderings did not count: every page stayed";
}

}  // namespace

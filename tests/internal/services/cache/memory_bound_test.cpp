// The cache's bound on memory: spellings go first, then the pages asked for
// least, and a new page gets in only when it is asked for more often than
// what it would push out.
// Rendered bytes count as much as data. What the cache counts for a key is
// what the heap gives for it, and a thread's snapshot keeps to its share.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "internal/interfaces/cache.h"
#include "internal/services/cache/cache.h"
#include "tests/internal/services/cache/heap_bytes.h"
#include "tests/internal/services/cache/page.h"
#include "tests/internal/services/cache/resident_bytes.h"

namespace {

using cache_test::Built;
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

// Asks for key `times` times, as requests that find it or not do.
void Ask(const interfaces::ICache& cache, const std::string& key, int times) {
  for (int i = 0; i < times; ++i) (void)cache.Get(key);
}

TEST(CacheBound, PastTheBoundAPageGetsInOnlyWhenAskedForMoreOftenThanWhatItPushesOut) {
  constexpr std::size_t kLargePage = 10 * 1024;
  auto cache = cache::Init(kBound);
  std::vector<std::string> fitting;
  for (int i = 0; i < 6; ++i) fitting.push_back("tag" + std::to_string(i));
  for (const std::string& key : fitting) Fill(*cache, key, Page(key), key, kLargePage);
  for (const std::string& key : fitting) ASSERT_TRUE(cache->Get(key).found) << key;
  auto found = [&] {
    int count = 0;
    for (const std::string& key : fitting) count += cache->Get(key).found;
    return count;
  };

  auto in_flight = cache->Get("tagbuilding");  // a build that starts before pages go for room
  // Asked for once, as every address of a flood: it stays out.
  Fill(*cache, "tagoverflow", Page("overflow"), "tagoverflow", kLargePage);
  EXPECT_FALSE(cache->Get("tagoverflow").found);
  EXPECT_EQ(found(), 6);

  // Asked for more often than the others: one of them makes room.
  Ask(*cache, "tagpopular", 20);
  Fill(*cache, "tagpopular", Page("popular"), "tagpopular", kLargePage);
  EXPECT_TRUE(cache->Get("tagpopular").found);
  EXPECT_EQ(found(), 5);

  // Pages went for room, not for a change: the build in flight is stored.
  Ask(*cache, "tagbuilding", 40);
  cache->Set("tagbuilding", cache_test::Built("tagbuilding", Page("building"), kLargePage), in_flight.generation);
  auto lookup = cache->Get("tagbuilding");
  ASSERT_TRUE(lookup.found);
  EXPECT_EQ(TitleOf(*lookup.value), "building");
  EXPECT_TRUE(cache->Get("tagpopular").found);
  EXPECT_LE(cache->GetSize().bytes, kBound);
}

TEST(CacheBound, AFloodOfNewAddressesLeavesWhatReadersKeepAskingFor) {
  constexpr int kHotPages = 4;
  constexpr int kFlood = 50000;
  auto cache = cache::Init(kBound);
  std::vector<std::string> hot;
  for (int i = 0; i < kHotPages; ++i) hot.push_back("article" + std::to_string(i));
  auto serve_hot = [&](int requests) {
    // Served from this thread's snapshot after the first: the cache's lock
    // sees one request a page, the rest only the snapshot does.
    for (int request = 0; request < requests; ++request) {
      for (const std::string& key : hot) ASSERT_NE(cache->GetRendered(key, 1).body, nullptr) << key;
    }
  };
  for (const std::string& key : hot) {
    Fill(*cache, key, Page(key), key, kPageBytes);
    ASSERT_TRUE(KeepRendering(*cache, key, Rendering(key)));
  }
  serve_hot(50);

  std::size_t heap_before = cache_test::HeapInUse();
  int flood_pages_kept = 0;
  for (int i = 0; i < kFlood; ++i) {
    std::string key = "tagflood" + std::to_string(i);
    Fill(*cache, key, Page(key), key, kPageBytes);
    flood_pages_kept += cache->GetRendered(key, 1).page.found;
    if (i % 100 == 0) serve_hot(10);
  }
  std::size_t heap_after = cache_test::HeapInUse();
  EXPECT_LT(heap_after, heap_before + 2 * kBound) << "grew by " << heap_after - heap_before << " bytes";
  EXPECT_LE(cache->GetSize().bytes, kBound);
  for (const std::string& key : hot) EXPECT_TRUE(cache->Get(key).found) << key;
  // The flood's pages still get in, into the room that pages asked for
  // once before them leave.
  EXPECT_GT(flood_pages_kept, 0);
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

// The n-th of many distinct keys of `size` bytes (at least 14).
std::string KeyOfSize(std::size_t n, std::size_t size) {
  std::string key = "article" + std::to_string(1000000 + n);
  key.resize(size, 'x');
  return key;
}

struct KeyCostCase {
  const char* name;
  std::size_t key_bytes;
  bool spellings;  // of one page; else each key is a page of its own
  // Where the memory shows: spellings live in mappings of their own, pages
  // on the heap.
  std::size_t (*measure)();
};

TEST(CacheBound, TheMemoryThatKeysTakeFillsTheBoundWithoutPassingIt) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitized process keeps freed blocks in quarantine: its memory never drops as the cache's does";
#endif
  // Past the bound the cache drops spellings all at once and pages one by
  // one, so the peak shows what a full cache takes: not more than the bound
  // (the count is not short), nor much less (it is not padded).
  const KeyCostCase cases[] = {
      {"spellings short enough to sit inside the string", 14, true, cache_test::ResidentBytes},
      {"spellings of an address of usual length", 30, true, cache_test::ResidentBytes},
      {"spellings of a long address with accents", 200, true, cache_test::ResidentBytes},
      {"pages under addresses of usual length", 30, false, cache_test::HeapInUse},
  };
  constexpr std::size_t kKeysBound = 8 << 20;
  // What the process touches besides the cache while it reads its memory
  // (stream buffers, the allocator's top), about 150 KiB here.
  constexpr std::size_t kProcessSlack = 256 << 10;
  for (const KeyCostCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto data = Page("page");  // one copy, made before the memory is weighed
    auto cache = cache::Init(kKeysBound);
    (void)c.measure();  // whatever reading it takes the first time is not the cache's
    const std::size_t before = c.measure();
    std::size_t peak = 0;
    std::size_t drops = 0;
    std::size_t previous = 0;
    const std::size_t keys = 3 * kKeysBound / (c.key_bytes + 64);  // fills the cache two times or more
    for (std::size_t i = 0; i < keys; ++i) {
      {
        std::string key = KeyOfSize(i, c.key_bytes);
        std::string own_key = c.spellings ? "articlego" : key;
        auto generation = cache->Get(key).generation;
        cache->Set(std::move(key), Built(std::move(own_key), data), generation);
      }
      if (i % 128 != 0) continue;  // a page-table walk, not cheap
      std::size_t now = c.measure();
      std::size_t held = now - std::min(before, now);
      drops += held < previous / 2;
      previous = held;
      peak = std::max(peak, held);
    }
    if (c.spellings) {
      ASSERT_GE(drops, 2u) << "the spellings never filled the cache";
    }
    EXPECT_LE(peak, kKeysBound + kKeysBound / 100 + kProcessSlack) << "peak " << peak;
    EXPECT_GE(peak, kKeysBound * 9 / 10) << "peak " << peak;
  }
}

TEST(CacheBound, AThreadsSnapshotKeepsToItsShareUnderHitsOnManySpellings) {
  constexpr std::size_t kCacheBound = 8 << 20;
  constexpr std::size_t kSnapshotBound = kCacheBound / 64;
  constexpr std::size_t kSpellings = 10000;
  auto cache = cache::Init(kCacheBound);
  Fill(*cache, "articlego", Page("go"));
  for (std::size_t i = 0; i < kSpellings; ++i) Fill(*cache, KeyOfSize(i, 30), Page("go"), "articlego");
  ASSERT_TRUE(KeepRendering(*cache, "articlego", Rendering(std::string(8000, 'x'))));

  // This thread's snapshot is this cache's from here on.
  ASSERT_NE(cache->GetRendered("articlego", 1).body, nullptr);

  // Each spelling served twice: from the lock into the snapshot, then from it.
  const std::size_t heap_before = cache_test::HeapInUse();
  std::size_t peak = 0;
  for (std::size_t i = 0; i < kSpellings; ++i) {
    std::string key = KeyOfSize(i, 30);
    for (int request = 0; request < 2; ++request) {
      ASSERT_NE(cache->GetRendered(key, 1).body, nullptr) << key;
    }
    peak = std::max(peak, cache_test::HeapInUse() - std::min(heap_before, cache_test::HeapInUse()));
  }
  EXPECT_LE(peak, kSnapshotBound + kSnapshotBound / 50) << "peak " << peak;
  EXPECT_GE(peak, kSnapshotBound / 2) << "the snapshot kept hardly anything: peak " << peak;
}

TEST(CacheBound, AThreadsSnapshotIsWeighedAfreshAfterEveryChange) {
  // Snapshots of 1 KiB: room for the two pages, not for ten times as many.
  auto cache = cache::Init(64 * 1024);
  const std::string keys[] = {"articlego", "articlephp"};
  for (int change = 0; change < 20; ++change) {
    for (const std::string& key : keys) Fill(*cache, key, Page(key, change));  // the threads' snapshots go
    for (const std::string& key : keys) {
      ASSERT_TRUE(KeepRendering(*cache, key, Rendering(key)));
      ASSERT_EQ(cache_test::ServedBody(*cache, key), key);  // into this thread's snapshot
    }
    std::size_t allocations = cache_test::Allocations();
    for (const std::string& key : keys) {
      auto hit = cache->GetRendered(key, 1);
      ASSERT_NE(hit.body, nullptr) << key;
    }
    EXPECT_EQ(cache_test::Allocations(), allocations) << "after " << change << " changes a page fell out of the snapshot";
  }
}

TEST(CacheBound, AKeyTooLongForAnySnapshotIsServedFromTheCache) {
  constexpr std::size_t kSmallBound = 64 * 1024;  // snapshots of 1 KiB
  auto cache = cache::Init(kSmallBound);
  const std::string long_key = KeyOfSize(1, 2000);
  Fill(*cache, long_key, Page("long"), "articlelong");
  Fill(*cache, "articleshort", Page("short"));
  ASSERT_TRUE(KeepRendering(*cache, long_key, Rendering("long page")));
  ASSERT_TRUE(KeepRendering(*cache, "articleshort", Rendering("short page")));
  for (int request = 0; request < 3; ++request) {
    EXPECT_EQ(cache_test::ServedBody(*cache, "articleshort"), "short page") << request;
    EXPECT_EQ(cache_test::ServedBody(*cache, long_key), "long page") << request;
  }
}

}  // namespace

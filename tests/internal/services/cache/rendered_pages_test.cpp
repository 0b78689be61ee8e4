// The rendered bytes kept beside a page's data: when they are served, when
// they are refused or dropped, and what a hit costs the threads.
#include <gtest/gtest.h>

#include <cstddef>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "internal/services/cache/cache.h"
#include "tests/internal/services/cache/heap_bytes.h"
#include "tests/internal/services/cache/page.h"

namespace {

using cache_test::Fill;
using cache_test::KeepRendering;
using cache_test::Page;
using cache_test::Rendering;
using cache_test::ServedBody;

// `check` run on a thread that has served nothing from the cache yet.
void OnFreshThread(const std::function<void()>& check) { std::thread(check).join(); }

TEST(CacheRendered, GetRenderedGivesWhatGetGivesUntilARenderingIsKept) {
  auto cache = cache::Init();
  auto missing = cache->GetRendered("tagphp", 1);
  EXPECT_EQ(missing.body, nullptr);
  EXPECT_FALSE(missing.page.found);
  EXPECT_EQ(missing.page.generation, cache->Get("tagphp").generation);

  auto data = Page("php");
  Fill(*cache, "tagphp", data);
  auto unrendered = cache->GetRendered("tagphp", 1);
  EXPECT_EQ(unrendered.body, nullptr);
  ASSERT_TRUE(unrendered.page.found);
  EXPECT_EQ(unrendered.page.value, data);  // the stored object itself

  ASSERT_TRUE(KeepRendering(*cache, "tagphp", Rendering("<p>php</p>")));
  for (int request = 0; request < 2; ++request) {  // from the lock, then from this thread's snapshot
    auto rendered = cache->GetRendered("tagphp", 1);
    ASSERT_NE(rendered.body, nullptr) << request;
    EXPECT_EQ(*rendered.body, "<p>php</p>");
    EXPECT_EQ(rendered.content_type, "text/html; charset=utf-8");
  }
}

TEST(CacheRendered, ARenderingIsServedOnlyWithinItsSpan) {
  constexpr std::time_t kFrom = 1000;
  constexpr std::time_t kUntil = 2000;
  const std::vector<std::pair<std::time_t, bool>> cases = {
      {kFrom - 1, false}, {kFrom, true}, {kUntil - 1, true}, {kUntil, false}, {kUntil + 1000000, false}};
  auto cache = cache::Init();
  auto data = Page("go");
  Fill(*cache, "taggo", data);
  ASSERT_TRUE(KeepRendering(*cache, "taggo", Rendering("go", kFrom, kUntil)));
  ASSERT_TRUE(ServedBody(*cache, "taggo", kFrom + 1));  // this thread now serves it from its snapshot
  for (auto [now, served] : cases) {
    auto check = [&] {
      auto lookup = cache->GetRendered("taggo", now);
      EXPECT_EQ(lookup.body != nullptr, served) << now;
      if (!served) {
        EXPECT_EQ(lookup.page.value, data) << now << ": outside its span the data is rendered again";
      }
    };
    check();
    OnFreshThread(check);
  }
}

// Ways a rendering reaches SetRendered too late or for other data; none
// may be served.
struct RefusedCase {
  const char* name;
  // Takes the lookup a render started from, changes the cache meanwhile,
  // and gives the key then used to store the rendering.
  std::function<std::string(interfaces::ICache&, const interfaces::CacheLookup&)> meanwhile;
};

TEST(CacheRendered, ARenderingOfOtherDataOrAnOlderGenerationIsNotKept) {
  auto kept_data = Page("kept");
  const RefusedCase cases[] = {
      {"the cache was emptied, and the same data stored again",
       [&](interfaces::ICache& cache, const interfaces::CacheLookup&) {
         cache.FlushAll();
         Fill(cache, "tagphp", kept_data);
         return std::string("tagphp");
       }},
      {"a newer build replaced the data",
       [](interfaces::ICache& cache, const interfaces::CacheLookup&) {
         Fill(cache, "tagphp", Page("newer"));
         return std::string("tagphp");
       }},
      {"the key now finds another page",
       [](interfaces::ICache& cache, const interfaces::CacheLookup&) {
         Fill(cache, "tagphp", Page("other"), "tagother");
         return std::string("tagphp");
       }},
      {"stored under a key that finds nothing",
       [](interfaces::ICache&, const interfaces::CacheLookup&) { return std::string("tagunknown"); }},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto cache = cache::Init();
    Fill(*cache, "tagphp", kept_data);
    auto lookup = cache->Get("tagphp");
    ASSERT_TRUE(lookup.found);
    std::string key = c.meanwhile(*cache, lookup);
    cache->SetRendered(key, *lookup.value, Rendering("stale"), lookup.generation);
    for (const char* asked : {"tagphp", "tagother", "tagunknown"}) {
      EXPECT_EQ(ServedBody(*cache, asked), std::nullopt) << asked;
    }
  }
}

TEST(CacheRendered, SpellingsShareOneRenderingAndANewBuildOfThePageDropsIt) {
  auto cache = cache::Init();
  Fill(*cache, "articlego", Page("one"));
  Fill(*cache, "articleGo", Page("two"), "articlego");
  ASSERT_TRUE(KeepRendering(*cache, "articleGo", Rendering("two")));
  for (const char* key : {"articlego", "articleGo"}) EXPECT_EQ(ServedBody(*cache, key), "two") << key;

  // Another spelling builds the page again: its data and rendering change
  // for every key, on this thread too, which served the old one.
  Fill(*cache, "articleGO", Page("three"), "articlego");
  for (const char* key : {"articlego", "articleGo", "articleGO"}) {
    auto lookup = cache->GetRendered(key, 1);
    EXPECT_EQ(lookup.body, nullptr) << key;
    ASSERT_NE(lookup.page.value, nullptr) << key;
    EXPECT_EQ(cache_test::TitleOf(*lookup.page.value), "three") << key;
  }
}

TEST(CacheRendered, AFirstRenderingStaysWhenASecondOfTheSameSpanArrives) {
  // Two requests that render the same data at once: both go on serving the
  // one kept first.
  auto cache = cache::Init();
  Fill(*cache, "tagphp", Page("php"));
  auto first = Rendering("first", 0, 5000);
  ASSERT_TRUE(KeepRendering(*cache, "tagphp", first));
  ASSERT_TRUE(KeepRendering(*cache, "tagphp", Rendering("second", 0, 5000)));
  OnFreshThread([&] { EXPECT_EQ(ServedBody(*cache, "tagphp"), "first"); });
  // A rendering of the next span replaces it.
  ASSERT_TRUE(KeepRendering(*cache, "tagphp", Rendering("next year", 5000, 9000)));
  OnFreshThread([&] {
    EXPECT_EQ(ServedBody(*cache, "tagphp", 6000), "next year");
    EXPECT_EQ(ServedBody(*cache, "tagphp", 100), std::nullopt);
  });
}

TEST(CacheRendered, AFlushEndsThisThreadsHitsWhileHeldBodiesStayValid) {
  auto cache = cache::Init();
  Fill(*cache, "all-preview-articles", Page("main"));
  ASSERT_TRUE(KeepRendering(*cache, "all-preview-articles", Rendering("<main>")));
  auto held = cache->GetRendered("all-preview-articles", 1).body;
  ASSERT_NE(held, nullptr);
  cache->FlushAll();
  auto after = cache->GetRendered("all-preview-articles", 1);
  EXPECT_EQ(after.body, nullptr);
  EXPECT_FALSE(after.page.found);
  cache.reset();
  EXPECT_EQ(*held, "<main>");
}

TEST(CacheRendered, EachCacheServesOnlyItsOwnRenderings) {
  auto first = cache::Init();
  auto second = cache::Init();
  Fill(*first, "tagphp", Page("php"));
  Fill(*second, "tagphp", Page("php"));
  ASSERT_TRUE(KeepRendering(*first, "tagphp", Rendering("first")));
  ASSERT_TRUE(KeepRendering(*second, "tagphp", Rendering("second")));
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(ServedBody(*first, "tagphp"), "first");
    EXPECT_EQ(ServedBody(*second, "tagphp"), "second");
  }
  // Caches made one after another, likely at the same address.
  for (int i = 0; i < 20; ++i) {
    auto cache = cache::Init();
    EXPECT_EQ(ServedBody(*cache, "tagphp"), std::nullopt) << i;
    Fill(*cache, "tagphp", Page("php"));
    ASSERT_TRUE(KeepRendering(*cache, "tagphp", Rendering("cache " + std::to_string(i))));
    EXPECT_EQ(ServedBody(*cache, "tagphp"), "cache " + std::to_string(i));
  }
}

TEST(CacheRendered, AHitAllocatesNothingAndCountsOnlyOnItsOwnThread) {
  constexpr int kHits = 1000;
  auto cache = cache::Init();
  Fill(*cache, "articlego", Page("go"));
  auto rendering = Rendering(std::string(8000, 'x'));
  ASSERT_TRUE(KeepRendering(*cache, "articlego", rendering));

  auto hits_on_this_thread = [&] {
    std::vector<std::shared_ptr<const std::string>> bodies;
    bodies.reserve(kHits);
    bodies.push_back(cache->GetRendered("articlego", 1).body);  // the thread's first: its snapshot takes the page
    long shared_count = rendering.use_count();
    std::size_t allocations = cache_test::Allocations();
    for (int i = 1; i < kHits; ++i) bodies.push_back(cache->GetRendered("articlego", 1).body);
    EXPECT_EQ(cache_test::Allocations(), allocations);
    // Every response holds the bytes, yet the page shared by all threads
    // was not counted once more.
    EXPECT_EQ(rendering.use_count(), shared_count);
    for (const auto& body : bodies) {
      ASSERT_NE(body, nullptr);
      EXPECT_EQ(body->size(), 8000u);
    }
  };
  hits_on_this_thread();
  OnFreshThread(hits_on_this_thread);
}

}  // namespace

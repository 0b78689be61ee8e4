// Renderings kept with their entity tags and compressed forms (HTTP
// caching): a hit hands them over with the bytes and allocates nothing,
// they count against the bound, and a flush drops them with the page.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "internal/services/cache/cache.h"
#include "internal/services/cache/later_compression.h"
#include "lib/http/representations.h"
#include "tests/internal/services/cache/heap_bytes.h"
#include "tests/internal/services/cache/page.h"

namespace {

using cache_test::Fill;
using cache_test::KeepRendering;
using cache_test::Page;

// A rendering of `body` kept with its representations, made as the blog
// makes them: with its compressed forms, or with its tag alone, the forms
// to be made later.
std::shared_ptr<const interfaces::RenderedPage> Represented(std::string body, bool compress_now = true) {
  interfaces::RenderedPage page{.content_type = "text/html; charset=utf-8", .body = std::move(body),
                                .valid = {0, cache_test::kEndOfTime}};
  page.representations = std::make_unique<const http::Representations>(
      http::Represent(page.body, {.revalidate = true, .compress_now = compress_now}));
  return std::make_shared<const interfaces::RenderedPage>(std::move(page));
}

std::string Text(std::size_t size) {
  std::string text;
  for (int i = 0; text.size() < size; ++i) text += "<p>Абзац " + std::to_string(i) + " статьи.</p>";
  text.resize(size);
  return text;
}

// Words drawn at random from a few thousand: text that compresses, but not
// nearly as well as a repeated paragraph.
std::string Words(std::size_t size) {
  std::mt19937 random(11);
  std::string text;
  while (text.size() < size) text += "w" + std::to_string(random() % 4096) + (random() % 9 == 0 ? ". " : " ");
  text.resize(size);
  return text;
}

TEST(CacheRepresented, AHitHandsOverTheRepresentationsAndAllocatesNothing) {
  auto cache = cache::Init();
  Fill(*cache, "articlego", Page("go"));
  auto rendering = Represented(Text(8000));
  ASSERT_TRUE(rendering->representations->Kept(http::Coding::kBrotli));
  ASSERT_TRUE(KeepRendering(*cache, "articlego", rendering));

  auto hits = [&] {
    auto first = cache->GetRendered("articlego", 1);  // the thread's first takes the page into its snapshot
    ASSERT_EQ(first.representations, rendering->representations.get());
    std::size_t allocations = cache_test::Allocations();
    for (int i = 0; i < 1000; ++i) {
      auto hit = cache->GetRendered("articlego", 1);
      ASSERT_EQ(hit.representations, rendering->representations.get());
      ASSERT_EQ(hit.body.get(), &rendering->body);
    }
    EXPECT_EQ(cache_test::Allocations(), allocations);
  };
  hits();
  std::thread(hits).join();

  // Without representations (HTTP caching off) a hit hands over none.
  Fill(*cache, "tagphp", Page("php"));
  ASSERT_TRUE(KeepRendering(*cache, "tagphp", cache_test::Rendering(Text(8000))));
  EXPECT_EQ(cache->GetRendered("tagphp", 1).representations, nullptr);
}

TEST(CacheRepresented, CompressedFormsCountAgainstTheBound) {
  // Text that compresses to about half: the plain bytes and a third of
  // their two compressed forms fit the bound, the whole does not.
  const std::string body = Words(20000);
  auto rendering = Represented(body);
  const std::size_t compressed = rendering->representations->Of(http::Coding::kBrotli).bytes.size() +
                                 rendering->representations->Of(http::Coding::kGzip).bytes.size();
  ASSERT_GT(compressed, body.size() / 2);
  const std::size_t bound = body.size() + 2048 + compressed / 3;

  auto plain_cache = cache::Init(bound);
  Fill(*plain_cache, "articlego", Page("go"));
  ASSERT_TRUE(KeepRendering(*plain_cache, "articlego", cache_test::Rendering(body)));
  EXPECT_NE(plain_cache->GetRendered("articlego", 1).body, nullptr) << "the plain rendering alone must fit";

  auto cache = cache::Init(bound);
  Fill(*cache, "articlego", Page("go"));
  ASSERT_TRUE(KeepRendering(*cache, "articlego", rendering));
  EXPECT_FALSE(cache->Get("articlego").found) << "the compressed forms were not counted";
}

TEST(CacheRepresented, AFlushDropsThemWhileAHeldAnswerKeepsItsOwn) {
  auto cache = cache::Init();
  Fill(*cache, "articlego", Page("go"));
  std::weak_ptr<const interfaces::RenderedPage> watched;
  {
    auto rendering = Represented(Text(4000));
    watched = rendering;
    ASSERT_TRUE(KeepRendering(*cache, "articlego", std::move(rendering)));
  }
  auto held = cache->GetRendered("articlego", 1);
  ASSERT_NE(held.representations, nullptr);
  const std::string tag = held.representations->Of(http::Coding::kGzip).etag;
  cache->FlushAll();
  EXPECT_EQ(cache->GetRendered("articlego", 1).body, nullptr);
  // The answer under way still reads its tags and compressed bytes.
  EXPECT_FALSE(watched.expired());
  EXPECT_EQ(held.representations->Of(http::Coding::kGzip).etag, tag);
  held = {};
  EXPECT_TRUE(watched.expired()) << "the flush left the representations behind";
}

TEST(CacheRepresented, FormsMadeLaterReplaceOnlyTheRenderingTheyWereMadeFrom) {
  auto cache = cache::Init();
  cache::LaterCompression later(*cache);
  const std::string text = Text(4000);
  Fill(*cache, "articlego", Page("go"));
  ASSERT_TRUE(KeepRendering(*cache, "articlego", Represented(text, false)));
  auto first = cache->GetRendered("articlego", 1);
  ASSERT_NE(first.representations, nullptr);
  EXPECT_TRUE(first.representations->compressible);
  EXPECT_FALSE(first.representations->Compressed());

  later.Ask("articlego", first.body, *first.representations, http::Coding::kBrotli);
  later.Drain();
  auto with_brotli = cache->GetRendered("articlego", 1);
  ASSERT_NE(with_brotli.representations, nullptr);
  EXPECT_EQ(*with_brotli.body, text);
  EXPECT_TRUE(with_brotli.representations->Kept(http::Coding::kBrotli));
  EXPECT_FALSE(with_brotli.representations->Kept(http::Coding::kGzip)) << "made without anybody asking";
  EXPECT_EQ(with_brotli.representations->Of(http::Coding::kIdentity).etag,
            first.representations->Of(http::Coding::kIdentity).etag);

  // Asked from the rendering it replaced: dropped, Brotli stays.
  later.Ask("articlego", first.body, *first.representations, http::Coding::kGzip);
  later.Drain();
  auto after_stale = cache->GetRendered("articlego", 1);
  EXPECT_FALSE(after_stale.representations->Kept(http::Coding::kGzip));
  EXPECT_TRUE(after_stale.representations->Kept(http::Coding::kBrotli));

  // A change empties the cache while a form is made: nothing comes back.
  later.Ask("articlego", after_stale.body, *after_stale.representations, http::Coding::kGzip);
  cache->FlushAll();
  later.Drain();
  EXPECT_FALSE(cache->Get("articlego").found);
}

}  // namespace

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "internal/services/cache/cache.h"
#include "internal/services/handler/cached_page.h"
#include "lib/http/response.h"
#include "tests/internal/services/cache/page.h"

namespace {

// A key a request asks for, and the own key of the page it finds.
struct Spelling {
  std::string key;
  std::string own_key;
};

// The admin changes of a run: each bumps the database version, empties the
// cache, and then counts as answered; the next waits until `progress` moves
// (or a while), so that pages of each version are built and read.
struct Changes {
  static constexpr int kFlushers = 2;
  static constexpr int kChangesPerFlusher = 200;
  static constexpr int kMaxSpinsPerChange = 100000;

  std::atomic<std::int64_t> db_version{0};
  std::atomic<std::int64_t> answered_version{0};  // newest change whose FlushAll has returned
  std::atomic<int> flushers_left{kFlushers};

  bool Running() const { return flushers_left.load() > 0; }

  void Start(std::vector<std::thread>& threads, interfaces::ICache& cache, const std::atomic<std::int64_t>& progress) {
    for (int f = 0; f < kFlushers; ++f) {
      threads.emplace_back([&] {
        for (int i = 0; i < kChangesPerFlusher; ++i) {
          std::int64_t version = db_version.fetch_add(1) + 1;  // the store call
          cache.FlushAll();
          std::int64_t seen = answered_version.load();
          while (seen < version && !answered_version.compare_exchange_weak(seen, version)) {
          }
          std::int64_t progress_after_change = progress.load();
          for (int spin = 0; spin < kMaxSpinsPerChange && progress.load() == progress_after_change; ++spin) {
            std::this_thread::yield();
          }
        }
        flushers_left.fetch_sub(1);
      });
    }
  }
};

// Readers, page builders and admin changes at once, with the cache's bound
// either out of reach or so small that builds keep dropping entries. An
// admin change bumps the database version and then empties the cache; once
// it has answered, no request that starts may see a page built from an
// older version.
class CacheConcurrency : public testing::TestWithParam<std::size_t> {};

TEST_P(CacheConcurrency, NoRequestSeesDataOlderThanTheLastAnsweredChange) {
  constexpr int kReaders = 4;
  constexpr int kBuilders = 4;
  const std::vector<Spelling> keys = {{"all-preview-articles", "all-preview-articles"},
                                      {"tagphp", "tagphp"},
                                      {"tagPHP", "tagphp"},
                                      {"tagPhp", "tagphp"},
                                      {"articlehello", "articlehello"},
                                      {"articleHELLO", "articlehello"}};

  auto cache = cache::Init(GetParam());
  Changes changes;
  std::atomic<std::int64_t>& db_version = changes.db_version;
  std::atomic<std::int64_t>& answered_version = changes.answered_version;
  std::atomic<std::int64_t> stale_seen{0};
  std::atomic<std::int64_t> hits{0};
  std::atomic<std::int64_t> unreadable{0};

  auto running = [&] { return changes.Running(); };

  std::vector<std::thread> threads;
  changes.Start(threads, *cache, hits);
  for (int b = 0; b < kBuilders; ++b) {
    threads.emplace_back([&, b] {
      for (std::size_t n = b; running(); ++n) {
        const Spelling& spelling = keys[n % keys.size()];
        auto lookup = cache->Get(spelling.key);
        if (lookup.found) continue;
        std::int64_t version = db_version.load();  // the database reads
        std::this_thread::yield();                 // building takes a while
        cache->Set(spelling.key, cache_test::Built(spelling.own_key, cache_test::Page(spelling.key, version)),
                   lookup.generation);
      }
    });
  }
  for (int r = 0; r < kReaders; ++r) {
    threads.emplace_back([&, r] {
      for (std::size_t n = r; running(); ++n) {
        std::int64_t floor = answered_version.load();  // the request starts
        auto lookup = cache->Get(keys[n % keys.size()].key);
        std::this_thread::yield();  // rendering takes a while, and lets writers in
        if (!lookup.found) continue;
        hits.fetch_add(1);
        auto version = cache_test::VersionOf(*lookup.value);
        if (!version) {
          unreadable.fetch_add(1);
        } else if (*version < floor) {
          stale_seen.fetch_add(1);
        }
      }
    });
  }
  for (auto& t : threads) t.join();

  EXPECT_EQ(stale_seen.load(), 0);
  EXPECT_EQ(unreadable.load(), 0);
  EXPECT_GT(hits.load(), 0) << "the readers never found a stored page";
  EXPECT_EQ(answered_version.load(), Changes::kFlushers * Changes::kChangesPerFlusher);
}

// One request through ServeCached for `spelling`: the version of the data
// its body shows, or none when it failed.
std::optional<std::int64_t> Request(interfaces::ICache& cache, http::Response& response, const Spelling& spelling,
                                    const std::atomic<std::int64_t>& db_version) {
  static const interfaces::Clock clock = interfaces::SystemTime;
  response.Reset();
  handler::PageKey key(spelling.key, {});
  auto served = handler::ServeCached(
      cache, clock, response, key,
      [&]() -> errors::Result<cache::NewPage> {
        cache::NewPage page(spelling.own_key);
        page.Set("version", db_version.load());  // the database reads
        std::this_thread::yield();               // building takes a while
        return page;
      },
      [&](const dto::PageData& data) -> errors::Result<> {
        auto version = cache_test::VersionOf(data);
        if (!version) return errors::Fail(errors::New("no version"));
        std::this_thread::yield();  // rendering takes a while, and lets writers in
        response.content_type = "text/plain";
        response.body = std::to_string(*version);
        return {};
      });
  if (!served) return std::nullopt;
  return std::stoll(std::string(response.Body()));
}

// The same through ServeCached, whose hits come from the rendered bytes and
// mostly from each thread's own snapshot of them: once a change has
// answered, no request that starts may be served bytes rendered from an
// older version.
TEST_P(CacheConcurrency, NoRequestIsServedBytesRenderedBeforeTheLastAnsweredChange) {
  constexpr int kRequesters = 8;
  const std::vector<Spelling> keys = {{"all-preview-articles", "all-preview-articles"},
                                      {"tagphp", "tagphp"},
                                      {"tagPHP", "tagphp"},
                                      {"articlehello", "articlehello"},
                                      {"articleHELLO", "articlehello"}};

  auto cache = cache::Init(GetParam());
  Changes changes;
  std::atomic<std::int64_t>& db_version = changes.db_version;
  std::atomic<std::int64_t>& answered_version = changes.answered_version;
  std::atomic<std::int64_t> stale_seen{0};
  std::atomic<std::int64_t> failed{0};
  std::atomic<std::int64_t> served_rendered{0};  // requests answered from kept bytes

  std::vector<std::thread> threads;
  changes.Start(threads, *cache, served_rendered);
  for (int r = 0; r < kRequesters; ++r) {
    threads.emplace_back([&, r] {
      http::Response response;
      for (std::size_t n = r; changes.Running(); ++n) {
        std::int64_t floor = answered_version.load();  // the request starts
        auto version = Request(*cache, response, keys[n % keys.size()], db_version);
        if (!version) {
          failed.fetch_add(1);
          continue;
        }
        if (response.shared_body) served_rendered.fetch_add(1);
        if (*version < floor) stale_seen.fetch_add(1);
      }
    });
  }
  for (auto& t : threads) t.join();

  EXPECT_EQ(stale_seen.load(), 0);
  EXPECT_EQ(failed.load(), 0);
  EXPECT_GT(served_rendered.load(), 0) << "no request was answered from kept bytes";
  EXPECT_EQ(answered_version.load(), Changes::kFlushers * Changes::kChangesPerFlusher);
}

// 560 bytes hold the three pages by their own keys, with their renderings
// and the cache's list of them, but not the other spellings as well.
INSTANTIATE_TEST_SUITE_P(Bounds, CacheConcurrency, testing::Values(cache::kDefaultMaxBytes, std::size_t{560}));

}  // namespace

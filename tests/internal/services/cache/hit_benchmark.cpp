// The cost of a page cache hit as a public page handler pays it: forming the
// key from the route parameter and Get, on one thread and on several at once.
// Run by hand: cache_hit_benchmark [SECONDS]
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "internal/services/cache/cache.h"
#include "internal/services/handler/cached_page.h"
#include "tests/internal/services/cache/page.h"

namespace {
std::atomic<long> allocations{0};
}

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// Hits for `seconds` on each of `threads` threads; the requests' parameters
// cycle through `params`. With `keys` the ready keys are looked up instead,
// which is Get alone.
void Run(const interfaces::ICache& cache, const std::vector<std::string>& params, const std::vector<std::string>* keys,
         int threads, double seconds) {
  std::atomic<bool> stop{false};
  std::atomic<long> hits{0};
  std::atomic<long> misses{0};
  long allocations_before = allocations.load();
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      long own_hits = 0;
      long own_misses = 0;
      // Threads start far apart in the list, as requests for different pages.
      for (std::size_t i = t * params.size() / threads; !stop.load(std::memory_order_relaxed); ++i) {
        interfaces::CacheLookup lookup;
        if (keys != nullptr) {
          lookup = cache.Get((*keys)[i % keys->size()]);
        } else {
          handler::PageKey key("article", params[i % params.size()]);
          lookup = cache.Get(key.View());
        }
        if (lookup.found) {
          ++own_hits;
        } else {
          ++own_misses;
        }
      }
      hits.fetch_add(own_hits);
      misses.fetch_add(own_misses);
    });
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  stop.store(true);
  for (auto& w : workers) w.join();
  long made = allocations.load() - allocations_before;
  double ns_per_hit = seconds * 1e9 * threads / static_cast<double>(hits.load());
  std::printf(
      "%2d thread(s): %6.1f ns per hit per thread, %7.2f M hits/s in all, %ld misses, %.3f allocations per hit\n",
      threads, ns_per_hit, hits.load() / seconds / 1e6, misses.load(),
      static_cast<double>(made) / static_cast<double>(hits.load()));
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
  auto cache = cache::Init();
  // A blog of a thousand articles with addresses of usual length, each
  // cached by its own key.
  std::vector<std::string> params;
  for (int i = 0; i < 1000; ++i) params.push_back("go-concurrency-patterns-" + std::to_string(i));
  // The pages are built first, so that the counts a hit writes in them do
  // not share cache lines with the maps' memory, whose layout would then
  // decide the figures on several threads.
  std::vector<std::shared_ptr<const dto::PageData>> pages;
  for (const std::string& param : params) pages.push_back(cache_test::Page(param));
  for (std::size_t i = 0; i < params.size(); ++i) {
    cache_test::Fill(*cache, "article" + params[i], std::move(pages[i]), "", 8000);
  }
  std::vector<std::string> keys;
  for (const std::string& param : params) keys.push_back("article" + param);
  unsigned cores = std::thread::hardware_concurrency();
  std::printf("the key formed from the parameter, then Get:\n");
  for (int threads : {1, 4, static_cast<int>(cores)}) Run(*cache, params, nullptr, threads, seconds);
  std::printf("Get alone:\n");
  for (int threads : {1, 4, static_cast<int>(cores)}) Run(*cache, params, &keys, threads, seconds);
}

// The cost of a page cache hit as a public page handler pays it, on one
// thread and on several at once: forming the key from the route parameter
// and Get (the page data, shared by every thread); then the whole hit of
// ServeCached from the rendered bytes into a response; and, when run from
// cmd/app where the page templates resolve, the data of the main page
// rendered per request, as hits cost before rendered bytes were kept.
// Run by hand: cache_hit_benchmark [SECONDS]
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "internal/dto/view_fields.h"
#include "internal/services/cache/cache.h"
#include "internal/services/config/engine.h"
#include "internal/services/handler/cached_page.h"
#include "lib/http/response.h"
#include "lib/view/engine.h"
#include "tests/internal/services/cache/page.h"
#include "tests/support/env/settings.h"

namespace {
std::atomic<long> allocations{0};
}

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size)) return p;
  throw std::bad_alloc();
}
// The new above takes its memory from malloc, so free is the matching release.
// Inlined into a caller here, GCC 12 sees free applied to what operator new
// returned and calls it a mismatch (-Wmismatched-new-delete, a false alarm).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

// Runs a worker made by `make_worker()` on each of `threads` threads: each
// first calls it once for each of `spread` requests (what a thread meets
// before it serves from its own snapshot), then again and again for
// `seconds`, counting the calls that hit and the allocations made meanwhile.
// Threads start far apart in the requests, as requests for different pages.
template <class MakeWorker>
void Run(int threads, double seconds, std::size_t spread, MakeWorker make_worker) {
  std::atomic<bool> stop{false};
  std::atomic<int> warm{0};
  std::atomic<long> hits{0};
  std::atomic<long> misses{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      auto worker = make_worker();
      std::size_t first = t * spread / threads;
      for (std::size_t i = first; i < first + spread; ++i) worker(i);
      warm.fetch_add(1);
      long own_hits = 0;
      long own_misses = 0;
      for (std::size_t i = first; !stop.load(std::memory_order_relaxed); ++i) {
        if (worker(i)) {
          ++own_hits;
        } else {
          ++own_misses;
        }
      }
      hits.fetch_add(own_hits);
      misses.fetch_add(own_misses);
    });
  }
  while (warm.load() < threads) std::this_thread::yield();
  long allocations_before = allocations.load();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  stop.store(true);
  long made = allocations.load() - allocations_before;  // before the threads end and free
  for (auto& w : workers) w.join();
  double ns_per_hit = seconds * 1e9 * threads / static_cast<double>(hits.load());
  std::printf(
      "%2d thread(s): %7.1f ns per hit per thread, %7.2f M hits/s in all, %ld misses, %.3f allocations per hit\n",
      threads, ns_per_hit, hits.load() / seconds / 1e6, misses.load(),
      static_cast<double>(made) / static_cast<double>(hits.load()));
}

// The main page's data as a blog of `count` articles has it.
cache::NewPage MainPage(int count) {
  std::vector<dto::ArticlePreviewDTO> previews;
  for (int i = 0; i < count; ++i) {
    previews.push_back({.ID = i,
                        .URL = "go-concurrency-patterns-" + std::to_string(i),
                        .Title = "Шаблоны конкурентности в Go, часть " + std::to_string(i),
                        .PublishTime = "5 марта 2021",
                        .PreviewText = "Горутины, каналы и select: как из них собирают конвейеры и пулы.",
                        .Image = i % 2 ? "/img/pictures/" + std::to_string(i) + ".svg" : ""});
  }
  cache::NewPage page("all-preview-articles");
  page.Set("headTitle", "Кварцель - статьи про PHP, Go, алгоритмы")
      .Set("headDescription", "список статей")
      .Set("pageTitle", "Список статей")
      .Set("articles", std::move(previews))
      .Set("siteURL", "https://blog.example")
      .Set("canonicalURL", "https://blog.example/");
  return page;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
  unsigned cores = std::thread::hardware_concurrency();
  const std::vector<int> thread_counts = {1, 4, static_cast<int>(cores)};

  auto cache = cache::Init();
  // A blog of a thousand articles with addresses of usual length, each
  // cached by its own key, with a rendering of 8 kB.
  std::vector<std::string> params;
  for (int i = 0; i < 1000; ++i) params.push_back("go-concurrency-patterns-" + std::to_string(i));
  // The pages are built first, so that the counts a hit writes in them do
  // not share cache lines with the maps' memory, whose layout would then
  // decide the figures on several threads.
  std::vector<std::shared_ptr<const dto::PageData>> pages;
  for (const std::string& param : params) pages.push_back(cache_test::Page(param));
  interfaces::Clock clock = interfaces::SystemTime;
  for (std::size_t i = 0; i < params.size(); ++i) {
    http::Response response;
    handler::PageKey key("article", params[i]);
    auto served = handler::ServeCached(
        *cache, clock, response, key,
        [&]() -> errors::Result<cache::NewPage> {
          cache::NewPage page("article" + params[i]);
          page.Set("pageTitle", params[i]);
          return page;
        },
        [&](const dto::PageData&) -> errors::Result<> {
          response.content_type = "text/html; charset=utf-8";
          response.body.assign(8000, 'x');
          return {};
        });
    if (!served) return 1;
  }
  std::vector<std::string> keys;
  for (const std::string& param : params) keys.push_back("article" + param);

  std::printf("the key formed from the parameter, then Get:\n");
  for (int threads : thread_counts) {
    Run(threads, seconds, params.size(), [&] {
      return [&](std::size_t i) {
        handler::PageKey key("article", params[i % params.size()]);
        return cache->Get(key.View()).found;
      };
    });
  }
  std::printf("Get alone:\n");
  for (int threads : thread_counts) {
    Run(threads, seconds, keys.size(),
        [&] { return [&](std::size_t i) { return cache->Get(keys[i % keys.size()]).found; }; });
  }

  std::printf("a hit of ServeCached from the rendered bytes, the key formed and the response reset as per request:\n");
  for (int threads : thread_counts) {
    Run(threads, seconds, params.size(), [&] {
      return [&, response = http::Response{}](std::size_t i) mutable {
        response.Reset();
        handler::PageKey key("article", params[i % params.size()]);
        bool rendered = false;
        auto served = handler::ServeCached(
            *cache, clock, response, key, [&]() -> errors::Result<cache::NewPage> { return cache::NewPage(""); },
            [&](const dto::PageData&) -> errors::Result<> {
              rendered = true;
              return {};
            });
        return served && !rendered && response.Body().size() == 8000;
      };
    });
  }

  const auto env = testenv::Settings().Read();
  auto engine = config::initEngine(*env);
  if (!engine->Load()) {
    std::printf("(the page templates do not load here: run from cmd/app to time a render per request)\n");
    return 0;
  }
  std::shared_ptr<const dto::PageData> main_page = std::move(MainPage(20)).Finish().data;
  std::string sample;
  (void)engine->Render(sample, "index", *main_page, "_layout");
  std::printf("the main page of 20 articles (%zu bytes) rendered from its data per hit, as before:\n", sample.size());
  for (int threads : thread_counts) {
    Run(threads, seconds, 1, [&] {
      return [&, out = std::string()](std::size_t) mutable {
        out.clear();
        return engine->Render(out, "index", *main_page, "_layout").has_value();
      };
    });
  }
}

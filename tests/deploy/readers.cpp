#include "tests/deploy/readers.h"

#include <chrono>
#include <string>

namespace deploytest {
namespace {

// A page of each kind: built pages, a feed, a static file with its version.
constexpr const char* kPaths[] = {"/", "/article/go-concurrency", "/tag/go", "/feed.xml", "/css/site.css?v=7"};
constexpr int kBatch = 20;

}  // namespace

Readers::Readers(const FrontClient& client, int threads, int max_batches) {
  for (int i = 0; i < threads; ++i) threads_.emplace_back([this, &client, max_batches] { Read(client, max_batches); });
}

void Readers::Read(const FrontClient& client, int max_batches) {
  std::vector<std::string> urls;
  for (int i = 0; i < kBatch; ++i) urls.push_back(client.Url(kPaths[i % std::size(kPaths)]));
  for (int batch = 0; batch < max_batches && !stop_; ++batch) {
    std::vector<int> statuses = client.Statuses(urls);
    {
      std::lock_guard lock(mutex_);
      for (int status : statuses) ++statuses_[status];
    }
    total_ += static_cast<int64_t>(statuses.size());
  }
}

void Readers::WaitForMore(int64_t count, int timeout_ms) {
  const int64_t target = total_ + count;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (total_ < target && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void Readers::Stop() {
  stop_ = true;
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}

int64_t Readers::Failed() const {
  std::lock_guard lock(mutex_);
  int64_t failed = 0;
  for (const auto& [status, count] : statuses_) {
    if (status != 200) failed += count;
  }
  return failed;
}

std::map<int, int64_t> Readers::Statuses() const {
  std::lock_guard lock(mutex_);
  return statuses_;
}

}  // namespace deploytest

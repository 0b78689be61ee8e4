#include "internal/services/cache/later_compression.h"

#include <algorithm>
#include <utility>

namespace cache {

LaterCompression::LaterCompression(interfaces::ICache& cache, std::size_t queue_room)
    : cache_(cache), room_(queue_room), thread_([this](std::stop_token stop) { Run(stop); }) {}

LaterCompression::~LaterCompression() {
  thread_.request_stop();
  thread_.join();
}

void LaterCompression::Ask(std::string_view key, std::shared_ptr<const std::string> body,
                           const http::Representations& kept, http::Coding coding) {
  {
    std::lock_guard lock(mutex_);
    if (busy_with_ == body.get() && busy_coding_ == coding) return;
    bool asked = std::any_of(jobs_.begin(), jobs_.end(),
                             [&](const Job& job) { return job.body == body && job.coding == coding; });
    if (asked || jobs_.size() >= room_) return;
    jobs_.push_back({.key = std::string(key), .body = std::move(body), .kept = &kept, .coding = coding});
  }
  wake_.notify_one();
}

void LaterCompression::Drain() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [&] { return jobs_.empty() && busy_with_ == nullptr; });
}

void LaterCompression::Run(std::stop_token stop) {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      busy_with_ = nullptr;
      idle_.notify_all();
      if (!wake_.wait(lock, stop, [&] { return !jobs_.empty(); })) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
      busy_with_ = job.body.get();
      busy_coding_ = job.coding;
    }
    http::Representations made = http::WithCoding(*job.kept, *job.body, job.coding);
    // A form no smaller than the plain bytes is not kept: then the body is
    // not worth compressing, and nobody asks for it again.
    if (!made.Kept(job.coding)) made.compressible = false;
    cache_.ReplaceRepresentations(job.key, job.body.get(),
                                  std::make_unique<const http::Representations>(std::move(made)));
  }
}

}  // namespace cache

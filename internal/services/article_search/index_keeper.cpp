#include "internal/services/article_search/index_keeper.h"

#include <exception>
#include <string>
#include <utility>

namespace article_search {
namespace {

errors::Error Stopped() { return errors::New("search: the index is no longer kept"); }

}  // namespace

IndexKeeper::IndexKeeper(Source source, unsigned search_threads) : source_(std::move(source)) {
  threads_.emplace_back([this] { BuildLoop(); });
  for (unsigned i = 0; i < (search_threads == 0 ? 1 : search_threads); ++i) {
    threads_.emplace_back([this] { SearchLoop(); });
  }
}

IndexKeeper::~IndexKeeper() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  build_wanted_.notify_all();
  search_ready_.notify_all();
  threads_.clear();  // the search threads run what is ready first
  for (Waiting& waiting : waiting_) waiting.job(errors::Fail(Stopped()));
}

void IndexKeeper::Submit(uint64_t generation, Job job) {
  std::unique_lock lock(mutex_);
  if (stopping_) {
    lock.unlock();
    job(errors::Fail(Stopped()));
    return;
  }
  if (held_ && generation <= held_generation_) {
    ready_.push_back({held_, std::move(job)});
    lock.unlock();
    search_ready_.notify_one();
    return;
  }
  waiting_.push_back({generation, std::move(job)});
  lock.unlock();
  build_wanted_.notify_one();
}

IndexKeeper::CorpusResult IndexKeeper::BuildCatching() const {
  try {
    return source_.build();
  } catch (const std::exception& e) {
    return errors::Fail(errors::New(std::string("search: building the index failed: ") + e.what()));
  }
}

void IndexKeeper::BuildLoop() {
  std::unique_lock lock(mutex_);
  while (true) {
    build_wanted_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
    if (stopping_) return;
    // Only searches that read their generation before the change could
    // still use the index held: its memory goes before the new one is built.
    held_.reset();
    lock.unlock();
    // Read before the articles are, the generation belongs to data no older
    // than the change that made it.
    const uint64_t generation = source_.generation();
    CorpusResult built = BuildCatching();
    lock.lock();
    if (built) {
      held_ = *built;
      held_generation_ = generation;
    }
    // Searches for this generation or an older one get the new index, or
    // the error; those for a newer one wait for the next build.
    std::deque<Waiting> newer;
    for (Waiting& waiting : waiting_) {
      if (waiting.generation <= generation) {
        ready_.push_back({built, std::move(waiting.job)});
      } else {
        newer.push_back(std::move(waiting));
      }
    }
    waiting_.swap(newer);
    search_ready_.notify_all();
  }
}

void IndexKeeper::SearchLoop() {
  std::unique_lock lock(mutex_);
  while (true) {
    search_ready_.wait(lock, [&] { return stopping_ || !ready_.empty(); });
    if (ready_.empty()) return;  // stopping, with nothing left to run
    Ready ready = std::move(ready_.front());
    ready_.pop_front();
    lock.unlock();
    ready.job(ready.corpus);
    ready = {};  // the index goes, if it was the last holder, outside the lock
    lock.lock();
  }
}

}  // namespace article_search

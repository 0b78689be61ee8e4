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

std::size_t IndexKeeper::HeldDocuments() const {
  std::lock_guard lock(mutex_);
  return held_ ? held_->Documents() : 0;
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

IndexKeeper::CorpusResult IndexKeeper::Renew(std::shared_ptr<const Corpus> held, uint64_t generation) {
  const bool logged = static_cast<bool>(source_.position);
  if (!held) {
    int64_t position = 0;
    if (logged) {
      auto read = source_.position();
      if (!read) return errors::Fail(read.error());
      position = *read;
    }
    auto documents = source_.read();
    if (!documents) return errors::Fail(documents.error());
    auto built = Corpus::Build(*documents);
    if (built) log_position_ = position;
    return built;
  }
  std::vector<models::SearchDocument> read;
  Corpus::Changes changes;
  int64_t position = log_position_;
  if (logged) {
    auto changed = source_.changed_after(log_position_);
    if (!changed) return errors::Fail(changed.error());
    position = changed->position;
    read = std::move(changed->published);
    changes = held->Compare(read, changed->articles);
  } else {
    auto documents = source_.read();
    if (!documents) return errors::Fail(documents.error());
    read = std::move(*documents);
    changes = held->Compare(read);
  }
  CorpusResult renewed = held;
  if (changes.Empty()) {
    // Nothing the search shows changed.
  } else if (held->Takes(changes)) {
    renewed = held->Update(read, changes);
  } else {
    if (changes.removed.empty()) {
      Serve(held, generation);  // nothing it shows is gone: it serves while the whole build runs
    } else {
      std::lock_guard lock(mutex_);
      held_.reset();  // it serves no one now
    }
    renewed = held->Rebuild(read, changes);
  }
  if (renewed) log_position_ = position;
  return renewed;
}

void IndexKeeper::Serve(const CorpusResult& corpus, uint64_t generation) {
  std::lock_guard lock(mutex_);
  if (corpus) {
    held_ = *corpus;
    held_generation_ = generation;
  }
  // Searches for this generation or an older one get the corpus, or the
  // error; those for a newer one wait for the next round.
  std::deque<Waiting> newer;
  for (Waiting& waiting : waiting_) {
    if (waiting.generation <= generation) {
      ready_.push_back({corpus, std::move(waiting.job)});
    } else {
      newer.push_back(std::move(waiting));
    }
  }
  waiting_.swap(newer);
  search_ready_.notify_all();
}

void IndexKeeper::BuildLoop() {
  while (true) {
    std::shared_ptr<const Corpus> held;
    {
      std::unique_lock lock(mutex_);
      build_wanted_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
      if (stopping_) return;
      held = held_;
    }
    // Read before the articles are, the generation belongs to data no older
    // than the change that made it.
    const uint64_t generation = source_.generation();
    CorpusResult renewed = errors::Fail(errors::New("search: the index was not made"));
    try {
      renewed = Renew(std::move(held), generation);
    } catch (const std::exception& e) {
      renewed = errors::Fail(errors::New(std::string("search: making the index failed: ") + e.what()));
    }
    Serve(renewed, generation);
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

#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "internal/services/article_search/corpus.h"
#include "lib/errors/error.h"

namespace article_search {

// Keeps the index of the published articles and runs every search on it on
// threads of its own, so that a search never takes one of the requests'
// blocking threads, neither while it runs nor while it waits for an index.
// One builder thread makes a new index when a search asks for a newer
// generation than the one held; searches that need it wait in a queue,
// holding no thread, and go on when it is in.
class IndexKeeper {
 public:
  using CorpusResult = errors::Result<std::shared_ptr<const Corpus>>;
  // The index as new as `generation` or newer, or why there is none; called
  // on a search thread.
  using Job = std::function<void(const CorpusResult&)>;

  struct Source {
    // How many times the published articles have changed so far.
    std::function<uint64_t()> generation;
    // A new index of the published articles as they are now.
    std::function<CorpusResult()> build;
  };

  IndexKeeper(Source source, unsigned search_threads);
  ~IndexKeeper();
  IndexKeeper(const IndexKeeper&) = delete;
  IndexKeeper& operator=(const IndexKeeper&) = delete;

  // Runs `job` on a search thread once an index as new as `generation` is
  // held, or once building one failed (with the error). Jobs still queued
  // when the keeper ends get an error.
  void Submit(uint64_t generation, Job job);

 private:
  struct Waiting {
    uint64_t generation;
    Job job;
  };
  struct Ready {
    CorpusResult corpus;
    Job job;
  };

  CorpusResult BuildCatching() const;
  void BuildLoop();
  void SearchLoop();

  Source source_;
  std::mutex mutex_;
  std::condition_variable build_wanted_;
  std::condition_variable search_ready_;
  bool stopping_ = false;
  std::shared_ptr<const Corpus> held_;
  uint64_t held_generation_ = 0;
  std::deque<Waiting> waiting_;  // for a newer index than the one held
  std::deque<Ready> ready_;
  std::vector<std::jthread> threads_;  // the builder, then the search threads; last, so they end first
};

}  // namespace article_search

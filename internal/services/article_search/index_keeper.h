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

#include "internal/interfaces/search_document_repository.h"
#include "internal/services/article_search/corpus.h"
#include "lib/errors/error.h"

namespace article_search {

// Keeps the index of the published articles and runs every search on it on
// threads of its own, so that a search never takes one of the requests'
// blocking threads, neither while it runs nor while it waits for an index.
// When a search asks for a newer generation than the one held, one builder
// thread reads what changed (the articles the change log names, or every
// article where there is no log) and updates the index with the articles
// that changed (Corpus::Update); searches that need it wait in a queue,
// holding no thread, and go on when it is in. When too many changed for an update,
// a whole build follows; while it runs, searches keep the index held unless
// an article it shows is no longer published.
class IndexKeeper {
 public:
  using CorpusResult = errors::Result<std::shared_ptr<const Corpus>>;
  // The index as new as `generation` or newer, or why there is none; called
  // on a search thread.
  using Job = std::function<void(const CorpusResult&)>;

  struct Source {
    // How many times the published articles have changed so far.
    std::function<uint64_t()> generation;
    // The published articles as they are now.
    std::function<errors::Result<std::vector<models::SearchDocument>>()> read;
    // With a change log, its last position, and what changed after one;
    // without, null: every change then reads all articles again.
    std::function<errors::Result<int64_t>()> position;
    std::function<errors::Result<interfaces::SearchChanges>(int64_t position)> changed_after;
  };

  IndexKeeper(Source source, unsigned search_threads);
  ~IndexKeeper();
  IndexKeeper(const IndexKeeper&) = delete;
  IndexKeeper& operator=(const IndexKeeper&) = delete;

  // Runs `job` on a search thread once an index as new as `generation` is
  // held, or once building one failed (with the error). Jobs still queued
  // when the keeper ends get an error.
  void Submit(uint64_t generation, Job job);

  // The articles in the index held now; 0 before the first is built.
  std::size_t HeldDocuments() const;

 private:
  struct Waiting {
    uint64_t generation;
    Job job;
  };
  struct Ready {
    CorpusResult corpus;
    Job job;
  };

  // The corpus of the articles as they are now, from the one held (null
  // before the first); may hand the held one on to the searches waiting for
  // `generation` before a whole build.
  CorpusResult Renew(std::shared_ptr<const Corpus> held, uint64_t generation);
  // Hands `corpus` to the searches waiting for `generation` or an older one.
  void Serve(const CorpusResult& corpus, uint64_t generation);
  void BuildLoop();
  void SearchLoop();

  Source source_;
  mutable std::mutex mutex_;
  std::condition_variable build_wanted_;
  std::condition_variable search_ready_;
  bool stopping_ = false;
  std::shared_ptr<const Corpus> held_;
  uint64_t held_generation_ = 0;
  std::deque<Waiting> waiting_;  // for a newer index than the one held
  int64_t log_position_ = 0;     // of the change log, as far as the held corpus has it; the builder's
  std::deque<Ready> ready_;
  std::vector<std::jthread> threads_;  // the builder, then the search threads; last, so they end first
};

}  // namespace article_search

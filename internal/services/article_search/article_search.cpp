#include "internal/services/article_search/article_search.h"

#include <cstdint>
#include <mutex>

#include "internal/services/article_search/corpus.h"

namespace article_search {
namespace {

// No page is stored under this key: a lookup of it only tells how many
// times the cache has been emptied.
constexpr std::string_view kGenerationProbe = "search-index-generation";

class articleSearch final : public interfaces::ISearch {
 public:
  articleSearch(const interfaces::ISearchDocumentRepository& documents, const interfaces::ICache& cache)
      : documents_(documents), cache_(cache) {}

  errors::Result<interfaces::SearchOutcome> Find(const context::Context& ctx, std::string_view query,
                                                 std::size_t page) const override {
    auto corpus = Current(ctx);
    if (!corpus) return errors::Fail(corpus.error());
    return (*corpus)->Find(query, page);
  }

  std::size_t IndexedDocuments() const override {
    std::lock_guard lock(mutex_);
    return held_ ? held_->Documents() : 0;
  }

 private:
  // The index as new as the last emptying of the cache, built now when the
  // one held is older. Read before the articles are, the generation belongs
  // to data no older than the change that emptied the cache; an index built
  // for a newer generation by another search serves this one too.
  errors::Result<std::shared_ptr<const Corpus>> Current(const context::Context& ctx) const {
    const uint64_t generation = cache_.Get(kGenerationProbe).generation;
    std::lock_guard lock(mutex_);
    if (held_ && held_generation_ >= generation) return held_;
    held_.reset();  // out of date: its memory goes before the new one is built
    auto documents = documents_.GetPublished(ctx);
    if (!documents) return errors::Fail(documents.error());
    auto corpus = Corpus::Build(*documents);
    if (!corpus) return errors::Fail(corpus.error());
    held_ = *corpus;
    held_generation_ = generation;
    return held_;
  }

  const interfaces::ISearchDocumentRepository& documents_;
  const interfaces::ICache& cache_;
  // One build at a time; searches that find the index out of date wait for
  // it rather than read the articles again.
  mutable std::mutex mutex_;
  mutable std::shared_ptr<const Corpus> held_;
  mutable uint64_t held_generation_ = 0;
};

}  // namespace

std::unique_ptr<interfaces::ISearch> Init(const interfaces::ISearchDocumentRepository& documents,
                                          const interfaces::ICache& cache) {
  return std::make_unique<articleSearch>(documents, cache);
}

}  // namespace article_search

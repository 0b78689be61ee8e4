#include "internal/services/article_search/article_search.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <vector>
#include <utility>

#include "internal/services/article_search/corpus.h"
#include "internal/services/article_search/forgiving_find.h"
#include "internal/services/article_search/index_keeper.h"
#include "internal/services/cache/cache.h"

namespace article_search {
namespace {

// No page is stored under this key: a lookup of it only tells how many
// times the cache has been emptied.
constexpr std::string_view kGenerationProbe = "search-index-generation";

// Searches run at once on the index; more wait in the keeper's queue.
constexpr unsigned kSearchThreads = 2;

// The articles as the keeper reads them, on its builder thread: through the
// change log where the database has one.
IndexKeeper::Source KeeperSource(const interfaces::ISearchDocumentRepository& documents,
                                 std::function<uint64_t()> generation) {
  IndexKeeper::Source source{.generation = std::move(generation),
                             .read = [&documents] { return documents.GetPublished(context::Background()); },
                             .position = nullptr,
                             .changed_after = nullptr};
  if (documents.ChangeLogAvailable()) {
    source.position = [&documents] { return documents.GetChangePosition(context::Background()); };
    source.changed_after = [&documents](int64_t position) {
      return documents.GetChangedAfter(context::Background(), position);
    };
  }
  return source;
}

class articleSearch final : public interfaces::ISearch {
 public:
  articleSearch(const interfaces::ISearchDocumentRepository& documents, const interfaces::ICache& cache,
                std::size_t result_page_bytes)
      : cache_(cache),
        result_pages_(cache::Init(result_page_bytes)),
        keeper_(KeeperSource(documents, [this] { return Generation(); }), kSearchThreads) {}

  errors::Result<interfaces::SearchOutcome> Find(const context::Context& ctx, std::string_view query,
                                                 std::size_t page, search::Matching matching) const override {
    return OnIndex(ctx, [&](const Corpus& corpus) { return FindForgiving(corpus, query, page, matching); });
  }

  errors::Result<std::vector<dto::SuggestionDTO>> Suggest(const context::Context& ctx,
                                                          std::string_view query) const override {
    return OnIndex(ctx, [&](const Corpus& corpus) { return corpus.Suggest(query, interfaces::kSearchSuggestions); });
  }

  std::size_t IndexedDocuments() const override { return keeper_.HeldDocuments(); }

  interfaces::ICache& ResultPages() const override { return *result_pages_; }

  uint64_t Generation() const override { return cache_.Get(kGenerationProbe).generation; }

 private:
  // What `use` makes of the index as new as the articles are now, on a
  // search thread; `ctx` waits for it without holding a thread.
  template <class Use>
  auto OnIndex(const context::Context& ctx, Use use) const -> errors::Result<decltype(use(std::declval<const Corpus&>()))> {
    using Made = decltype(use(std::declval<const Corpus&>()));
    const uint64_t generation = Generation();
    std::optional<errors::Result<Made>> outcome;
    std::exception_ptr failure;
    ctx.Await([&](context::Wake wake) {
      keeper_.Submit(generation, [&, wake](const IndexKeeper::CorpusResult& corpus) {
        try {
          if (corpus) {
            outcome.emplace(use(**corpus));
          } else {
            outcome.emplace(errors::Fail(corpus.error()));
          }
        } catch (...) {
          failure = std::current_exception();
        }
        wake();
      });
    });
    if (failure) std::rethrow_exception(failure);
    return std::move(*outcome);
  }

  const interfaces::ICache& cache_;
  std::unique_ptr<interfaces::ICache> result_pages_;
  mutable IndexKeeper keeper_;  // last: its threads end before what they use
};

}  // namespace

std::unique_ptr<interfaces::ISearch> Init(const interfaces::ISearchDocumentRepository& documents,
                                          const interfaces::ICache& cache, std::size_t result_page_bytes) {
  return std::make_unique<articleSearch>(documents, cache, result_page_bytes);
}

}  // namespace article_search

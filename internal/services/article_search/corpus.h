#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "internal/dto/search.h"
#include "internal/interfaces/search.h"
#include "internal/models/search_document.h"
#include "lib/errors/error.h"
#include "lib/search/search.h"

namespace article_search {

// The index of a set of published articles with what their results show:
// immutable once made, searched by any number of threads at once. A corpus
// made by Update from an older one shares its index of all articles and
// adds a small one of the articles that changed since, searched beside it.
class Corpus {
 public:
  // What changed between a corpus and the articles as they are now.
  struct Changes {
    std::vector<int64_t> changed;  // new, or with anything shown or indexed changed
    std::vector<int64_t> removed;  // no longer published
    bool Empty() const { return changed.empty() && removed.empty(); }
  };

  static errors::Result<std::shared_ptr<const Corpus>> Build(const std::vector<models::SearchDocument>& documents);

  // What changed, from every published article.
  Changes Compare(const std::vector<models::SearchDocument>& published) const;
  // What changed, from the articles `touched` by changes and the published
  // ones among them (and others, such as the articles of a renamed tag):
  // a touched article not read is no longer published.
  Changes Compare(const std::vector<models::SearchDocument>& read, const std::vector<int64_t>& touched) const;

  // Whether Update can take `changes` without making the index of changed
  // articles too large a share of the whole: past it, Rebuild is due.
  bool Takes(const Changes& changes) const;

  // The corpus with `changes` (which Compare gave for `read`) made from this
  // one: only the changed articles are indexed again, apart.
  errors::Result<std::shared_ptr<const Corpus>> Update(const std::vector<models::SearchDocument>& read,
                                                       const Changes& changes) const;
  // The same as one index of all articles, from the texts this one holds.
  errors::Result<std::shared_ptr<const Corpus>> Rebuild(const std::vector<models::SearchDocument>& read,
                                                        const Changes& changes) const;

  // The results of `query` (with kForgiving, a misspelt word's corrected
  // form in shown_query); see FindForgiving for the keyboard layout.
  interfaces::SearchOutcome Find(std::string_view query, std::size_t page,
                                 search::Matching matching = search::Matching::kForgiving) const;
  // The titles and addresses of the first `limit` articles `query` finds.
  std::vector<dto::SuggestionDTO> Suggest(std::string_view query, std::size_t limit) const;
  std::size_t Documents() const { return entries_.size(); }

  // Bytes the indexes hold.
  std::size_t IndexBytes() const;

 private:
  // A result as shown, snippet aside, the texts it is indexed by, and a
  // hash of all it was made from, to tell whether it changed.
  struct Entry {
    dto::SearchResultDTO shown;
    std::string text;  // the plain text snippets are cut from
    std::string preview;
    std::string tag_names;
    uint64_t fingerprint = 0;
  };
  using Entries = std::unordered_map<int64_t, std::shared_ptr<const Entry>>;

  explicit Corpus(search::Index all) : all_(std::move(all)) {}
  static errors::Result<std::shared_ptr<const Entry>> MakeEntry(const models::SearchDocument& document);
  errors::Result<Entries> Applied(const std::vector<models::SearchDocument>& read, const Changes& changes) const;
  // A corpus with one index of `entries`, indexed in the order of `ids`.
  static errors::Result<std::shared_ptr<const Corpus>> BuildFrom(Entries entries, std::vector<int64_t> ids);
  static search::Document Indexed(int64_t id, const Entry& entry);
  // The first `limit` articles a forgiving search of `query` ranks, of both indexes.
  std::vector<search::Hit> Ranked(std::string_view query, std::size_t limit) const;

  search::Index all_;  // of the articles as Build found them
  std::shared_ptr<const std::vector<int64_t>> all_ids_;  // ascending
  std::optional<search::Index> changed_;  // of the articles changed since, beside all_
  std::vector<int64_t> changed_ids_;      // ascending
  std::vector<int64_t> hidden_;           // in all_, changed or gone since: ascending
  Entries entries_;                       // of the articles published now
};

}  // namespace article_search

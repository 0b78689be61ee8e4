#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "internal/dto/search.h"
#include "internal/interfaces/search.h"
#include "internal/models/search_document.h"
#include "lib/errors/error.h"
#include "lib/search/search.h"

namespace article_search {

// The index of a set of published articles with what their results show:
// immutable once built, searched by any number of threads at once.
class Corpus {
 public:
  static errors::Result<std::shared_ptr<const Corpus>> Build(const std::vector<models::SearchDocument>& documents);

  interfaces::SearchOutcome Find(std::string_view query, std::size_t page) const;
  std::size_t Documents() const { return entries_.size(); }

 private:
  // A result as shown, snippet aside, and the plain text the snippet is cut from.
  struct Entry {
    dto::SearchResultDTO shown;
    std::string text;
  };

  Corpus(search::Index index, std::unordered_map<int64_t, Entry> entries)
      : index_(std::move(index)), entries_(std::move(entries)) {}

  search::Index index_;
  std::unordered_map<int64_t, Entry> entries_;
};

}  // namespace article_search

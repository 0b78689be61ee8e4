#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "internal/dto/tag.h"

namespace dto {

// One article found by a search, as its result shows it.
struct SearchResultDTO {
  std::string URL;
  std::string Title;
  std::string PublishTime;  // Russian date text, as the cards show it
  std::string PublishDate;  // "2021-03-05", for <time datetime>
  std::vector<TagDTO> Tags;
  std::string TitleHTML;    // trusted HTML: the title with its matched words <mark>ed
  std::string Snippet;      // trusted HTML: escaped text with <mark>ed words

  friend bool operator==(const SearchResultDTO&, const SearchResultDTO&) = default;
};

// An article offered while a query is typed.
struct SuggestionDTO {
  std::string URL;  // as in /article/URL
  std::string Title;

  friend bool operator==(const SuggestionDTO&, const SuggestionDTO&) = default;
};

// A link to one page of the results.
struct ResultPageLinkDTO {
  int64_t Number = 0;
  bool Current = false;

  friend bool operator==(const ResultPageLinkDTO&, const ResultPageLinkDTO&) = default;
};

}  // namespace dto

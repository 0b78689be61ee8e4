#include "internal/services/article_search/shown_match.h"

#include <utility>

namespace article_search {
namespace {

// Characters of a snippet, about two lines of a result.
constexpr std::size_t kSnippetChars = 200;

bool Blank(std::string_view text) { return text.find_first_not_of(" \t\n\r\f\v") == std::string_view::npos; }

}  // namespace

ShownMatch ShowMatch(const search::Index& index, const search::Page& page, std::string_view title,
                     std::string_view preview, std::string_view text) {
  ShownMatch shown;
  // Room for every character: a title is never cut.
  shown.title = index.Snippet(page, title, title.size() + 1);
  search::Index::MarkedSnippet from_text = index.SnippetWithTerms(page, text, kSnippetChars);
  search::Index::MarkedSnippet from_preview = index.SnippetWithTerms(page, preview, kSnippetChars);
  if (from_preview.terms > from_text.terms || (from_text.terms == 0 && !Blank(preview))) {
    shown.snippet = std::move(from_preview.html);
  } else {
    shown.snippet = std::move(from_text.html);
  }
  return shown;
}

}  // namespace article_search

/*
 * Cuts a comma-separated text into trimmed names, dropping a repeat when its case-folded form was
 * already seen.
 */
#include "internal/services/article_edit/new_tags.h"

#include <unicode/unistr.h>

#include <unordered_set>

#include "lib/strings/trim.h"

namespace article_edit {

std::vector<std::string> SplitNewTags(std::string_view text) {
  std::vector<std::string> names;
  std::unordered_set<std::string> seen;
  // The piece after the last comma is taken before the loop ends: "Go, GO,,C" gives "Go" and "C".
  while (true) {
    const size_t comma = text.find(',');
    std::string_view name = strings::TrimSpace(text.substr(0, comma));
    if (!name.empty() && seen.insert(FoldedName(name)).second) names.emplace_back(name);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return names;
}

// The result is a key for comparison, not for display.
std::string FoldedName(std::string_view name) {
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), name.size()));
  text.foldCase();
  std::string folded;
  text.toUTF8String(folded);
  return folded;
}

}  // namespace article_edit

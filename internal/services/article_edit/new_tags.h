#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace article_edit {

// The tag names typed into the form's new-tags field: separated by commas,
// blanks around each dropped, empty ones skipped, a name repeated in any
// letter case taken once (its first spelling).
std::vector<std::string> SplitNewTags(std::string_view text);

// A name with its letter case folded (Cyrillic too), so that "Go", "GO" and
// "go" are one tag, and "Горутины" is "горутины".
std::string FoldedName(std::string_view name);

}  // namespace article_edit

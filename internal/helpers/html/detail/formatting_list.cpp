#include "internal/helpers/html/detail/tree_walk.h"

#include <algorithm>

// The list of active formatting elements: reopening them, and the adoption
// agency that ends them.
namespace helpers::html::detail {

void TreeWalk::Reconstruct() {
  if (formatting_.empty() || formatting_.back() == kMarker || StackIndexOf(formatting_.back()) != kNone) return;
  std::size_t first = formatting_.size() - 1;
  while (first > 0 && formatting_[first - 1] != kMarker && StackIndexOf(formatting_[first - 1]) == kNone) --first;
  for (std::size_t i = first; i < formatting_.size(); ++i) stack_.push_back(formatting_[i]);
}

void TreeWalk::ClearFormattingToMarker() {
  while (!formatting_.empty()) {
    const std::size_t entry = formatting_.back();
    formatting_.pop_back();
    if (entry == kMarker) return;
  }
}

std::size_t TreeWalk::FormattingAfterMarker(std::string_view name) const {
  for (std::size_t i = formatting_.size(); i-- > 0;) {
    if (formatting_[i] == kMarker) return kNone;
    if (elements_[formatting_[i]].name == name) return i;
  }
  return kNone;
}

bool TreeWalk::Adoption(std::string_view name, bool own_end) {
  if (TopIs(name) && std::find(formatting_.begin(), formatting_.end(), stack_.back()) == formatting_.end()) {
    PopTo(stack_.size() - 1, own_end);
    return true;
  }
  for (int round = 0; round < 8; ++round) {
    const std::size_t entry = FormattingAfterMarker(name);
    if (entry == kNone) return round == 0 ? AnyOtherEndTag(name) : true;
    const std::size_t element = formatting_[entry];
    const std::size_t at = StackIndexOf(element);
    if (at == kNone) {
      formatting_.erase(formatting_.begin() + static_cast<std::ptrdiff_t>(entry));
      if (own_end) elements_[element].own_end = true;
      return true;
    }
    if (!ElementInScope(element)) return round != 0;
    std::size_t block = kNone;
    for (std::size_t i = at + 1; i < stack_.size(); ++i) {
      if (IsSpecial(At(i).name, At(i).space)) {
        block = i;
        break;
      }
    }
    if (block == kNone) {
      PopTo(at, own_end);
      formatting_.erase(formatting_.begin() + static_cast<std::ptrdiff_t>(entry));
      return true;
    }
    // Between the element and the block only formatting elements stay;
    // the element itself moves inside the block and is looked at again.
    std::vector<std::size_t> rebuilt(stack_.begin(), stack_.begin() + static_cast<std::ptrdiff_t>(at));
    for (std::size_t i = at + 1; i < block; ++i) {
      if (std::find(formatting_.begin(), formatting_.end(), stack_[i]) != formatting_.end()) {
        rebuilt.push_back(stack_[i]);
      }
    }
    rebuilt.push_back(stack_[block]);
    rebuilt.push_back(element);
    rebuilt.insert(rebuilt.end(), stack_.begin() + static_cast<std::ptrdiff_t>(block) + 1, stack_.end());
    stack_ = std::move(rebuilt);
  }
  return true;
}

}  // namespace helpers::html::detail

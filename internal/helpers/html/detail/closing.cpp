#include "internal/helpers/html/detail/tree_walk.h"

#include <algorithm>

// Closing what a text leaves open, and what is left for the page to end.
namespace helpers::html::detail {

std::string TreeWalk::CloseAll(bool& stuck) {
  std::string closing;
  for (bool closed = true; closed;) {
    closed = false;
    for (const std::string& name : EndTagsToTry()) {
      TreeWalk trial = *this;
      trial.EndTag(name);
      if (trial.State() == State()) continue;
      *this = std::move(trial);
      closing += "</" + name + ">";
      closed = true;
      break;
    }
  }
  stuck = !KeepsToItself();
  return closing;
}

std::vector<std::string> TreeWalk::EndTagsToTry() const {
  // The text ended inside a raw text element: only its end tag ends it.
  if (!stack_.empty() && !Top().foreign() && HoldsRawText(Top().name)) return {Top().name};
  std::vector<std::string> names;
  if (OnStack("template")) names.emplace_back("template");
  const std::size_t needing = TopmostNeedingEnd();
  bool above = needing != kNone;
  for (std::size_t i = stack_.size(); i-- > 0;) {
    const std::size_t e = stack_[i];
    if (e == needing) above = false;
    const bool own_end_works = !elements_[e].implied && (elements_[e].name != "form" || e == form_);
    if (!EndsByItself(e) || (above && own_end_works)) names.push_back(elements_[e].name);
  }
  for (std::size_t i = formatting_.size(); i-- > 0 && formatting_[i] != kMarker;) {
    if (StackIndexOf(formatting_[i]) == kNone) names.push_back(elements_[formatting_[i]].name);
  }
  if (form_ != kNone) names.emplace_back("form");
  return names;
}

bool TreeWalk::KeepsToItself() const {
  if (form_ != kNone) return false;
  if (!formatting_.empty() && formatting_.back() != kMarker) return false;
  return std::all_of(stack_.begin(), stack_.end(), [this](std::size_t e) {
    const Element& open = elements_[e];
    if (open.foreign() || IsScopeBoundary(open.name, open.space)) return false;
    return EndsByItself(e) || (!IsSpecial(open.name, open.space) && !IsFormatting(open.name));
  });
}

bool TreeWalk::EndsByItself(std::size_t element) const {
  const Element& e = elements_[element];
  if (e.foreign()) return false;
  return HasOptionalEnd(e.name) || (e.name == "form" && element != form_ && !OnStack("template"));
}

std::size_t TreeWalk::TopmostNeedingEnd() const {
  for (std::size_t i = stack_.size(); i-- > 0;) {
    if (!EndsByItself(stack_[i])) return stack_[i];
  }
  return kNone;
}

void TreeWalk::AddNotClosed(std::vector<Fault>& faults) const {
  for (const Element& e : elements_) {
    if (e.own_end || (!e.foreign() && HasOptionalEnd(e.name))) continue;
    faults.push_back({FaultKind::kNotClosed, e.name, e.offset});
  }
}

}  // namespace helpers::html::detail

#include "internal/helpers/html/detail/tree_walk.h"

#include <algorithm>

// Dispatching tags to the rules of where the tree builder stands, and the
// open elements with their scopes.
namespace helpers::html::detail {

bool TreeWalk::InForeignContent() const {
  return !stack_.empty() && Top().foreign() && !IsIntegrationPoint(Top().name, Top().space);
}

bool TreeWalk::StartTag(const Markup& tag) {
  if (InForeignContent()) {
    const bool leaves = LeavesForeignContent(tag.name) ||
                        (tag.name == "font" && (tag.Find("color") || tag.Find("face") || tag.Find("size")));
    if (!leaves) {
      OpenForeign(tag);
      return false;
    }
    while (InForeignContent()) stack_.pop_back();
  }
  return StartTagIn(CurrentMode(), tag);
}

void TreeWalk::Text(bool blank) {
  if (InForeignContent()) return;
  const Mode mode = CurrentMode();
  if (mode == Mode::kColumnGroup) {
    if (blank || !TopIs("colgroup")) return;
    stack_.pop_back();
    Text(blank);
    return;
  }
  if (blank && (mode == Mode::kTable || mode == Mode::kTableBody || mode == Mode::kRow)) return;
  Reconstruct();
}

bool TreeWalk::EndTag(std::string_view name) {
  // The end of a raw text element's text: whatever the mode, it ends it.
  if (!stack_.empty() && !Top().foreign() && Top().name == name && HoldsRawText(name)) {
    PopTo(stack_.size() - 1, true);
    return true;
  }
  if (!stack_.empty() && Top().foreign()) {
    if (name == "br" || name == "p") {
      while (InForeignContent()) stack_.pop_back();
    } else {
      return ForeignEndTag(name);
    }
  }
  return EndTagIn(CurrentMode(), name);
}

bool TreeWalk::StartTagIn(Mode mode, const Markup& tag) {
  const std::string_view name = tag.name;
  if (mode == Mode::kTemplate) {
    if (OneOf(name, {"base", "basefont", "bgsound", "link", "meta", "noframes", "script", "style", "template",
                     "title"})) {
      return BodyStartTag(Mode::kBody, tag);
    }
    // The first other start tag in a template decides how all of it is read.
    Mode contents = Mode::kBody;
    if (OneOf(name, {"caption", "colgroup", "tbody", "tfoot", "thead"})) contents = Mode::kTable;
    if (name == "col") contents = Mode::kColumnGroup;
    if (name == "tr") contents = Mode::kTableBody;
    if (name == "td" || name == "th") contents = Mode::kRow;
    for (std::size_t i = stack_.size(); i-- > 0;) {
      if (!At(i).foreign() && At(i).name == "template") {
        elements_[stack_[i]].contents = contents;
        break;
      }
    }
    return StartTagIn(contents, tag);
  }
  if (IsTableMode(mode) && (IsTablePart(name) || name == "table")) {
    TableStartTag(mode, tag);
    return false;
  }
  if (mode == Mode::kColumnGroup && name != "template") {
    if (!TopIs("colgroup")) return false;  // a template of columns holds nothing else
    stack_.pop_back();                     // the <colgroup> ends where something else starts
    return StartTagIn(CurrentMode(), tag);
  }
  return BodyStartTag(mode, tag);
}

bool TreeWalk::EndTagIn(Mode mode, std::string_view name) {
  if (name == "template") return BodyEndTag(name);
  switch (mode) {
    case Mode::kTable:
    case Mode::kTableBody:
    case Mode::kRow:
    case Mode::kCell:
    case Mode::kCaption:
    case Mode::kColumnGroup:
      return TableEndTag(mode, name);
    case Mode::kTemplate:
      return false;  // in a template, before its first start tag
    case Mode::kBody:
      break;
  }
  return BodyEndTag(name);
}

bool TreeWalk::ForeignEndTag(std::string_view name) {
  for (std::size_t i = stack_.size(); i-- > 0;) {
    if (At(i).name == name) {
      PopTo(i, true);
      return true;
    }
    if (i == 0 || !At(i - 1).foreign()) return EndTagIn(CurrentMode(), name);
  }
  return false;
}

Mode TreeWalk::CurrentMode() const {
  for (std::size_t i = stack_.size(); i-- > 0;) {
    const Element& e = At(i);
    if (e.foreign()) continue;
    if (e.name == "td" || e.name == "th") return Mode::kCell;
    if (e.name == "tr") return Mode::kRow;
    if (IsTableSection(e.name)) return Mode::kTableBody;
    if (e.name == "caption") return Mode::kCaption;
    if (e.name == "colgroup") return Mode::kColumnGroup;
    if (e.name == "table") return Mode::kTable;
    if (e.name == "template") return e.contents;
  }
  return Mode::kBody;
}

std::size_t TreeWalk::Record(const Markup& tag, std::string_view name, Space space) {
  elements_.push_back({std::string(name), tag.begin, space});
  return elements_.size() - 1;
}

std::size_t TreeWalk::Push(const Markup& tag, std::string_view name, Space space) {
  stack_.push_back(Record(tag, name, space));
  return stack_.back();
}

void TreeWalk::OpenForeign(const Markup& tag) {
  if (tag.self_closing) return;
  Space space = tag.name == "math" ? Space::kMathMl : Space::kSvg;
  if (!stack_.empty() && Top().foreign() && !IsIntegrationPoint(Top().name, Top().space)) space = Top().space;
  Push(tag, tag.name, space);
}

bool TreeWalk::IsBoundary(const Element& e, Scope scope) const {
  switch (scope) {
    case Scope::kDefault:
      return IsScopeBoundary(e.name, e.space);
    case Scope::kListItem:
      return IsScopeBoundary(e.name, e.space) || (!e.foreign() && (e.name == "ol" || e.name == "ul"));
    case Scope::kButton:
      return IsScopeBoundary(e.name, e.space) || (!e.foreign() && e.name == "button");
    case Scope::kTable:
      return !e.foreign() && (e.name == "html" || e.name == "table" || e.name == "template");
  }
  return false;
}

std::size_t TreeWalk::InScope(std::string_view name, Scope scope) const {
  for (std::size_t i = stack_.size(); i-- > 0;) {
    if (!At(i).foreign() && At(i).name == name) return i;
    if (IsBoundary(At(i), scope)) return kNone;
  }
  return kNone;
}

std::size_t TreeWalk::HeadingInScope() const {
  for (std::size_t i = stack_.size(); i-- > 0;) {
    if (!At(i).foreign() && IsHeading(At(i).name)) return i;
    if (IsBoundary(At(i), Scope::kDefault)) return kNone;
  }
  return kNone;
}

bool TreeWalk::ElementInScope(std::size_t element) const {
  for (std::size_t i = stack_.size(); i-- > 0;) {
    if (stack_[i] == element) return true;
    if (IsBoundary(At(i), Scope::kDefault)) return false;
  }
  return false;
}

std::size_t TreeWalk::StackIndexOf(std::size_t element) const {
  for (std::size_t i = stack_.size(); i-- > 0;) {
    if (stack_[i] == element) return i;
  }
  return kNone;
}

bool TreeWalk::OnStack(std::string_view name) const {
  return std::any_of(stack_.begin(), stack_.end(),
                     [&](std::size_t e) { return !elements_[e].foreign() && elements_[e].name == name; });
}

void TreeWalk::PopTo(std::size_t stack_index, bool own_end) {
  if (own_end) elements_[stack_[stack_index]].own_end = true;
  stack_.resize(stack_index);
}

bool TreeWalk::PopToIfInScope(std::string_view name, Scope scope) {
  const std::size_t at = InScope(name, scope);
  if (at == kNone) return false;
  GenerateImpliedEndTags(name);
  PopTo(at, true);
  return true;
}

void TreeWalk::GenerateImpliedEndTags(std::string_view except) {
  while (!stack_.empty() && !Top().foreign() && Top().name != except &&
         OneOf(Top().name, {"dd", "dt", "li", "optgroup", "option", "p", "rb", "rp", "rt", "rtc"})) {
    stack_.pop_back();
  }
}

void TreeWalk::ClosePInButtonScope() {
  const std::size_t p = InScope("p", Scope::kButton);
  if (p == kNone) return;
  GenerateImpliedEndTags("p");
  PopTo(p, false);
}

}  // namespace helpers::html::detail

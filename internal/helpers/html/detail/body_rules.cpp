#include "internal/helpers/html/detail/tree_walk.h"

#include <algorithm>

// The rules of a page's body for start and end tags.
namespace helpers::html::detail {

bool TreeWalk::ReopensFormatting(std::string_view name) {
  if (IsFormatting(name)) return true;
  if (ClosesParagraph(name) || IsHeading(name) || IsTablePart(name) || IsIgnoredInBody(name)) return false;
  return !OneOf(name, {"form", "textarea", "iframe", "noembed", "noscript", "noframes", "plaintext", "template",
                       "script", "style", "title", "base", "basefont", "bgsound", "link", "meta", "param", "source",
                       "track", "rb", "rtc", "rp", "rt", "table"}) ||
         name == "xmp";
}

bool TreeWalk::BodyStartTag(Mode mode, const Markup& tag) {
  const std::string_view name = tag.name;
  if (IsIgnoredInBody(name)) return false;
  if (IsTablePart(name)) return false;
  if (name == "li" || name == "dd" || name == "dt") {
    for (std::size_t i = stack_.size(); i-- > 0;) {
      const Element& e = At(i);
      const bool same = !e.foreign() && (name == "li" ? e.name == "li" : (e.name == "dd" || e.name == "dt"));
      if (same) {
        GenerateImpliedEndTags(e.name);
        PopTo(i, false);
        break;
      }
      if (IsSpecial(e.name, e.space) && !OneOf(e.name, {"address", "div", "p"})) break;
    }
  }
  if (name == "form" && form_ != kNone && !OnStack("template")) return false;
  // A <select> holds what the body can; a second one, or an <input>,
  // ends it.
  if (name == "select" && InScope("select") != kNone) {
    PopTo(InScope("select"), false);
    return false;
  }
  if (name == "input" && InScope("select") != kNone) PopTo(InScope("select"), false);
  if (name == "form" && (mode == Mode::kTable || mode == Mode::kTableBody || mode == Mode::kRow)) {
    // Between a table's rows a form holds nothing: closed as it opens,
    // it still sets the pointer.
    if (!OnStack("template")) form_ = Record(tag, name);
    return false;
  }
  if (ClosesParagraph(name)) ClosePInButtonScope();
  if (name == "hr" && InScope("select") != kNone) GenerateImpliedEndTags();
  if (IsHeading(name) && !stack_.empty() && !Top().foreign() && IsHeading(Top().name)) stack_.pop_back();
  if (name == "button" && InScope("button") != kNone) {
    GenerateImpliedEndTags();
    PopTo(InScope("button"), false);
  }
  if (name == "a" && FormattingAfterMarker("a") != kNone) {
    const std::size_t old = formatting_[FormattingAfterMarker("a")];
    Adoption("a", false);
    if (const auto it = std::find(formatting_.begin(), formatting_.end(), old); it != formatting_.end()) {
      formatting_.erase(it);
    }
    if (const std::size_t at = StackIndexOf(old); at != kNone) {
      stack_.erase(stack_.begin() + static_cast<std::ptrdiff_t>(at));
    }
  }
  if (name == "nobr") {
    Reconstruct();
    if (InScope("nobr") != kNone) Adoption("nobr", false);
  }
  if (name == "option" || name == "optgroup") {
    if (InScope("select") != kNone) {
      GenerateImpliedEndTags(name == "option" ? "optgroup" : "");
    } else if (TopIs("option")) {
      stack_.pop_back();
    }
  }
  if (name == "rb" || name == "rtc") {
    if (InScope("ruby") != kNone) GenerateImpliedEndTags();
  }
  if (name == "rp" || name == "rt") {
    if (InScope("ruby") != kNone) GenerateImpliedEndTags("rtc");
  }
  if (ReopensFormatting(name)) Reconstruct();
  if (name == "svg" || name == "math") {
    OpenForeign(tag);
    return false;
  }
  if (IsVoid(name)) return false;
  const std::size_t element = Push(tag, name);
  if (IsFormatting(name)) formatting_.push_back(element);
  if (PushesMarker(name)) formatting_.push_back(kMarker);
  if (name == "form" && !OnStack("template")) form_ = element;
  return HoldsRawText(name);
}

bool TreeWalk::BodyEndTag(std::string_view name) {
  if (name == "br") {  // read as <br>
    Reconstruct();
    return true;
  }
  if (name == "template") {
    std::size_t at = kNone;
    for (std::size_t i = stack_.size(); i-- > 0 && at == kNone;) {
      if (!At(i).foreign() && At(i).name == "template") at = i;
    }
    if (at == kNone) return false;
    PopTo(at, true);
    ClearFormattingToMarker();
    return true;
  }
  if (name == "form" && OnStack("template")) return PopToIfInScope("form", Scope::kDefault);
  if (name == "form") {
    const std::size_t form = form_;
    form_ = kNone;
    if (form == kNone) return false;
    elements_[form].own_end = true;
    if (ElementInScope(form)) {
      GenerateImpliedEndTags();
      stack_.erase(stack_.begin() + static_cast<std::ptrdiff_t>(StackIndexOf(form)));
    }
    return true;
  }
  if (name == "p") return PopToIfInScope("p", Scope::kButton);
  if (name == "li") return PopToIfInScope("li", Scope::kListItem);
  if (name == "dd" || name == "dt") return PopToIfInScope(name, Scope::kDefault);
  if (IsHeading(name)) {
    const std::size_t at = HeadingInScope();
    if (at == kNone) return false;
    GenerateImpliedEndTags();
    PopTo(at, At(at).name == name);
    return true;
  }
  if (IsFormatting(name)) return Adoption(name, true);
  if (name == "applet" || name == "marquee" || name == "object") {
    if (!PopToIfInScope(name, Scope::kDefault)) return false;
    ClearFormattingToMarker();
    return true;
  }
  if (HasScopedEndTag(name)) return PopToIfInScope(name, Scope::kDefault);
  if (name == "body" || name == "html" || IsTablePart(name) || name == "head" || name == "frame") return false;
  return AnyOtherEndTag(name);
}

bool TreeWalk::AnyOtherEndTag(std::string_view name) {
  for (std::size_t i = stack_.size(); i-- > 0;) {
    if (!At(i).foreign() && At(i).name == name) {
      GenerateImpliedEndTags(name);
      PopTo(i, true);
      return true;
    }
    if (IsSpecial(At(i).name, At(i).space)) return false;
  }
  return false;
}

}  // namespace helpers::html::detail

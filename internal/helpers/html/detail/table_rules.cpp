#include "internal/helpers/html/detail/tree_walk.h"

// The rules inside a table: its rows, cells, caption and columns.
namespace helpers::html::detail {

void TreeWalk::TableStartTag(Mode mode, const Markup& tag) {
  const std::string_view name = tag.name;
  switch (mode) {
    case Mode::kCell:
      if (name == "table") {
        BodyStartTag(mode, tag);
        return;
      }
      if (InScope("td", Scope::kTable) == kNone && InScope("th", Scope::kTable) == kNone) return;
      CloseCell();
      StartTag(tag);
      return;
    case Mode::kCaption:
      if (name == "table") {
        BodyStartTag(mode, tag);
        return;
      }
      if (InScope("caption", Scope::kTable) == kNone) return;
      GenerateImpliedEndTags();
      PopTo(InScope("caption", Scope::kTable), false);
      ClearFormattingToMarker();
      StartTag(tag);
      return;
    case Mode::kRow:
      if (name == "td" || name == "th") {
        ClearStackBackTo({"tr", "template", "html"});
        Push(tag, name);
        formatting_.push_back(kMarker);
        return;
      }
      if (InScope("tr", Scope::kTable) == kNone) return;
      PopTo(InScope("tr", Scope::kTable), false);
      StartTag(tag);
      return;
    case Mode::kTableBody:
      if (name == "tr") {
        ClearStackBackTo({"tbody", "thead", "tfoot", "template", "html"});
        Push(tag, name);
        return;
      }
      if (name == "td" || name == "th") {
        ClearStackBackTo({"tbody", "thead", "tfoot", "template", "html"});
        PushImplied(tag, "tr");
        StartTag(tag);
        return;
      }
      for (std::string_view section : {"tbody", "thead", "tfoot"}) {
        if (const std::size_t at = InScope(section, Scope::kTable); at != kNone) {
          PopTo(at, false);
          StartTag(tag);
          return;
        }
      }
      return;
    default:  // kTable, kColumnGroup
      if (mode == Mode::kColumnGroup) {
        if (name == "col") return;
        if (!TopIs("colgroup")) return;
        stack_.pop_back();
        StartTag(tag);
        return;
      }
      if (name == "table") {
        const std::size_t at = InScope("table", Scope::kTable);
        if (at == kNone) return;
        PopTo(at, false);
        StartTag(tag);
        return;
      }
      ClearStackBackTo({"table", "template", "html"});
      if (name == "caption") {
        Push(tag, name);
        formatting_.push_back(kMarker);
      } else if (name == "colgroup" || IsTableSection(name)) {
        Push(tag, name);
      } else if (name == "col") {
        PushImplied(tag, "colgroup");
      } else {  // td, th, tr
        PushImplied(tag, "tbody");
        StartTag(tag);
      }
      return;
  }
}

bool TreeWalk::TableEndTag(Mode mode, std::string_view name) {
  switch (mode) {
    case Mode::kCell:
      if (name == "td" || name == "th") {
        if (!PopToIfInScope(name, Scope::kTable)) return false;
        ClearFormattingToMarker();
        return true;
      }
      if (OneOf(name, {"body", "caption", "col", "colgroup", "html"})) return false;
      if (name == "table" || IsTableSection(name) || name == "tr") {
        if (InScope(name, Scope::kTable) == kNone) return false;
        CloseCell();
        return EndTag(name);
      }
      return BodyEndTag(name);
    case Mode::kCaption:
      if (name == "caption" || name == "table") {
        if (InScope("caption", Scope::kTable) == kNone) return false;
        GenerateImpliedEndTags();
        PopTo(InScope("caption", Scope::kTable), name == "caption");
        ClearFormattingToMarker();
        return name == "caption" || EndTag(name);
      }
      if (IgnoredInTable(name)) return false;
      return BodyEndTag(name);
    case Mode::kColumnGroup:
      if (name == "colgroup") {
        if (!TopIs("colgroup")) return false;
        PopTo(stack_.size() - 1, true);
        return true;
      }
      if (name == "col") return false;
      if (!TopIs("colgroup")) return false;
      stack_.pop_back();
      return EndTag(name);
    case Mode::kRow:
      if (name == "tr") return PopToIfInScope("tr", Scope::kTable);
      if (name == "table" || IsTableSection(name)) {
        if (InScope(name, Scope::kTable) == kNone || InScope("tr", Scope::kTable) == kNone) return false;
        PopTo(InScope("tr", Scope::kTable), false);
        return EndTag(name);
      }
      if (IgnoredInTable(name)) return false;
      return BodyEndTag(name);
    case Mode::kTableBody:
      if (IsTableSection(name)) return PopToIfInScope(name, Scope::kTable);
      if (name == "table") {
        if (InScope("table", Scope::kTable) == kNone) return false;
        ClearStackBackTo({"tbody", "thead", "tfoot", "template", "html"});
        if (!stack_.empty()) stack_.pop_back();
        return EndTag(name);
      }
      if (IgnoredInTable(name)) return false;
      return BodyEndTag(name);
    default:
      if (name == "table") return PopToIfInScope("table", Scope::kTable);
      if (IgnoredInTable(name)) return false;
      return BodyEndTag(name);
  }
}

void TreeWalk::CloseCell() {
  GenerateImpliedEndTags();
  for (std::size_t i = stack_.size(); i-- > 0;) {
    if (!At(i).foreign() && (At(i).name == "td" || At(i).name == "th")) {
      PopTo(i, false);
      break;
    }
  }
  ClearFormattingToMarker();
}

void TreeWalk::ClearStackBackTo(std::initializer_list<std::string_view> names) {
  while (!stack_.empty() && (Top().foreign() || !OneOf(Top().name, names))) stack_.pop_back();
}

}  // namespace helpers::html::detail

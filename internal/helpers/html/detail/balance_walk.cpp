#include "internal/helpers/html/detail/balance_walk.h"

#include <algorithm>
#include <initializer_list>
#include <tuple>

#include "internal/helpers/html/detail/elements.h"
#include "internal/helpers/html/markup.h"

namespace helpers::html::detail {
namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);
constexpr std::size_t kMarker = static_cast<std::size_t>(-1);

enum class Scope { kDefault, kListItem, kButton, kTable };

// Where the tree builder stands, as it works it out from the open elements.
enum class Mode { kBody, kTemplate, kTable, kTableBody, kRow, kCell, kCaption, kColumnGroup };

bool IsTableMode(Mode mode) {
  return mode == Mode::kTable || mode == Mode::kTableBody || mode == Mode::kRow || mode == Mode::kCell ||
         mode == Mode::kCaption || mode == Mode::kColumnGroup;
}

bool IsTableSection(std::string_view name) { return name == "tbody" || name == "thead" || name == "tfoot"; }

bool OneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The end tags the table modes ignore, as a body ignores the table's parts.
bool IgnoredInTable(std::string_view name) {
  return OneOf(name, {"body", "caption", "col", "colgroup", "html", "tbody", "td", "tfoot", "th", "thead", "tr"});
}

bool ClosesBlock(std::string_view name) {
  return OneOf(name, {"address", "article", "aside", "blockquote", "button", "center", "details", "dialog", "dir", "div",
                      "dl", "fieldset", "figcaption", "figure", "footer", "header", "hgroup", "listing", "main", "menu",
                      "nav", "ol", "pre", "search", "section", "select", "summary", "ul"});
}

struct Element {
  std::string name;
  std::size_t offset = 0;
  Space space = Space::kHtml;
  bool foreign() const { return space != Space::kHtml; }
  bool own_end = false;   // its own end tag closed it
  bool implied = false;   // made by the tree builder, not written (a table's <tbody>)
  Mode contents = Mode::kTemplate;  // of a <template>: how what stands in it is read
};

// The stack of open elements, the list of active formatting elements and
// the form pointer of a browser's tree builder, for the text alone: what
// the page has around the text is not there, so an end tag that would
// reach it is stray.
class TreeWalk {
 public:
  // Returns true when the start tag opened an element that holds raw text.
  bool StartTag(const Markup& tag) {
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

  // Text between tags, as far as it matters here: it reopens the
  // formatting elements a closed element ended.
  void Text(bool blank) {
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

  // What the walk has open, to tell an end tag that changed nothing.
  auto State() const { return std::tuple(stack_, formatting_, form_); }

  // Returns false for a stray end tag: one the browser ignores.
  bool EndTag(std::string_view name) {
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

  // The end tags that close what is still open, applied as they are made.
  // The end tags that close what is still open, applied as they are made:
  // an open <template> at once (its content follows rules of its own, and
  // its end tag ends all of it); then the open elements, innermost first,
  // down to the last one whose end the page must not be left to make (the
  // ones above it are ended too, so that nothing is moved around); then the
  // formatting elements a browser would reopen; then the form pointer,
  // which would keep a later form of the page out. An end tag that would
  // change nothing is passed over for the next. `stuck` tells that what is
  // left would still reach outside: a fault of this model.
  std::string CloseAll(bool& stuck) {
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

  // The elements whose end never came, except those a browser closes by
  // itself without a word.
  void AddNotClosed(std::vector<Fault>& faults) const {
    for (const Element& e : elements_) {
      if (e.own_end || (!e.foreign() && HasOptionalEnd(e.name))) continue;
      faults.push_back({FaultKind::kNotClosed, e.name, e.offset});
    }
  }

  bool InForeignContent() const { return !stack_.empty() && Top().foreign() && !IsIntegrationPoint(Top().name, Top().space); }
  bool TopIsForeign() const { return !stack_.empty() && Top().foreign(); }

 private:
  const Element& Top() const { return elements_[stack_.back()]; }
  const Element& At(std::size_t stack_index) const { return elements_[stack_[stack_index]]; }
  bool TopIs(std::string_view name) const { return !stack_.empty() && !Top().foreign() && Top().name == name; }

  std::size_t Record(const Markup& tag, std::string_view name, Space space = Space::kHtml) {
    elements_.push_back({std::string(name), tag.begin, space});
    return elements_.size() - 1;
  }

  std::size_t Push(const Markup& tag, std::string_view name, Space space = Space::kHtml) {
    stack_.push_back(Record(tag, name, space));
    return stack_.back();
  }

  void PushImplied(const Markup& tag, std::string_view name) { elements_[Push(tag, name)].implied = true; }

  // An SVG or MathML element: <svg> and <math> start their content, what
  // stands in it takes its namespace.
  void OpenForeign(const Markup& tag) {
    if (tag.self_closing) return;
    Space space = tag.name == "math" ? Space::kMathMl : Space::kSvg;
    if (!stack_.empty() && Top().foreign() && !IsIntegrationPoint(Top().name, Top().space)) space = Top().space;
    Push(tag, tag.name, space);
  }

  bool IsBoundary(const Element& e, Scope scope) const {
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

  // The stack index of the innermost open element named `name` in scope.
  std::size_t InScope(std::string_view name, Scope scope = Scope::kDefault) const {
    for (std::size_t i = stack_.size(); i-- > 0;) {
      if (!At(i).foreign() && At(i).name == name) return i;
      if (IsBoundary(At(i), scope)) return kNone;
    }
    return kNone;
  }

  std::size_t HeadingInScope() const {
    for (std::size_t i = stack_.size(); i-- > 0;) {
      if (!At(i).foreign() && IsHeading(At(i).name)) return i;
      if (IsBoundary(At(i), Scope::kDefault)) return kNone;
    }
    return kNone;
  }

  bool ElementInScope(std::size_t element) const {
    for (std::size_t i = stack_.size(); i-- > 0;) {
      if (stack_[i] == element) return true;
      if (IsBoundary(At(i), Scope::kDefault)) return false;
    }
    return false;
  }

  std::size_t StackIndexOf(std::size_t element) const {
    for (std::size_t i = stack_.size(); i-- > 0;) {
      if (stack_[i] == element) return i;
    }
    return kNone;
  }

  bool OnStack(std::string_view name) const {
    return std::any_of(stack_.begin(), stack_.end(),
                       [&](std::size_t e) { return !elements_[e].foreign() && elements_[e].name == name; });
  }

  // Pops everything above the stack index, then the element there.
  void PopTo(std::size_t stack_index, bool own_end) {
    if (own_end) elements_[stack_[stack_index]].own_end = true;
    stack_.resize(stack_index);
  }

  void GenerateImpliedEndTags(std::string_view except = {}) {
    while (!stack_.empty() && !Top().foreign() && Top().name != except &&
           OneOf(Top().name, {"dd", "dt", "li", "optgroup", "option", "p", "rb", "rp", "rt", "rtc"})) {
      stack_.pop_back();
    }
  }

  void ClosePInButtonScope() {
    const std::size_t p = InScope("p", Scope::kButton);
    if (p == kNone) return;
    GenerateImpliedEndTags("p");
    PopTo(p, false);
  }

  // Reopens the formatting elements after the last marker that an end tag
  // closed while they were still active: the same elements, for the report.
  void Reconstruct() {
    if (formatting_.empty() || formatting_.back() == kMarker || StackIndexOf(formatting_.back()) != kNone) return;
    std::size_t first = formatting_.size() - 1;
    while (first > 0 && formatting_[first - 1] != kMarker && StackIndexOf(formatting_[first - 1]) == kNone) --first;
    for (std::size_t i = first; i < formatting_.size(); ++i) stack_.push_back(formatting_[i]);
  }

  void ClearFormattingToMarker() {
    while (!formatting_.empty()) {
      const std::size_t entry = formatting_.back();
      formatting_.pop_back();
      if (entry == kMarker) return;
    }
  }

  // The list position of the last formatting element named `name` after the
  // last marker.
  std::size_t FormattingAfterMarker(std::string_view name) const {
    for (std::size_t i = formatting_.size(); i-- > 0;) {
      if (formatting_[i] == kMarker) return kNone;
      if (elements_[formatting_[i]].name == name) return i;
    }
    return kNone;
  }

  // A formatting element after the last marker that its end tag would
  // remove from the list alone, being off the stack.
  std::size_t ActiveFormattingOffStack() const {
    for (std::size_t i = formatting_.size(); i-- > 0;) {
      if (formatting_[i] == kMarker) return kNone;
      if (StackIndexOf(formatting_[i]) == kNone) return formatting_[i];
    }
    return kNone;
  }

  // An element the page's own end tags close without a word: one whose
  // end tag may be left out, or a <form> whose end tag came already (it
  // cannot end it a second time).
  bool EndsByItself(std::size_t element) const {
    const Element& e = elements_[element];
    if (e.foreign()) return false;
    return HasOptionalEnd(e.name) || (e.name == "form" && element != form_ && !OnStack("template"));
  }

  // The innermost open element whose end the page must not be left to make.
  std::size_t TopmostNeedingEnd() const {
    for (std::size_t i = stack_.size(); i-- > 0;) {
      if (!EndsByItself(stack_[i])) return stack_[i];
    }
    return kNone;
  }

  std::vector<std::string> EndTagsToTry() const {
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

  // Whether the page's own end tags close what is left without taking
  // anything after the text in: no formatting element to reopen (those
  // before a marker never are), no form pointer, and on the stack only
  // elements an end tag passes through.
  bool KeepsToItself() const {
    if (form_ != kNone) return false;
    if (!formatting_.empty() && formatting_.back() != kMarker) return false;
    return std::all_of(stack_.begin(), stack_.end(), [this](std::size_t e) {
      const Element& open = elements_[e];
      if (open.foreign() || IsScopeBoundary(open.name, open.space)) return false;
      return EndsByItself(e) || (!IsSpecial(open.name, open.space) && !IsFormatting(open.name));
    });
  }

  Mode CurrentMode() const {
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

  // Pops until one of `names` (or nothing of the text) is left on top.
  void ClearStackBackTo(std::initializer_list<std::string_view> names) {
    while (!stack_.empty() && (Top().foreign() || !OneOf(Top().name, names))) stack_.pop_back();
  }

  void CloseCell() {
    GenerateImpliedEndTags();
    for (std::size_t i = stack_.size(); i-- > 0;) {
      if (!At(i).foreign() && (At(i).name == "td" || At(i).name == "th")) {
        PopTo(i, false);
        break;
      }
    }
    ClearFormattingToMarker();
  }

  // The adoption agency of the tree builder, as far as it decides what
  // stays open: an end tag of a formatting element closes it and what it
  // holds, except a block inside it, which stays open and takes the rest.
  bool Adoption(std::string_view name, bool own_end) {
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

  bool AnyOtherEndTag(std::string_view name) {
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

  bool ForeignEndTag(std::string_view name) {
    for (std::size_t i = stack_.size(); i-- > 0;) {
      if (At(i).name == name) {
        PopTo(i, true);
        return true;
      }
      if (i == 0 || !At(i - 1).foreign()) return EndTagIn(CurrentMode(), name);
    }
    return false;
  }

  bool PopToIfInScope(std::string_view name, Scope scope) {
    const std::size_t at = InScope(name, scope);
    if (at == kNone) return false;
    GenerateImpliedEndTags(name);
    PopTo(at, true);
    return true;
  }

  bool EndTagIn(Mode mode, std::string_view name) {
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

  bool BodyEndTag(std::string_view name) {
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
    if (ClosesBlock(name)) return PopToIfInScope(name, Scope::kDefault);
    if (name == "body" || name == "html" || IsTablePart(name) || name == "head" || name == "frame") return false;
    return AnyOtherEndTag(name);
  }

  bool TableEndTag(Mode mode, std::string_view name) {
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

  bool StartTagIn(Mode mode, const Markup& tag) {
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

  // The start tags before which a body reopens the formatting elements.
  static bool ReopensFormatting(std::string_view name) {
    if (IsFormatting(name)) return true;
    if (ClosesParagraph(name) || IsHeading(name) || IsTablePart(name) || IsIgnoredInBody(name)) return false;
    return !OneOf(name, {"form", "textarea", "iframe", "noembed", "noscript", "noframes", "plaintext", "template",
                         "script", "style", "title", "base", "basefont", "bgsound", "link", "meta", "param", "source",
                         "track", "rb", "rtc", "rp", "rt", "table"}) ||
           name == "xmp";
  }

  bool BodyStartTag(Mode mode, const Markup& tag) {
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

  void TableStartTag(Mode mode, const Markup& tag) {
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

  std::vector<Element> elements_;         // every element the text opened
  std::vector<std::size_t> stack_;        // open elements, innermost last
  std::vector<std::size_t> formatting_;   // formatting elements and kMarker
  std::size_t form_ = kNone;              // the open <form>, which a second one cannot nest in
};

void AddText(TreeWalk& tree, std::string_view text) {
  if (text.empty()) return;
  tree.Text(text.find_first_not_of(" \t\n\r\f") == std::string_view::npos);
}

}  // namespace

BalanceWalk WalkBalance(std::string_view html) {
  BalanceWalk walk;
  TreeWalk tree;
  std::string terminator;  // ends the comment or section the text ends inside
  std::size_t pos = 0;
  while (pos < html.size()) {
    const std::size_t lt = FindMarkup(html, pos);
    AddText(tree, html.substr(pos, (lt == std::string_view::npos ? html.size() : lt) - pos));
    if (lt == std::string_view::npos) break;
    const Markup markup = ReadMarkup(html, lt, tree.TopIsForeign());
    if (markup.IsCutOff()) {
      switch (markup.kind) {
        case MarkupKind::kStartTag:
        case MarkupKind::kEndTag:
          walk.faults.push_back(
              {FaultKind::kCutOff, (markup.kind == MarkupKind::kEndTag ? "/" : "") + markup.name, lt});
          walk.dropped.push_back({lt, html.size()});
          break;
        case MarkupKind::kComment:
          walk.faults.push_back({FaultKind::kNotClosed, "!--", lt});
          terminator = "-->";
          break;
        case MarkupKind::kCData:
          walk.faults.push_back({FaultKind::kNotClosed, "![CDATA[", lt});
          terminator = "]]>";
          break;
        case MarkupKind::kBogusComment:
        case MarkupKind::kNothing:
          walk.faults.push_back({FaultKind::kCutOff, std::string(1, html[lt + 1]), lt});
          terminator = ">";
          break;
      }
      break;
    }
    pos = markup.end;
    if (markup.kind == MarkupKind::kEndTag) {
      const auto before = tree.State();
      if (!tree.EndTag(markup.name) && tree.State() == before) {
        walk.faults.push_back({FaultKind::kStrayEndTag, markup.name, lt});
        // Of a stray </p> a browser makes an empty paragraph, which cannot
        // reach outside: it stays.
        if (markup.name != "p") walk.dropped.push_back({lt, markup.end});
      }
      continue;
    }
    if (markup.kind != MarkupKind::kStartTag) continue;
    if (markup.name == "plaintext" && !tree.InForeignContent()) {
      // Everything after it would be text, the page's own end included:
      // it cannot be closed, so it goes.
      walk.faults.push_back({FaultKind::kNotClosed, markup.name, lt});
      walk.dropped.push_back({lt, markup.end});
      continue;
    }
    if (!tree.StartTag(markup)) continue;
    const RawTextEnd raw = FindRawTextEnd(html, pos, markup.name);
    if (raw.at == kCutOff) {
      if (raw.script_in_comment) terminator = "-->";
      break;
    }
    pos = raw.at;
  }
  tree.AddNotClosed(walk.faults);
  std::stable_sort(walk.faults.begin(), walk.faults.end(),
                   [](const Fault& a, const Fault& b) { return a.offset < b.offset; });
  walk.closing = terminator + tree.CloseAll(walk.stuck);
  return walk;
}

}  // namespace helpers::html::detail

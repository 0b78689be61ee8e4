#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "internal/helpers/html/detail/balance_walk.h"
#include "internal/helpers/html/detail/elements.h"
#include "internal/helpers/html/markup.h"

namespace helpers::html::detail {

inline constexpr std::size_t kNone = static_cast<std::size_t>(-1);
// In the list of formatting elements: where a cell, a caption, an <object>
// or a <template> began. Elements before it are not reopened inside it.
inline constexpr std::size_t kMarker = static_cast<std::size_t>(-1);

// How far an end tag looks down the open elements for its own.
enum class Scope { kDefault, kListItem, kButton, kTable };

// Where the tree builder stands, as it works it out from the open elements.
enum class Mode { kBody, kTemplate, kTable, kTableBody, kRow, kCell, kCaption, kColumnGroup };

inline bool IsTableMode(Mode mode) {
  return mode == Mode::kTable || mode == Mode::kTableBody || mode == Mode::kRow || mode == Mode::kCell ||
         mode == Mode::kCaption || mode == Mode::kColumnGroup;
}

// One element the text opened, or the tree builder opened for it.
struct Element {
  std::string name;
  std::size_t offset = 0;  // of its start tag
  Space space = Space::kHtml;
  bool own_end = false;    // its own end tag closed it
  bool implied = false;    // made by the tree builder, not written (a table's <tbody>)
  Mode contents = Mode::kTemplate;  // of a <template>: how what stands in it is read

  bool foreign() const { return space != Space::kHtml; }
};

// The stack of open elements, the list of active formatting elements and
// the form pointer of a browser's tree builder, for a text alone: what the
// page has around the text is not there, so an end tag that would reach it
// is stray. Tags go in one at a time; text only as far as it reopens
// formatting elements.
class TreeWalk {
 public:
  // Returns true when the start tag opened an element that holds raw text.
  bool StartTag(const Markup& tag);
  // Returns false for an end tag that closes nothing, which the browser
  // ignores (see State for one that returns false and still changes things).
  bool EndTag(std::string_view name);
  // Text between tags: it reopens the formatting elements a closed element
  // ended.
  void Text(bool blank);

  // What the walk has open, to tell an end tag that changed nothing.
  auto State() const { return std::tuple(stack_, formatting_, form_); }
  bool InForeignContent() const;
  bool TopIsForeign() const { return !stack_.empty() && Top().foreign(); }

  // The end tags that close what is still open, applied as they are made:
  // an open <template> at once (its content follows rules of its own, and
  // its end tag ends all of it); then the open elements, innermost first,
  // down to the last one whose end the page must not be left to make (the
  // ones above it are ended too, so that nothing is moved around); then the
  // formatting elements a browser would reopen; then the form pointer,
  // which would keep a later form of the page out. An end tag that would
  // change nothing is passed over for the next. `stuck` tells that what is
  // left would still reach outside: a fault of this model.
  std::string CloseAll(bool& stuck);

  // The elements whose end never came, except those a browser closes by
  // itself without a word.
  void AddNotClosed(std::vector<Fault>& faults) const;

 private:
  // tree_walk.cpp: the open elements and their scopes.
  const Element& Top() const { return elements_[stack_.back()]; }
  const Element& At(std::size_t stack_index) const { return elements_[stack_[stack_index]]; }
  bool TopIs(std::string_view name) const { return !stack_.empty() && !Top().foreign() && Top().name == name; }
  std::size_t Record(const Markup& tag, std::string_view name, Space space = Space::kHtml);
  std::size_t Push(const Markup& tag, std::string_view name, Space space = Space::kHtml);
  void PushImplied(const Markup& tag, std::string_view name) { elements_[Push(tag, name)].implied = true; }
  // An SVG or MathML element: <svg> and <math> start their content, what
  // stands in it takes its namespace.
  void OpenForeign(const Markup& tag);
  bool IsBoundary(const Element& e, Scope scope) const;
  // The stack index of the innermost open element named `name` in scope.
  std::size_t InScope(std::string_view name, Scope scope = Scope::kDefault) const;
  std::size_t HeadingInScope() const;
  bool ElementInScope(std::size_t element) const;
  std::size_t StackIndexOf(std::size_t element) const;
  bool OnStack(std::string_view name) const;
  // Pops everything above the stack index, then the element there.
  void PopTo(std::size_t stack_index, bool own_end);
  bool PopToIfInScope(std::string_view name, Scope scope);
  void GenerateImpliedEndTags(std::string_view except = {});
  void ClosePInButtonScope();
  Mode CurrentMode() const;
  bool StartTagIn(Mode mode, const Markup& tag);
  bool EndTagIn(Mode mode, std::string_view name);
  bool ForeignEndTag(std::string_view name);

  // formatting_list.cpp
  // Reopens the formatting elements after the last marker that an end tag
  // closed while they were still active: the same elements, for the report.
  void Reconstruct();
  void ClearFormattingToMarker();
  // The list position of the last formatting element named `name` after
  // the last marker.
  std::size_t FormattingAfterMarker(std::string_view name) const;
  // The adoption agency of the tree builder, as far as it decides what
  // stays open: an end tag of a formatting element closes it and what it
  // holds, except a block inside it, which stays open and takes the rest.
  bool Adoption(std::string_view name, bool own_end);

  // body_rules.cpp
  // The start tags before which a body reopens the formatting elements.
  static bool ReopensFormatting(std::string_view name);
  bool BodyStartTag(Mode mode, const Markup& tag);
  bool BodyEndTag(std::string_view name);
  bool AnyOtherEndTag(std::string_view name);

  // table_rules.cpp
  void TableStartTag(Mode mode, const Markup& tag);
  bool TableEndTag(Mode mode, std::string_view name);
  void CloseCell();
  // Pops until one of `names` (or nothing of the text) is left on top.
  void ClearStackBackTo(std::initializer_list<std::string_view> names);

  // closing.cpp
  // An element the page's own end tags close without a word: one whose
  // end tag may be left out, or a <form> whose end tag came already (it
  // cannot end it a second time).
  bool EndsByItself(std::size_t element) const;
  // The innermost open element whose end the page must not be left to make.
  std::size_t TopmostNeedingEnd() const;
  std::vector<std::string> EndTagsToTry() const;
  // Whether the page's own end tags close what is left without taking
  // anything after the text in: no formatting element to reopen (those
  // before a marker never are), no form pointer, and on the stack only
  // elements an end tag passes through.
  bool KeepsToItself() const;

  std::vector<Element> elements_;        // every element the text opened
  std::vector<std::size_t> stack_;       // open elements, innermost last
  std::vector<std::size_t> formatting_;  // formatting elements and kMarker
  std::size_t form_ = kNone;             // the open <form>, which a second one cannot nest in
};

}  // namespace helpers::html::detail

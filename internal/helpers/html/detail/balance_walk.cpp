#include "internal/helpers/html/detail/balance_walk.h"

#include <algorithm>

#include "internal/helpers/html/detail/tree_walk.h"
#include "internal/helpers/html/markup.h"

namespace helpers::html::detail {
namespace {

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

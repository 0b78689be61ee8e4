#include "internal/helpers/outline/outline.h"

#include <optional>
#include <set>

#include "internal/helpers/html/markup.h"
#include "internal/helpers/outline/heading_id.h"
#include "lib/search/html_to_text.h"
#include "lib/view/escape.h"

namespace helpers {
namespace {

// The markup of a text in order, as a browser's tokenizer meets it: the
// text of <script>, <style> and the like is skipped. Ends at a tag the text
// ends inside.
class MarkupCursor {
 public:
  explicit MarkupCursor(std::string_view html) : html_(html) {}

  std::optional<html::Markup> Next() {
    at_ = html::FindMarkup(html_, at_);
    if (at_ == std::string_view::npos) return std::nullopt;
    html::Markup markup = html::ReadMarkup(html_, at_);
    if (markup.IsCutOff()) {
      at_ = std::string_view::npos;
      return std::nullopt;
    }
    at_ = markup.end;
    if (markup.kind == html::MarkupKind::kStartTag && html::HoldsRawText(markup.name)) {
      at_ = html::FindRawTextEnd(html_, markup.end, markup.name).at;
    }
    return markup;
  }

  // The next call reads the markup at `begin` again.
  void Rewind(std::size_t begin) { at_ = begin; }

 private:
  std::string_view html_;
  std::size_t at_ = 0;
};

bool IsTag(const html::Markup& m) {
  return m.kind == html::MarkupKind::kStartTag || m.kind == html::MarkupKind::kEndTag;
}

// Any heading's start or end tag ends the heading open before it.
bool IsAnyHeading(const html::Markup& m) {
  return IsTag(m) && m.name.size() == 2 && m.name[0] == 'h' && m.name[1] >= '1' && m.name[1] <= '6';
}

// Ids a link may name as they are, with nothing to escape.
bool PlainID(std::string_view id) {
  if (id.empty()) return false;
  for (char c : id) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '_' || c == '.' || c == ':';
    if (!plain) return false;
  }
  return true;
}

// White space runs, the no-break space among them, as one space; none at the ends.
std::string Squeezed(std::string_view text) {
  std::string out;
  bool space = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool nbsp = c == '\xC2' && i + 1 < text.size() && text[i + 1] == '\xA0';
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || nbsp) {
      if (nbsp) ++i;
      space = !out.empty();
      continue;
    }
    if (space) out += ' ';
    space = false;
    out += c;
  }
  return out;
}

struct FoundHeading {
  std::size_t begin = 0;        // its '<'
  std::size_t content_end = 0;  // where its text ends: its end tag, or what closes it
  bool add_id = false;
  OutlineHeading heading{};
};

std::set<std::string, std::less<>> IDsOf(std::string_view html) {
  std::set<std::string, std::less<>> ids;
  MarkupCursor cursor(html);
  while (auto m = cursor.Next()) {
    if (m->kind != html::MarkupKind::kStartTag) continue;
    if (const html::Attribute* id = m->Find("id")) ids.emplace(id->value);
  }
  return ids;
}

std::vector<FoundHeading> FindHeadings(std::string_view html) {
  std::set<std::string, std::less<>> taken = IDsOf(html);
  std::vector<FoundHeading> found;
  MarkupCursor cursor(html);
  while (auto m = cursor.Next()) {
    if (m->kind != html::MarkupKind::kStartTag || (m->name != "h2" && m->name != "h3")) continue;
    FoundHeading f{.begin = m->begin, .content_end = html.size()};
    while (auto inside = cursor.Next()) {
      if (!IsAnyHeading(*inside)) continue;
      f.content_end = inside->begin;
      if (inside->kind == html::MarkupKind::kStartTag) cursor.Rewind(inside->begin);
      break;
    }
    f.heading.level = m->name == "h2" ? 2 : 3;
    f.heading.text = Squeezed(search::HtmlToText(html.substr(m->end, f.content_end - m->end)));
    if (f.heading.text.empty()) continue;
    if (const html::Attribute* own = m->Find("id")) {
      if (!PlainID(own->value)) continue;
      f.heading.id = own->value;
    } else {
      f.heading.id = UniqueID(HeadingID(f.heading.text), taken);
      f.add_id = true;
    }
    found.push_back(std::move(f));
  }
  return found;
}

// Named for what it is; the heading around it says which section.
void AppendAnchor(std::string& out, const OutlineHeading& h) {
  out += "<a class=\"heading-anchor\" href=\"#";
  out += h.id;
  out += "\" aria-label=\"Ссылка на раздел\">#</a>";
}

void AppendContents(std::string& out, const std::vector<FoundHeading>& found) {
  out += "<nav class=\"contents\" aria-label=\"Содержание\">\n<p class=\"contents__title\">Содержание</p>\n"
         "<ol>";
  bool open_item = false;  // an <li> of the outer list waits for its end
  bool under_h2 = false;   // and it is an <h2>'s, which takes the <h3>s after it
  bool inner = false;      // inside the <ol> of those <h3>s
  for (const FoundHeading& f : found) {
    const bool nested = f.heading.level == 3 && under_h2;
    if (nested && !inner) {
      out += "<ol>";
      inner = true;
    } else if (!nested) {
      if (inner) out += "</ol>";
      if (open_item) out += "</li>";
      inner = false;
    }
    out += "\n<li><a href=\"#";
    out += f.heading.id;
    out += "\">";
    view::escape::Html(out, f.heading.text);
    out += "</a>";
    if (nested) {
      out += "</li>";
    } else {
      open_item = true;
      under_h2 = f.heading.level == 2;
    }
  }
  if (inner) out += "</ol>";
  if (open_item) out += "</li>";
  out += "\n</ol>\n</nav>\n";
}

}  // namespace

Outline OutlineArticle(std::string_view html) {
  std::vector<FoundHeading> found = FindHeadings(html);
  Outline outline;
  outline.html.reserve(html.size() + found.size() * 160);
  std::size_t copied = 0;
  for (std::size_t i = 0; i < found.size(); ++i) {
    const FoundHeading& f = found[i];
    if (i == 0 && found.size() >= kContentsFrom) {
      outline.html.append(html.substr(0, f.begin));
      AppendContents(outline.html, found);
      copied = f.begin;
    }
    if (f.add_id) {
      const std::size_t after_name = f.begin + 3;  // "<h2" or "<h3"
      outline.html.append(html.substr(copied, after_name - copied));
      outline.html.append(" id=\"").append(f.heading.id).append("\"");
      copied = after_name;
    }
    outline.html.append(html.substr(copied, f.content_end - copied));
    AppendAnchor(outline.html, f.heading);
    copied = f.content_end;
    outline.headings.push_back(f.heading);
  }
  outline.html.append(html.substr(copied));
  return outline;
}

}  // namespace helpers

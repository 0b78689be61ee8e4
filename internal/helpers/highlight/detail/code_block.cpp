#include "internal/helpers/highlight/detail/code_block.h"

#include <optional>

#include "internal/helpers/html/markup.h"
#include "lib/strings/ascii.h"

namespace helpers::highlight {
namespace {

constexpr std::string_view kPreOpen = "<pre>";
constexpr std::string_view kCodeOpen = "<code";
constexpr std::string_view kClose = "</code></pre>";
constexpr std::string_view kPreClose = "</pre>";
constexpr std::string_view kLanguagePrefix = "language-";

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::size_t FindIgnoreCase(std::string_view s, std::string_view needle, std::size_t from) {
  for (std::size_t i = from; i + needle.size() <= s.size(); ++i) {
    if (strings::StartsWithIgnoreCase(s.substr(i), needle)) return i;
  }
  return std::string_view::npos;
}

std::string_view LanguageOf(std::string_view class_value) {
  std::size_t pos = 0;
  while (pos < class_value.size()) {
    while (pos < class_value.size() && IsSpace(class_value[pos])) ++pos;
    const std::size_t begin = pos;
    while (pos < class_value.size() && !IsSpace(class_value[pos])) ++pos;
    const std::string_view name = class_value.substr(begin, pos - begin);
    if (name.size() > kLanguagePrefix.size() && strings::StartsWithIgnoreCase(name, kLanguagePrefix)) {
      return name.substr(kLanguagePrefix.size());
    }
  }
  return {};
}

// The block that starts at `begin` (where "<pre>" stands), if well formed.
// Its text runs up to the first '<' that a browser reads as markup: a '<'
// that opens no tag ("ch <- 1", "a < 5") is text.
std::optional<CodeBlock> ReadBlock(std::string_view html, std::size_t begin) {
  const std::size_t code = begin + kPreOpen.size();
  if (!html::StartsMarkup(html.substr(code))) return std::nullopt;
  const html::Markup tag = html::ReadMarkup(html, code);
  if (tag.kind != html::MarkupKind::kStartTag || tag.name != "code" || tag.IsCutOff()) return std::nullopt;
  const std::size_t text_end = html::FindMarkup(html, tag.end);
  if (text_end == std::string_view::npos || !strings::StartsWithIgnoreCase(html.substr(text_end), kClose)) {
    return std::nullopt;
  }
  const html::Attribute* class_attribute = tag.Find("class");
  CodeBlock block;
  block.begin = begin;
  block.end = text_end + kClose.size();
  block.code_tag = html.substr(code, tag.end - code);
  block.language = class_attribute ? LanguageOf(class_attribute->value) : std::string_view{};
  block.text = html.substr(tag.end, text_end - tag.end);
  return block;
}

}  // namespace

std::vector<CodeBlock> FindCodeBlocks(std::string_view html) {
  std::vector<CodeBlock> blocks;
  std::size_t pos = 0;
  // Tag by tag, so that a "<pre>" in a comment, an attribute value or the
  // text of a <textarea> is not taken for a block.
  while ((pos = html::FindMarkup(html, pos)) != std::string_view::npos) {
    const html::Markup tag = html::ReadMarkup(html, pos);
    if (tag.IsCutOff()) break;
    const bool is_pre = tag.kind == html::MarkupKind::kStartTag && tag.end - pos == kPreOpen.size() &&
                        strings::StartsWithIgnoreCase(html.substr(pos), kPreOpen);
    if (!is_pre) {
      pos = tag.end;
      if (tag.kind == html::MarkupKind::kStartTag && html::HoldsRawText(tag.name)) {
        pos = html::FindRawTextEnd(html, pos, tag.name).at;
      }
      continue;
    }
    if (auto block = ReadBlock(html, pos)) {
      pos = block->end;
      blocks.push_back(*block);
      continue;
    }
    const bool is_code = strings::StartsWithIgnoreCase(html.substr(tag.end), kCodeOpen);
    if (!is_code) {
      pos = tag.end;
      continue;
    }
    const std::size_t close = FindIgnoreCase(html, kPreClose, tag.end);
    if (close == std::string_view::npos) break;
    pos = close + kPreClose.size();
  }
  return blocks;
}

}  // namespace helpers::highlight

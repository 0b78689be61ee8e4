#include "internal/helpers/highlight/detail/code_block.h"

#include <optional>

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

struct StartTag {
  std::size_t end = 0;  // just past '>'
  std::string_view class_value;
  bool has_class = false;
};

// Reads the attributes of a start tag whose name ends at `pos`, the way an
// HTML parser does: quoted values may hold '>', the first "class" counts.
std::optional<StartTag> ReadStartTag(std::string_view s, std::size_t pos) {
  StartTag tag;
  while (pos < s.size()) {
    while (pos < s.size() && (IsSpace(s[pos]) || s[pos] == '/')) ++pos;
    if (pos >= s.size()) break;
    if (s[pos] == '>') {
      tag.end = pos + 1;
      return tag;
    }
    const std::size_t name_begin = pos;
    while (pos < s.size() && !IsSpace(s[pos]) && s[pos] != '>' && s[pos] != '/' && s[pos] != '=') ++pos;
    const std::string_view name = s.substr(name_begin, pos - name_begin);
    while (pos < s.size() && IsSpace(s[pos])) ++pos;
    std::string_view value;
    if (pos < s.size() && s[pos] == '=') {
      ++pos;
      while (pos < s.size() && IsSpace(s[pos])) ++pos;
      if (pos < s.size() && (s[pos] == '"' || s[pos] == '\'')) {
        const std::size_t close = s.find(s[pos], pos + 1);
        if (close == std::string_view::npos) return std::nullopt;
        value = s.substr(pos + 1, close - pos - 1);
        pos = close + 1;
      } else {
        const std::size_t value_begin = pos;
        while (pos < s.size() && !IsSpace(s[pos]) && s[pos] != '>') ++pos;
        value = s.substr(value_begin, pos - value_begin);
      }
    }
    if (!tag.has_class && strings::EqualsIgnoreCase(name, "class")) {
      tag.has_class = true;
      tag.class_value = value;
    }
  }
  return std::nullopt;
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
std::optional<CodeBlock> ReadBlock(std::string_view html, std::size_t begin) {
  const std::size_t code = begin + kPreOpen.size();
  if (!strings::StartsWithIgnoreCase(html.substr(code), kCodeOpen)) return std::nullopt;
  const std::size_t after_name = code + kCodeOpen.size();
  if (after_name >= html.size() || !(IsSpace(html[after_name]) || html[after_name] == '>')) return std::nullopt;
  const auto tag = ReadStartTag(html, after_name);
  if (!tag) return std::nullopt;
  const std::size_t text_end = html.find('<', tag->end);
  if (text_end == std::string_view::npos || !strings::StartsWithIgnoreCase(html.substr(text_end), kClose)) {
    return std::nullopt;
  }
  CodeBlock block;
  block.begin = begin;
  block.end = text_end + kClose.size();
  block.code_tag = html.substr(code, tag->end - code);
  block.language = tag->has_class ? LanguageOf(tag->class_value) : std::string_view{};
  block.text = html.substr(tag->end, text_end - tag->end);
  return block;
}

}  // namespace

std::vector<CodeBlock> FindCodeBlocks(std::string_view html) {
  std::vector<CodeBlock> blocks;
  std::size_t pos = 0;
  while ((pos = FindIgnoreCase(html, kPreOpen, pos)) != std::string_view::npos) {
    if (auto block = ReadBlock(html, pos)) {
      pos = block->end;
      blocks.push_back(*block);
      continue;
    }
    const bool is_code = strings::StartsWithIgnoreCase(html.substr(pos + kPreOpen.size()), kCodeOpen);
    if (!is_code) {
      pos += kPreOpen.size();
      continue;
    }
    const std::size_t close = FindIgnoreCase(html, kPreClose, pos + kPreOpen.size());
    if (close == std::string_view::npos) break;
    pos = close + kPreClose.size();
  }
  return blocks;
}

}  // namespace helpers::highlight

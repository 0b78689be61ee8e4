#include "internal/helpers/highlight/highlight.h"

#include "internal/helpers/highlight/detail/code_block.h"
#include "internal/helpers/highlight/detail/html_text.h"
#include "internal/helpers/highlight/detail/languages.h"
#include "internal/helpers/highlight/detail/source_highlight.h"

namespace helpers {

using highlight::CodeBlock;

namespace {

// The highlighted form of one block, or nothing to keep it as stored.
std::optional<std::string> HighlightBlock(const CodeBlock& block) {
  const highlight::Language* language = highlight::FindLanguage(block.language);
  if (language == nullptr) return std::nullopt;
  const auto code = highlight::DecodeHtmlText(block.text);
  if (!code) return std::nullopt;
  const bool needs_opening = !language->opening.empty() && code->find(language->opening) == std::string::npos;
  const auto marked =
      highlight::HighlightWithDefinition(language->definition, *code, needs_opening ? language->opening : "");
  if (!marked) return std::nullopt;

  std::string out;
  out.reserve(marked->size() + block.code_tag.size() + 64);
  out += "<pre class=\"code\" tabindex=\"0\" data-lang=\"";
  out += language->label;
  out += "\">";
  out += block.code_tag;
  out += *marked;
  out += "</code></pre>";
  return out;
}

}  // namespace

std::string HighlightCode(std::string_view article_html) {
  std::string out;
  std::size_t copied = 0;
  for (const CodeBlock& block : highlight::FindCodeBlocks(article_html)) {
    if (block.language.empty()) continue;
    auto highlighted = HighlightBlock(block);
    if (!highlighted) continue;
    if (out.empty()) out.reserve(article_html.size() * 2);
    out.append(article_html.substr(copied, block.begin - copied));
    out += *highlighted;
    copied = block.end;
  }
  out.append(article_html.substr(copied));
  return out;
}

}  // namespace helpers

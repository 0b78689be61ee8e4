#include "internal/helpers/highlight/detail/source_highlight.h"

#include <srchilite/formatter.h>
#include <srchilite/formattermanager.h>
#include <srchilite/formatterparams.h>
#include <srchilite/langdefmanager.h>
#include <srchilite/regexrulefactory.h>
#include <srchilite/settings.h>
#include <srchilite/sourcehighlighter.h>

#include <mutex>

#include "lib/view/escape.h"

namespace helpers::highlight {
namespace {

// Source-highlight's element names and the class each is shown with: one
// letter, as the class is repeated for every token. Elements of one colour
// share a class. Elements not listed (plain text, operators, brackets) get
// no span.
struct TokenClass {
  std::string_view element;
  std::string_view css_class;
};

constexpr TokenClass kTokenClasses[] = {
    {"keyword", "k"},  {"type", "t"},        {"classname", "t"},  {"usertype", "t"},    {"selector", "t"},
    {"variable", "t"}, {"predef_var", "t"},  {"string", "s"},     {"specialchar", "s"}, {"regexp", "s"},
    {"valquote", "s"}, {"value", "s"},       {"comment", "c"},    {"todo", "c"},        {"number", "n"},
    {"function", "f"}, {"predef_func", "f"}, {"preproc", "p"},    {"label", "p"},       {"attribute", "a"},
    {"property", "a"}, {"key", "a"},         {"keyquote", "a"},   {"newfile", "i"},     {"oldfile", "d"},
    {"difflines", "m"},
};

bool IsBlank(std::string_view text) { return text.find_first_not_of(" \t") == std::string_view::npos; }

// Appends escaped tokens with as few spans as show the same colours:
// neighbours of one class share a span, and so do two tokens of one class
// with only blanks between them.
class SpanWriter {
 public:
  explicit SpanWriter(std::string& out) : out_(out) {}

  void Write(std::string_view css_class, std::string_view text) {
    if (text.empty()) return;
    if (css_class.empty() && !open_.empty() && IsBlank(text)) {
      blanks_ += text;
      return;
    }
    if (css_class != open_) {
      Close();
      if (!css_class.empty()) {
        out_ += "<span class=\"";
        out_ += css_class;
        out_ += "\">";
      }
      open_ = css_class;
    }
    out_ += blanks_;
    blanks_.clear();
    view::escape::Html(out_, text);
  }

  void Close() {
    if (!open_.empty()) out_ += "</span>";
    out_ += blanks_;
    blanks_.clear();
    open_ = {};
  }

 private:
  std::string& out_;
  std::string_view open_;
  std::string blanks_;  // held back after a span, until the next token shows whether it goes on
};

class TokenFormatter final : public srchilite::Formatter {
 public:
  TokenFormatter(SpanWriter& writer, std::string_view css_class) : writer_(writer), css_class_(css_class) {}

  void format(const std::string& text, const srchilite::FormatterParams*) override {
    writer_.Write(css_class_, text);
  }

 private:
  SpanWriter& writer_;
  std::string_view css_class_;
};

// Source-highlight reads definitions with a scanner that keeps global state
// and shares the states it builds between highlighters, so the library as a
// whole is guarded by one lock, held while a definition is loaded and while
// one block is highlighted. Definitions are read once and kept.
struct Definitions {
  std::mutex mutex;
  srchilite::RegexRuleFactory rules;
  srchilite::LangDefManager manager{&rules};
  std::string dir = srchilite::Settings::getDefaultDataDir();
};

Definitions& SharedDefinitions() {
  static Definitions definitions;
  return definitions;
}

}  // namespace

std::optional<std::string> HighlightWithDefinition(std::string_view definition, std::string_view code,
                                                   std::string_view opening) {
  try {
    std::string out;
    out.reserve(code.size() * 2);
    SpanWriter writer(out);
    srchilite::FormatterManager formatters(srchilite::FormatterPtr(new TokenFormatter(writer, {})));
    for (const auto& token : kTokenClasses) {
      formatters.addFormatter(std::string(token.element),
                              srchilite::FormatterPtr(new TokenFormatter(writer, token.css_class)));
    }
    srchilite::FormatterParams params;

    Definitions& definitions = SharedDefinitions();
    std::lock_guard lock(definitions.mutex);
    srchilite::SourceHighlighter highlighter(
        definitions.manager.getHighlightState(definitions.dir, std::string(definition)));
    highlighter.setFormatterManager(&formatters);
    highlighter.setFormatterParams(&params);
    highlighter.setOptimize(true);
    if (!opening.empty()) {
      highlighter.setSuspended(true);
      highlighter.highlightParagraph(std::string(opening));
      highlighter.setSuspended(false);
    }

    std::size_t pos = 0;
    while (true) {
      const std::size_t newline = code.find('\n', pos);
      std::string_view line = code.substr(pos, newline == std::string_view::npos ? newline : newline - pos);
      const bool carriage_return = line.ends_with('\r');
      if (carriage_return) line.remove_suffix(1);
      highlighter.highlightParagraph(std::string(line));
      writer.Close();
      if (carriage_return) out += '\r';
      if (newline == std::string_view::npos) break;
      out += '\n';
      pos = newline + 1;
    }
    return out;
  } catch (...) {
    // A definition that is missing or does not parse, a regular expression
    // that gives up: the caller keeps the block as it was.
    return std::nullopt;
  }
}

}  // namespace helpers::highlight

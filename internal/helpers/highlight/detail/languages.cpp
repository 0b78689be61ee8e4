#include "internal/helpers/highlight/detail/languages.h"

#include "lib/strings/ascii.h"

namespace helpers::highlight {
namespace {

// Source-highlight has no YAML definition; its generic one for configuration
// files colours YAML's comments, strings and numbers. Its diff definition
// colours only after a file header, which a fragment of a patch lacks.
constexpr Language kLanguages[] = {
    {"go", "go.lang", "Go"},
    {"golang", "go.lang", "Go"},
    {"php", "php.lang", "PHP", "<?php"},
    {"sql", "sql.lang", "SQL"},
    {"mysql", "sql.lang", "SQL"},
    {"bash", "sh.lang", "Bash"},
    {"sh", "sh.lang", "Shell"},
    {"shell", "sh.lang", "Shell"},
    {"js", "javascript.lang", "JavaScript"},
    {"javascript", "javascript.lang", "JavaScript"},
    {"cpp", "cpp.lang", "C++"},
    {"c++", "cpp.lang", "C++"},
    {"c", "c.lang", "C"},
    {"python", "python.lang", "Python"},
    {"py", "python.lang", "Python"},
    {"rust", "rust.lang", "Rust"},
    {"rs", "rust.lang", "Rust"},
    {"json", "json.lang", "JSON"},
    {"yaml", "conf.lang", "YAML"},
    {"yml", "conf.lang", "YAML"},
    {"html", "html.lang", "HTML"},
    {"xml", "xml.lang", "XML"},
    {"css", "css.lang", "CSS"},
    {"diff", "diff.lang", "Diff", "---"},
    {"patch", "diff.lang", "Diff", "---"},
};

}  // namespace

std::span<const Language> Languages() { return kLanguages; }

const Language* FindLanguage(std::string_view name) {
  for (const auto& language : kLanguages) {
    if (strings::EqualsIgnoreCase(language.name, name)) return &language;
  }
  return nullptr;
}

}  // namespace helpers::highlight

#pragma once

#include <span>
#include <string_view>

namespace helpers::highlight {

struct Language {
  std::string_view name;        // as in class="language-NAME", lower case
  std::string_view definition;  // Source-highlight's language file
  std::string_view label;       // shown on the block
  // What the definition needs to see before code of this language (PHP's
  // opening tag, a patch's file header); fed to the highlighter unseen when
  // the code lacks it.
  std::string_view opening = {};
};

// Every language we colour, looked up by name ignoring ASCII case.
std::span<const Language> Languages();
const Language* FindLanguage(std::string_view name);

}  // namespace helpers::highlight

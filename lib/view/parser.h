#pragma once

// Turns a template's text into a Program, deciding the escaping of every
// print from where it stands in the HTML.

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "lib/errors/error.h"
#include "lib/view/program.h"

namespace view {

struct Syntax {
  std::string_view left = "{{";
  std::string_view right = "}}";
  std::string_view layout_func = "embed";
  std::span<const std::string> funcs;  // user function names; an Expr's `a` indexes this
};

// `file` names the source in errors ("admin/tag.html").
errors::Result<std::unique_ptr<Program>> Parse(std::string name, std::string_view file, std::string source,
                                               const Syntax& syntax);

}  // namespace view

#pragma once

// Runs a Program over page data, appending to one output buffer.

#include <span>
#include <string>

#include "lib/errors/error.h"
#include "lib/view/program.h"
#include "lib/view/value.h"

namespace view {

// Runs `entry` with `data`; `page` is what {{ embed }} runs (null outside a
// layout). On error `out` may hold partial output; the caller truncates it.
errors::Result<> Execute(const ProgramSet& set, std::span<const Func> funcs, std::string& out, const Program& entry,
                         const Program* page, const Map& data);

}  // namespace view

#pragma once

#include <string>
#include <string_view>

namespace smtp {

// The message as it travels after DATA: every line end as CR LF (a bare LF
// becomes CR LF), a second dot before a line's leading dot, a final line end
// if the message lacks one, and the closing "." line.
std::string DataBody(std::string_view message);

}  // namespace smtp

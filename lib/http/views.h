#pragma once

#include <string>
#include <string_view>

#include "lib/errors/error.h"

namespace view {
class Map;
}

namespace http {

// The template engine as the server uses it: loaded once when the server is
// made, then rendering a named template inside a layout into `out`.
class Views {
 public:
  virtual ~Views() = default;
  virtual errors::Result<> Load() = 0;
  virtual errors::Result<> Render(std::string& out, std::string_view name, const view::Map& data,
                                  std::string_view layout) const = 0;
};

}  // namespace http

#pragma once

#include <string>
#include <string_view>

#include "lib/context/context.h"
#include "lib/errors/error.h"

namespace view {
class Map;
}

namespace http {

class Context;

// What a Context needs from the connection that carries its request: the
// request headers, the chain, the views, a scratch buffer for rendering and
// the place to run blocking work. Implemented by the server's connection.
class Exchange {
 public:
  virtual std::string_view Header(std::string_view name) const = 0;
  virtual errors::Result<> Next(Context& ctx) = 0;
  virtual errors::Result<> Render(std::string& out, std::string_view name, const view::Map& data,
                                  std::string_view layout) = 0;
  virtual std::string& RenderBuffer() = 0;
  virtual void RunBlocking(context::Lane lane, void (*fn)(void*), void* arg) = 0;

 protected:
  ~Exchange() = default;
};

}  // namespace http

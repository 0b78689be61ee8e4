#include "lib/http/cors.h"

#include <string>

#include "lib/http/context.h"

namespace http {

Handler Cors() {
  return [](Context& ctx) -> errors::Result<> {
    if (ctx.GetMethod() != Method::Options) {
      ctx.Set("Access-Control-Allow-Origin", "*");
      ctx.Set("Vary", "Origin");
      return ctx.Next();
    }
    ctx.Set("Access-Control-Allow-Origin", "*");
    ctx.Set("Access-Control-Allow-Methods", "GET,POST,HEAD,PUT,DELETE,PATCH");
    if (std::string_view requested = ctx.Get("Access-Control-Request-Headers"); !requested.empty()) {
      ctx.Set("Access-Control-Allow-Headers", std::string(requested));
    }
    ctx.Set("Vary", "Origin, Access-Control-Request-Method, Access-Control-Request-Headers");
    ctx.Status(204);
    return {};
  };
}

}  // namespace http

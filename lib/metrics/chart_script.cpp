#include "lib/metrics/chart_script.h"

#include <memory>

#include "lib/http/context.h"
#include "lib/metrics/read_file.h"

namespace metrics {

http::Handler ChartScript(std::string path) {
  auto script = std::make_shared<const errors::Result<std::string>>(ReadWholeFile(path));
  return [script](http::Context& ctx) -> errors::Result<> {
    if (!*script) return errors::Fail(script->error());
    ctx.Status(200);
    ctx.GetResponse().content_type = "text/javascript; charset=utf-8";
    // Private: it is served behind the administration's password.
    ctx.Set("Cache-Control", "private, max-age=2592000");
    ctx.SendString(**script);
    return {};
  };
}

}  // namespace metrics

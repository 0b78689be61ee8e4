#include "lib/http/private_pages.h"

#include "lib/http/context.h"

namespace http {
namespace {

void SetPrivate(Context& ctx) {
  ctx.Set("Cache-Control", "no-store");
  ctx.Set("X-Frame-Options", "DENY");
  ctx.Set("Content-Security-Policy", "frame-ancestors 'none'");
}

}  // namespace

// Set before the rest of the chain runs, for an answer that an exception
// cuts short, and again after it, since an entry that passes a request on
// (the static files) starts its response afresh.
Handler PrivatePages() {
  return [](Context& ctx) -> errors::Result<> {
    SetPrivate(ctx);
    errors::Result<> result = ctx.Next();
    SetPrivate(ctx);
    return result;
  };
}

}  // namespace http

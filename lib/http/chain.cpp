#include "lib/http/chain.h"

#include "lib/http/context.h"
#include "lib/strings/ascii.h"

namespace http {

void Chain::AddRoute(Methods methods, std::string_view pattern, Handler handler) {
  entries_.push_back({methods, false, RoutePattern(pattern), {}, std::string(pattern), std::move(handler)});
}

void Chain::AddPrefix(Methods methods, std::string_view prefix, bool middleware, Handler handler) {
  entries_.push_back(
      {methods, middleware, std::nullopt, strings::AsciiLower(prefix), std::string(prefix) + "*", std::move(handler)});
}

std::string Chain::Label(size_t index) const { return index < entries_.size() ? entries_[index].label : std::string(); }

bool Chain::PathMatches(const Entry& entry, std::string_view path, RoutePattern::Params& params) const {
  if (entry.pattern) return entry.pattern->Match(path, params);
  params.clear();
  return strings::StartsWithIgnoreCase(path, entry.prefix);
}

errors::Result<> Chain::Next(Context& ctx) const {
  const Methods method = Bit(ctx.GetMethod());
  RoutePattern::Params params;
  for (size_t i = ctx.next_entry; i < entries_.size(); ++i) {
    const Entry& entry = entries_[i];
    if (!(entry.methods & method)) continue;
    if (!PathMatches(entry, ctx.Path(), params)) continue;
    ctx.next_entry = i + 1;
    if (!entry.middleware) {
      ctx.matched_route = true;
      ctx.params = std::move(params);
    }
    return entry.handler(ctx);
  }
  ctx.next_entry = kPastTheEnd;
  return End(ctx);
}

// No entry answered: "not found", unless no route matched this method while
// routes for other methods match the path.
errors::Result<> Chain::End(Context& ctx) const {
  if (!ctx.matched_route) {
    const Methods method = Bit(ctx.GetMethod());
    RoutePattern::Params params;
    Methods allowed = 0;
    for (const Entry& entry : entries_) {
      if (entry.middleware || (entry.methods & ~method & ~allowed) == 0) continue;
      if (PathMatches(entry, ctx.Path(), params)) allowed |= entry.methods & ~method;
    }
    if (allowed != 0) {
      ctx.Set("Allow", JoinMethods(allowed));
      return errors::Fail(errors::StatusError(405, "Method Not Allowed"));
    }
  }
  std::string message = "Cannot ";
  message.append(ctx.MethodName()).append(" ").append(ctx.Path());
  return errors::Fail(errors::StatusError(404, std::move(message)));
}

}  // namespace http

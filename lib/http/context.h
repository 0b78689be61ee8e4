#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/context/context.h"
#include "lib/errors/error.h"
#include "lib/http/method.h"
#include "lib/http/response.h"
#include "lib/http/route_pattern.h"

namespace view {
class Map;
}

namespace http {

class Exchange;
struct Pipeline;

// One request on its way through the chain: what the client sent, the
// response being built, and the means to pass the request on (`Next`) or to
// wait for work without stalling the I/O threads (`Blocking` and `Await`,
// from context::Context).
class Context final : public context::Context {
 public:
  Method GetMethod() const { return method_; }
  std::string_view MethodName() const { return http::MethodName(method_); }
  // The path as the client sent it, without the query; percent-escapes kept.
  std::string_view Path() const { return path_; }
  std::string_view Query() const { return query_; }
  // A route parameter by name; empty when the route has none of that name.
  std::string_view Params(std::string_view name) const;
  // A request header by name (case-insensitive); empty when absent.
  std::string_view Get(std::string_view header) const;
  // The address of the client's end of the connection ("127.0.0.2"); behind
  // a proxy, the proxy's.
  std::string_view PeerAddress() const;
  std::string_view Body() const { return body_; }

  void Status(int code) { response_->status = code; }
  int StatusCode() const { return response_->status; }
  // Sets a response header, replacing an earlier value of the same name.
  void Set(std::string_view header, std::string value);
  // Adds one to the application's counter `counter` (below
  // RequestTally::kCounters) on this I/O thread's tally; Server::Requests
  // sums them.
  void Count(size_t counter) const;
  void SendString(std::string body) { response_->body = std::move(body); }
  Response& GetResponse() { return *response_; }

  // Renders the named template inside the layout into a fresh buffer; only a
  // complete page becomes the body (as text/html). On error the response is
  // left as it was.
  errors::Result<> Render(std::string_view name, const view::Map& data, std::string_view layout);
  errors::Result<> Redirect(std::string_view location, int code = 302);

  // Hands the request to the next entry of the chain that matches it, and
  // returns what that entry returned.
  errors::Result<> Next();

  // `render_buffer` is the connection's scratch space for pages.
  Context(const Pipeline& pipeline, Exchange& exchange, Method method, std::string_view path,
          std::string_view query, std::string_view body, Response& response, std::string& render_buffer)
      : pipeline_(&pipeline),
        exchange_(&exchange),
        method_(method),
        path_(path),
        query_(query),
        body_(body),
        response_(&response),
        render_buffer_(&render_buffer) {}

  // Chain position and route parameters, kept by the chain walker.
  size_t next_entry = 0;
  bool matched_route = false;
  RouteParams params;

 protected:
  void RunBlocking(void (*fn)(void*), void* arg) const override;
  void RunAsync(void (*start)(void*, context::Wake), void* arg) const override;

 private:
  const Pipeline* pipeline_;
  Exchange* exchange_;
  Method method_;
  std::string_view path_;
  std::string_view query_;
  std::string_view body_;
  Response* response_;
  std::string* render_buffer_;
};

}  // namespace http

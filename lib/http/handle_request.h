#pragma once

#include <string>
#include <string_view>

#include "lib/http/method.h"
#include "lib/http/response.h"

namespace http {

class Exchange;
struct Pipeline;

// The path and query of a request target; an absolute-form target
// ("http://host/path") is reduced to its path.
void SplitTarget(std::string_view target, std::string_view& path, std::string_view& query);

// Walks the chain for one request and leaves its answer in `response`; a
// failed request is answered by the error handler. `render_buffer` is the
// connection's scratch space for pages.
void Handle(const Pipeline& pipeline, Exchange& exchange, Method method, std::string_view target,
            std::string_view body, Response& response, std::string& render_buffer);

// Answers a request that could not be read (400, 413, 431) through the error
// handler, as a GET of "/" without headers.
void HandleUnreadable(const Pipeline& pipeline, Exchange& exchange, int status, std::string message,
                      Response& response, std::string& render_buffer);

}  // namespace http

#include "lib/http/handle_request.h"

#include <chrono>
#include <exception>
#include <utility>

#include "lib/http/ambiguous_path.h"
#include "lib/http/context.h"
#include "lib/http/exchange.h"
#include "lib/http/negotiation.h"
#include "lib/http/pipeline.h"

namespace http {
namespace {

errors::Error ErrorFromException(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const errors::Error& error) {
    return error;
  } catch (const std::exception& e) {
    return errors::New(e.what());
  } catch (...) {
    return errors::New("unknown exception");
  }
}

// Lets the error handler answer; when it fails too, the answer is a 500 with
// whatever body it left, or a plain "Internal Server Error".
void HandleError(const Pipeline& pipeline, Context& ctx, const errors::Error& error) {
  Response& response = ctx.GetResponse();
  // Whatever the failed handler chose is not the answer.
  response.shared_body.reset();
  response.representations = nullptr;
  response.coding = Coding::kIdentity;
  errors::Result<> handled;
  try {
    if (pipeline.error_handler) {
      handled = pipeline.error_handler(ctx, error);
    } else {
      response.status = error.Status().value_or(500);
      response.content_type = kPlainText;
      response.body = error.Message();
    }
  } catch (...) {
    handled = errors::Fail(ErrorFromException(std::current_exception()));
  }
  if (!handled) {
    response.status = 500;
    if (response.body.empty()) {
      response.content_type = kPlainText;
      response.body = "Internal Server Error";
    }
  }
}

}  // namespace

void SplitTarget(std::string_view target, std::string_view& path, std::string_view& query) {
  if (!target.starts_with('/')) {
    size_t scheme = target.find("://");
    if (scheme != std::string_view::npos) {
      size_t slash = target.find('/', scheme + 3);
      target = slash == std::string_view::npos ? std::string_view("/") : target.substr(slash);
    }
  }
  size_t question = target.find('?');
  path = target.substr(0, question);
  query = question == std::string_view::npos ? std::string_view() : target.substr(question + 1);
}

void Handle(const Pipeline& pipeline, Exchange& exchange, Method method, std::string_view target,
            std::string_view body, Response& response, std::string& render_buffer) {
  const auto start = std::chrono::steady_clock::now();
  std::string_view path, query;
  SplitTarget(target, path, query);
  response.Reset();
  Context ctx(pipeline, exchange, method, path, query, body, response, render_buffer);
  // Before any entry: no route, guard or static file may see such a path.
  if (AmbiguousPath(path)) {
    HandleError(pipeline, ctx, errors::StatusError(400, "Bad Request"));
    return;
  }
  errors::Result<> result;
  if (pipeline.recover) {
    try {
      result = pipeline.chain.Next(ctx);
    } catch (...) {
      result = errors::Fail(ErrorFromException(std::current_exception()));
    }
  } else {
    result = pipeline.chain.Next(ctx);
  }
  if (result) {
    Negotiate(ctx);
  } else {
    HandleError(pipeline, ctx, result.error());
  }
  if (exchange.tally) {
    // The entry that answered ran last; at the end of the chain none did.
    const size_t row = ctx.next_entry > 0 && ctx.next_entry <= pipeline.chain.Size() ? ctx.next_entry - 1
                                                                                     : pipeline.chain.Size();
    exchange.tally->Count(row, response.status, std::chrono::steady_clock::now() - start);
  }
}

void HandleUnreadable(const Pipeline& pipeline, Exchange& exchange, int status, std::string message,
                      Response& response, std::string& render_buffer) {
  response.Reset();
  Context ctx(pipeline, exchange, Method::Get, "/", {}, {}, response, render_buffer);
  HandleError(pipeline, ctx, errors::StatusError(status, std::move(message)));
  if (exchange.tally) exchange.tally->Count(pipeline.chain.Size() + 1, response.status, {});
}

}  // namespace http

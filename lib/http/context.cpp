#include "lib/http/context.h"

#include "lib/http/exchange.h"
#include "lib/http/pipeline.h"
#include "lib/strings/ascii.h"

namespace http {

std::string_view Context::Params(std::string_view name) const {
  for (const auto& [key, value] : params) {
    if (key == name) return value;
  }
  return {};
}

std::string_view Context::Get(std::string_view header) const { return exchange_->Header(header); }

std::string_view Context::PeerAddress() const { return exchange_->PeerAddress(); }

void Context::Set(std::string_view header, std::string value) {
  for (auto& [name, existing] : response_->headers) {
    if (strings::EqualsIgnoreCase(name, header)) {
      existing = std::move(value);
      return;
    }
  }
  response_->headers.emplace_back(std::string(header), std::move(value));
}

errors::Result<> Context::Render(std::string_view name, const view::Map& data, std::string_view layout) {
  if (!pipeline_->views) return errors::Fail(errors::New("render: no views are configured"));
  std::string& out = *render_buffer_;
  out.clear();
  if (auto rendered = pipeline_->views->Render(out, name, data, layout); !rendered) return rendered;
  response_->content_type = "text/html; charset=utf-8";
  std::swap(response_->body, out);  // both buffers keep their capacity for later requests
  return {};
}

errors::Result<> Context::Redirect(std::string_view location, int code) {
  response_->status = code;
  Set("Location", std::string(location));
  return {};
}

errors::Result<> Context::Next() { return pipeline_->chain.Next(*this); }

void Context::RunBlocking(void (*fn)(void*), void* arg) const { exchange_->RunBlocking(fn, arg); }

void Context::Count(size_t counter) const {
  if (exchange_->tally) exchange_->tally->Note(counter);
}

void Context::RunAsync(void (*start)(void*, context::Wake), void* arg) const { exchange_->RunAsync(start, arg); }

}  // namespace http

// Raw request bytes in, the chain's answer out: Beast's parser set up as the
// server sets it up, then the same request handling the server runs, over a
// small route table with a password-protected group and static files.

#include <stdlib.h>

#include <boost/beast/http.hpp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "lib/http/basic_auth.h"
#include "lib/http/chunked_body.h"
#include "lib/http/context.h"
#include "lib/http/cors.h"
#include "lib/http/exchange.h"
#include "lib/http/handle_request.h"
#include "lib/http/pipeline.h"
#include "lib/http/same_origin.h"
#include "lib/http/static_files.h"

namespace {

namespace bhttp = boost::beast::http;
using Request = bhttp::request<bhttp::string_body>;

constexpr size_t kHeaderLimit = 4096;
constexpr size_t kBodyLimit = 4 * 1024 * 1024;
constexpr std::string_view kSecret = "never served: outside the static root";

std::string_view ToView(boost::beast::string_view s) { return {s.data(), s.size()}; }

class FuzzExchange final : public http::Exchange {
 public:
  explicit FuzzExchange(const Request& request) : request_(request) {}
  std::string_view Header(std::string_view name) const override {
    auto it = request_.find(boost::beast::string_view(name.data(), name.size()));
    return it == request_.end() ? std::string_view() : ToView(it->value());
  }
  std::string_view PeerAddress() const override { return "127.0.0.1"; }
  void RunBlocking(void (*fn)(void*), void* arg) override { fn(arg); }
  void RunAsync(void (*start)(void*, context::Wake), void* arg) override { context::WaitBlocking(start, arg); }

 private:
  const Request& request_;
};

// A static root with a few files, and a file beside it that must never be
// served whatever the path says.
struct Site {
  std::filesystem::path dir;
  http::Pipeline pipeline;

  Site() {
    char pattern[] = "/tmp/request-fuzz-XXXXXX";
    dir = ::mkdtemp(pattern);
    std::filesystem::create_directories(dir / "web/css");
    std::filesystem::create_directories(dir / "web/docs");
    std::ofstream(dir / "secret.txt") << kSecret;
    std::ofstream(dir / "web/css/site.css") << "body{}";
    std::ofstream(dir / "web/docs/index.html") << "<p>docs</p>";
    std::ofstream(dir / "web/robots.txt") << "User-agent: *";

    auto echo = [](std::string text) {
      return [text](http::Context& ctx) -> errors::Result<> {
        ctx.SendString(text + "|" + std::string(ctx.Params("id")) + std::string(ctx.Params("tag")));
        return {};
      };
    };
    http::Chain& chain = pipeline.chain;
    chain.AddPrefix(http::kAllMethods, "", true, http::Cors());
    chain.AddRoute(http::kGetAndHead, "/", echo("main"));
    chain.AddRoute(http::kGetAndHead, "/tag/:tag", echo("tag"));
    chain.AddRoute(http::kGetAndHead, "/tag/:tag/feed.xml", echo("feed"));
    chain.AddPrefix(http::kAllMethods, "/admin", true,
                    http::BasicAuth({.users = {{"admin", "secret"}}, .realm = "Restricted"}));
    chain.AddPrefix(http::kAllMethods, "/admin", true, http::SameOrigin("cross-site"));
    chain.AddRoute(http::kGetAndHead, "/admin/", echo("admin"));
    chain.AddRoute(http::kAllMethods, "/admin/article/edit/:id<int>", echo("edit"));
    chain.AddRoute(http::kAllMethods, "/admin/fail/:id<int>",
                   [](http::Context& ctx) -> errors::Result<> {
                     return errors::Fail(errors::StatusError(static_cast<int>(ctx.Params("id").size()) + 400, "x"));
                   });
    chain.AddPrefix(http::kGetAndHead, "/", true, http::StaticFiles("/", (dir / "web").string()));
    pipeline.recover = true;
  }
  ~Site() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
};

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
  }
}

// Reads one request from the front of `input` as the server does and answers
// it; returns how many bytes it used, or nullopt when the connection would end.
std::optional<size_t> ServeOne(const Site& site, std::string_view input, std::string& render_buffer,
                               http::Response& response) {
  // Empty lines before the request line are skipped, up to the header limit.
  size_t used = 0;
  while (used < input.size() && (input[used] == '\n' || input.substr(used).starts_with("\r\n"))) {
    used += input[used] == '\n' ? 1 : 2;
  }
  if (used > kHeaderLimit) return std::nullopt;  // 400
  bhttp::request_parser<bhttp::string_body> parser;
  parser.header_limit(4 * kHeaderLimit);
  parser.skip(true);  // the body is read apart, as the server reads it
  boost::beast::error_code ec;
  const size_t head = parser.put(boost::asio::buffer(input.data() + used, input.size() - used), ec);
  if (ec || !parser.is_header_done()) return std::nullopt;  // 431, 400 or incomplete
  if (head > kHeaderLimit) return std::nullopt;             // 431
  used += head;
  Request& request = parser.get();
  const size_t hosts = request.count(bhttp::field::host);
  if ((request.find(bhttp::field::transfer_encoding) != request.end() &&
       (!parser.chunked() || request.version() < 11)) ||
      hosts > 1 || (hosts == 0 && request.version() >= 11)) {
    return std::nullopt;  // 400
  }
  // Bytes the body still waits for never come: the client has closed.
  if (parser.chunked()) {
    http::ChunkedBody chunks(kHeaderLimit - head, kBodyLimit);
    size_t body_bytes = 0;
    if (chunks.Read(input.substr(used), body_bytes, &request.body()) != http::ChunkedBody::Status::kDone) {
      return std::nullopt;  // 400, 413, 431 or incomplete
    }
    used += body_bytes;
  } else if (const uint64_t length = parser.content_length().value_or(0); length > 0) {
    if (length > kBodyLimit || length > input.size() - used) return std::nullopt;  // 413 or incomplete
    request.body().assign(input.substr(used, length));
    used += length;
  }
  std::optional<http::Method> method = http::ParseMethod(ToView(request.method_string()));
  if (!method) return used;  // answered "Invalid http method" without the chain
  FuzzExchange exchange(request);
  http::Handle(site.pipeline, exchange, *method, ToView(request.target()), request.body(), response, render_buffer);
  Check(response.status >= 100 && response.status <= 599, "status outside 100..599");
  Check(response.body.find(kSecret) == std::string::npos, "a file outside the static root was served");
  if (response.body.starts_with("admin|") || response.body.starts_with("edit|")) {
    Check(http::BasicAuthAccepts(exchange.Header("Authorization"), {{"admin", "secret"}}),
          "an admin page answered without the password");
  }
  return used;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Site site;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string render_buffer;
  http::Response response;
  // Pipelined requests on one connection, as keep-alive reads them.
  for (int i = 0; i < 8 && !input.empty(); ++i) {
    std::optional<size_t> used = ServeOne(site, input, render_buffer, response);
    if (!used || *used == 0) break;
    input.remove_prefix(*used);
  }
  return 0;
}

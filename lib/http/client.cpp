#include "lib/http/client.h"

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/spawn.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

#include "lib/strings/ascii.h"

namespace http {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using boost::system::error_code;

bool InV4(const asio::ip::address_v4& address, uint32_t network, int bits) {
  const uint32_t mask = bits == 0 ? 0 : ~uint32_t{0} << (32 - bits);
  return (address.to_uint() & mask) == (network & mask);
}

bool PrivateV4(const asio::ip::address_v4& a) {
  return InV4(a, 0x00000000, 8) || InV4(a, 0x0a000000, 8) || InV4(a, 0x7f000000, 8) || InV4(a, 0xa9fe0000, 16) ||
         InV4(a, 0xac100000, 12) || InV4(a, 0xc0a80000, 16) || InV4(a, 0x64400000, 10) || InV4(a, 0xc0000000, 24) ||
         InV4(a, 0xe0000000, 4) || InV4(a, 0xf0000000, 4);
}

bool PrivateAddress(const asio::ip::address& address) {
  if (address.is_v4()) return PrivateV4(address.to_v4());
  const asio::ip::address_v6 v6 = address.to_v6();
  if (v6.is_v4_mapped()) return PrivateV4(asio::ip::make_address_v4(asio::ip::v4_mapped, v6));
  const auto bytes = v6.to_bytes();
  return v6.is_loopback() || v6.is_unspecified() || v6.is_link_local() || v6.is_multicast() ||
         (bytes[0] & 0xfe) == 0xfc;  // unique local fc00::/7
}

template <class Stream>
errors::Result<ClientResponse> Exchange(Stream& stream, const ClientRequest& request, const ClientAddress& at,
                                        const ClientLimits& limits, asio::yield_context yield) {
  bhttp::request<bhttp::string_body> out;
  out.method_string(request.method);
  out.target(at.target);
  out.version(11);
  out.set(bhttp::field::host, at.authority);
  out.set(bhttp::field::connection, "close");
  for (const auto& [name, value] : request.headers) out.insert(name, value);
  if (!request.body.empty() || request.method == "POST") {
    out.body() = request.body;
    out.prepare_payload();
  }
  error_code ec;
  bhttp::async_write(stream, out, yield[ec]);
  if (ec) return errors::Fail(errors::New("sending to " + at.authority + ": " + ec.message()));
  beast::flat_buffer buffer;
  bhttp::response_parser<bhttp::string_body> parser;
  parser.body_limit(limits.max_body);
  parser.header_limit(16 * 1024);
  bhttp::async_read(stream, buffer, parser, yield[ec]);
  if (ec) return errors::Fail(errors::New("reading the answer of " + at.authority + ": " + ec.message()));
  ClientResponse response;
  response.status = static_cast<int>(parser.get().result_int());
  for (const auto& field : parser.get()) {
    response.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
  }
  response.body = std::move(parser.get().body());
  return response;
}

errors::Result<ClientResponse> Run(const ClientRequest& request, const ClientAddress& at, const ClientLimits& limits,
                                   asio::io_context& io, asio::yield_context yield) {
  const auto deadline = std::chrono::steady_clock::now() + limits.timeout;
  error_code ec;
  tcp::resolver resolver(io);
  asio::steady_timer guard(io, limits.timeout);
  guard.async_wait([&](error_code waited) {
    if (!waited) resolver.cancel();
  });
  auto found = resolver.async_resolve(at.host, at.port, yield[ec]);
  guard.cancel();
  if (ec) return errors::Fail(errors::New("looking up " + at.host + ": " + ec.message()));
  std::vector<tcp::endpoint> endpoints;
  for (const auto& entry : found) {
    if (!limits.allow_private && PrivateAddress(entry.endpoint().address())) {
      return errors::Fail(errors::New(at.host + " is a private or loopback address: refused"));
    }
    endpoints.push_back(entry.endpoint());
  }
  if (endpoints.empty()) return errors::Fail(errors::New("looking up " + at.host + ": no address"));

  beast::tcp_stream tcp_stream(io);
  tcp_stream.expires_at(deadline);
  tcp_stream.async_connect(endpoints, yield[ec]);
  if (ec) return errors::Fail(errors::New("connecting to " + at.authority + ": " + ec.message()));
  if (at.scheme == "http") return Exchange(tcp_stream, request, at, limits, yield);

  ssl::context tls(ssl::context::tls_client);
  SSL_CTX_set_min_proto_version(tls.native_handle(), TLS1_2_VERSION);
  tls.set_default_verify_paths(ec);
  if (ec) return errors::Fail(errors::New("loading the trusted certificates: " + ec.message()));
  tls.set_verify_mode(ssl::verify_peer);
  beast::ssl_stream<beast::tcp_stream> stream(std::move(tcp_stream), tls);
  SSL* session = stream.native_handle();
  X509_VERIFY_PARAM* param = SSL_get0_param(session);
  error_code not_address;
  asio::ip::make_address(at.host, not_address);
  if (!not_address) {
    X509_VERIFY_PARAM_set1_ip_asc(param, at.host.c_str());
  } else {
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    X509_VERIFY_PARAM_set1_host(param, at.host.c_str(), at.host.size());
    SSL_set_tlsext_host_name(session, at.host.c_str());
  }
  stream.async_handshake(ssl::stream_base::client, yield[ec]);
  if (ec) return errors::Fail(errors::New("TLS with " + at.authority + ": " + ec.message()));
  return Exchange(stream, request, at, limits, yield);
}

}  // namespace

std::optional<ClientAddress> ParseClientAddress(std::string_view url) {
  ClientAddress at;
  const size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return std::nullopt;
  at.scheme = strings::AsciiLower(url.substr(0, scheme_end));
  if (at.scheme != "http" && at.scheme != "https") return std::nullopt;
  std::string_view rest = url.substr(scheme_end + 3);
  const size_t path = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, path);
  rest = path == std::string_view::npos ? std::string_view() : rest.substr(path);
  rest = rest.substr(0, rest.find('#'));
  if (authority.empty() || authority.find('@') != std::string_view::npos) return std::nullopt;
  at.authority = authority;
  std::string_view host = authority, port;
  if (host.front() == '[') {
    const size_t close = host.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    port = host.substr(close + 1);
    host = host.substr(1, close - 1);
    if (!port.empty() && port.front() != ':') return std::nullopt;
    if (!port.empty()) port.remove_prefix(1);
  } else if (const size_t colon = host.rfind(':'); colon != std::string_view::npos) {
    port = host.substr(colon + 1);
    host = host.substr(0, colon);
  }
  if (host.empty() || port.find_first_not_of("0123456789") != std::string_view::npos || port.size() > 5) {
    return std::nullopt;
  }
  at.host = host;
  at.port = port.empty() ? (at.scheme == "https" ? "443" : "80") : std::string(port);
  at.target = rest.empty() || rest.front() != '/' ? "/" + std::string(rest) : std::string(rest);
  return at;
}

bool IsPrivateAddress(std::string_view address) {
  error_code ec;
  const asio::ip::address parsed = asio::ip::make_address(std::string(address), ec);
  return ec || PrivateAddress(parsed);
}

std::string ClientResponse::Header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (strings::EqualsIgnoreCase(key, name)) return value;
  }
  return {};
}

errors::Result<ClientResponse> Fetch(const ClientRequest& request, const ClientLimits& limits) {
  std::optional<ClientAddress> at = ParseClientAddress(request.url);
  if (!at) return errors::Fail(errors::New("not an http(s) address: " + request.url));
  asio::io_context io;
  std::optional<errors::Result<ClientResponse>> result;
  asio::spawn(
      io, [&](asio::yield_context yield) { result.emplace(Run(request, *at, limits, io, yield)); }, asio::detached);
  io.run();
  if (!result) return errors::Fail(errors::New("the request to " + at->authority + " did not finish"));
  return std::move(*result);
}

}  // namespace http

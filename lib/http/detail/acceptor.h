#pragma once

#include <memory>
#include <string_view>

#include "lib/errors/error.h"
#include "lib/http/detail/net.h"

namespace http::detail {

// A listening socket on ":port" or "host:port" (IPv4; an empty host is every
// address, an empty port lets the system choose), on `io`.
errors::Result<std::unique_ptr<tcp::acceptor>> OpenAcceptor(asio::io_context& io, std::string_view address);

// Every connection needs a descriptor: allow as many as the hard limit lets.
void RaiseOpenFileLimit();

}  // namespace http::detail

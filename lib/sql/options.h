#pragma once

#include <chrono>

namespace sql {

// Time limits of every connection, so that a server that stops answering
// ends a call in an error instead of holding it forever. The client applies
// each limit once per network wait: to open the connection (handshake
// included), to read one reply, to send one request.
inline constexpr std::chrono::seconds kConnectTimeout{10};
inline constexpr std::chrono::seconds kReadTimeout{30};
inline constexpr std::chrono::seconds kWriteTimeout{30};

// How the pool opens its connections. Limits are whole seconds of at least 1.
struct Options {
  std::chrono::seconds connectTimeout = kConnectTimeout;
  std::chrono::seconds readTimeout = kReadTimeout;
  std::chrono::seconds writeTimeout = kWriteTimeout;
};

}  // namespace sql

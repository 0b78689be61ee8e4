#include "tests/support/net/http_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <strings.h>

namespace testnet {
namespace {

constexpr int kReadTimeoutMs = 20000;

int ConnectTo(uint16_t port, const char* from = nullptr) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (from != nullptr) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    if (::inet_pton(AF_INET, from, &local.sin_addr) != 1 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
      ::close(fd);
      return -1;
    }
  }
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool IEquals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

std::string Response::Header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (IEquals(key, name)) return value;
  }
  return {};
}

bool Response::HasHeader(std::string_view name) const {
  for (const auto& header : headers) {
    if (IEquals(header.first, name)) return true;
  }
  return false;
}

Connection::Connection(uint16_t port) : fd_(ConnectTo(port)) {}

Connection::Connection(uint16_t port, const char* from) : fd_(ConnectTo(port, from)) {}

Connection::~Connection() {
  if (fd_ >= 0) ::close(fd_);
}

void Connection::SendRaw(std::string_view bytes) {
  while (fd_ >= 0 && !bytes.empty()) {
    ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the server closed; Read reports what it sent
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

bool Connection::Fill() {
  pollfd p{fd_, POLLIN, 0};
  if (::poll(&p, 1, kReadTimeoutMs) <= 0) return false;
  char buffer[65536];
  ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
  if (n <= 0) return false;
  pending_.append(buffer, static_cast<size_t>(n));
  return true;
}

Response Connection::Read(bool head) {
  Response response;
  if (fd_ < 0) return response;
  size_t header_end;
  while ((header_end = pending_.find("\r\n\r\n")) == std::string::npos) {
    if (!Fill()) return response;
  }
  std::string head_text = pending_.substr(0, header_end);
  size_t line_end = head_text.find("\r\n");
  std::string status_line = head_text.substr(0, line_end);
  size_t space = status_line.find(' ');
  if (space == std::string::npos) return response;
  int status = std::atoi(status_line.c_str() + space + 1);

  std::vector<std::pair<std::string, std::string>> headers;
  size_t pos = line_end == std::string::npos ? head_text.size() : line_end + 2;
  while (pos < head_text.size()) {
    size_t end = head_text.find("\r\n", pos);
    if (end == std::string::npos) end = head_text.size();
    std::string line = head_text.substr(pos, end - pos);
    size_t colon = line.find(':');
    if (colon != std::string::npos) {
      std::string value = line.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.erase(0, 1);
      headers.emplace_back(line.substr(0, colon), value);
    }
    pos = end + 2;
  }
  response.headers = std::move(headers);

  size_t body_start = header_end + 4;
  size_t length = 0;
  bool until_close = false;
  if (std::string cl = response.Header("Content-Length"); !cl.empty()) {
    length = std::strtoull(cl.c_str(), nullptr, 10);
  } else if (!(status == 204 || status == 304 || status < 200)) {
    until_close = true;
  }
  if (head || status == 204 || status == 304) length = 0, until_close = false;
  if (until_close) {
    while (Fill()) {
    }
    length = pending_.size() - body_start;
  }
  while (pending_.size() < body_start + length) {
    if (!Fill()) return response;
  }
  response.status = status;
  response.body = pending_.substr(body_start, length);
  response.raw = pending_.substr(0, body_start + length);
  pending_.erase(0, body_start + length);
  return response;
}

Response SendRaw(uint16_t port, std::string_view bytes, bool head) {
  Connection connection(port);
  connection.SendRaw(bytes);
  return connection.Read(head);
}

Response Request(uint16_t port, std::string_view method, std::string_view path,
                 const std::vector<std::string>& headers, std::string_view body) {
  std::string raw;
  raw.append(method).append(" ").append(path).append(" HTTP/1.1\r\nHost: 127.0.0.1\r\n");
  for (const std::string& header : headers) raw.append(header).append("\r\n");
  if (!body.empty() || method == "POST" || method == "PUT" || method == "PATCH") {
    raw.append("Content-Length: ").append(std::to_string(body.size())).append("\r\n");
  }
  raw.append("\r\n").append(body);
  return SendRaw(port, raw, method == "HEAD");
}

Response Get(uint16_t port, std::string_view path, const std::vector<std::string>& headers) {
  return Request(port, "GET", path, headers);
}

// Below the kernel's range for outgoing connections (32768 and up here), so
// the many client connections of a parallel suite never take the port
// between this check and the server's bind.
uint16_t FreePort() {
  static std::atomic<unsigned> next{static_cast<unsigned>(::getpid()) * 7919u};
  constexpr unsigned kFirst = 20000, kCount = 12000;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const auto port = static_cast<uint16_t>(kFirst + next.fetch_add(1) % kCount);
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    if (free) return port;
  }
  return 0;
}

}  // namespace testnet

#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testnet {

struct Response {
  int status = 0;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string raw;  // everything the server sent for this response

  // The first header of that name (case-insensitive); empty when absent.
  std::string Header(std::string_view name) const;
  bool HasHeader(std::string_view name) const;
};

// A keep-alive client connection to 127.0.0.1:port speaking raw HTTP/1.1.
class Connection {
 public:
  explicit Connection(uint16_t port);
  // From another loopback address ("127.0.0.2"): to the server, another client.
  Connection(uint16_t port, const char* from);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool Connected() const { return fd_ >= 0; }
  void SendRaw(std::string_view bytes);
  // Reads one response; `head` for the answer to a HEAD request (no body).
  // A response with status 0 means the connection closed or timed out first.
  Response Read(bool head = false);

 private:
  bool Fill();
  int fd_ = -1;
  std::string pending_;
};

// One request on a fresh connection: "METHOD path" with optional extra
// header lines ("Name: value") and body.
Response Request(uint16_t port, std::string_view method, std::string_view path,
                 const std::vector<std::string>& headers = {}, std::string_view body = {});
Response Get(uint16_t port, std::string_view path, const std::vector<std::string>& headers = {});
// Sends raw bytes on a fresh connection and reads one response.
Response SendRaw(uint16_t port, std::string_view bytes, bool head = false);

// A TCP port nothing listens on right now.
uint16_t FreePort();

}  // namespace testnet

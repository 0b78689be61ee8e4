#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "lib/errors/error.h"
#include "tests/deploy/command.h"

namespace deploytest {

// nginx on loopback ports, run by this test in a folder of its own, with
// the shipped deploy/nginx/blog.conf as deploy/render-nginx renders it for
// the name "localhost", a self-signed certificate made for the occasion,
// and the two instances on `port_a` and `port_b`. The main configuration
// carries the http-level settings of Debian's /etc/nginx/nginx.conf, which
// the template must live with. Stopped when the object goes.
class NginxFront {
 public:
  static errors::Result<std::unique_ptr<NginxFront>> Start(uint16_t port_a, uint16_t port_b);
  ~NginxFront() = default;

  uint16_t HttpsPort() const { return https_port_; }
  uint16_t HttpPort() const { return http_port_; }
  std::filesystem::path Certificate() const { return dir_.Path() / "cert.pem"; }
  std::filesystem::path AcmeRoot() const { return dir_.Path() / "acme"; }
  std::string ErrorLog() const { return ReadFile(dir_.Path() / "error.log"); }

 private:
  NginxFront() = default;

  TempDir dir_;
  uint16_t https_port_ = 0;
  uint16_t http_port_ = 0;
  std::unique_ptr<Child> nginx_;
};

}  // namespace deploytest

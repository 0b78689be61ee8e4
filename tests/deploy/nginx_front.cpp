#include "tests/deploy/nginx_front.h"

#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/support/net/app_process.h"
#include "tests/support/net/http_client.h"

namespace deploytest {
namespace fs = std::filesystem;

namespace {

// Debian's nginx.conf around the template, with this folder for its files.
// Workers run as the test's own user, which owns the folder.
std::string MainConfig(const fs::path& dir, const fs::path& site) {
  const passwd* user = ::getpwuid(::geteuid());
  const std::string d = dir.string();
  return "user " + std::string(user != nullptr ? user->pw_name : "nobody") + ";\n"
         "worker_processes 2;\n"
         "daemon off;\n"
         "pid " + d + "/nginx.pid;\n"
         "error_log " + d + "/error.log;\n"
         "events { worker_connections 768; }\n"
         "http {\n"
         "  client_body_temp_path " + d + "/body;\n"
         "  proxy_temp_path " + d + "/proxy;\n"
         "  fastcgi_temp_path " + d + "/fastcgi;\n"
         "  uwsgi_temp_path " + d + "/uwsgi;\n"
         "  scgi_temp_path " + d + "/scgi;\n"
         "  sendfile on;\n"
         "  tcp_nopush on;\n"
         "  types_hash_max_size 2048;\n"
         "  include /etc/nginx/mime.types;\n"
         "  default_type application/octet-stream;\n"
         "  ssl_protocols TLSv1 TLSv1.1 TLSv1.2 TLSv1.3;\n"
         "  ssl_prefer_server_ciphers on;\n"
         "  access_log " + d + "/access.log;\n"
         "  gzip on;\n"
         "  include " + site.string() + ";\n"
         "}\n";
}

errors::Result<> Check(const CommandResult& run, const std::string& doing) {
  if (run.status == 0) return {};
  return errors::Fail(errors::New(doing + " failed (" + std::to_string(run.status) + "): " + run.err + run.out));
}

}  // namespace

errors::Result<std::unique_ptr<NginxFront>> NginxFront::Start(uint16_t port_a, uint16_t port_b) {
  std::unique_ptr<NginxFront> front(new NginxFront());
  const fs::path dir = front->dir_.Path();
  const fs::path repo = testnet::RequireEnv("TEST_REPO_ROOT");
  fs::create_directories(front->AcmeRoot() / ".well-known" / "acme-challenge");

  auto made = Check(RunCommand({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                "-nodes", "-days", "2", "-subj", "/CN=localhost", "-addext",
                                "subjectAltName=DNS:localhost,IP:127.0.0.1", "-keyout", (dir / "key.pem").string(),
                                "-out", front->Certificate().string()}),
                    "making the certificate");
  if (!made) return errors::Fail(made.error());

  front->https_port_ = testnet::FreePort();
  front->http_port_ = testnet::FreePort();
  CommandResult site = RunCommand(
      {(repo / "deploy" / "render-nginx").string(), "--domain", "localhost", "--cert", front->Certificate().string(),
       "--key", (dir / "key.pem").string(), "--port-a", std::to_string(port_a), "--port-b", std::to_string(port_b),
       "--https-listen", "127.0.0.1:" + std::to_string(front->https_port_), "--http-listen",
       "127.0.0.1:" + std::to_string(front->http_port_), "--acme-root", front->AcmeRoot().string()});
  if (auto rendered = Check(site, "deploy/render-nginx"); !rendered) return errors::Fail(rendered.error());
  WriteFile(dir / "blog.conf", site.out);
  WriteFile(dir / "nginx.conf", MainConfig(dir, dir / "blog.conf"));

  const std::vector<std::string> nginx = {"nginx", "-p", dir.string(), "-c", (dir / "nginx.conf").string(),
                                          "-e", (dir / "error.log").string()};
  std::vector<std::string> test = nginx;
  test.push_back("-t");
  if (auto valid = Check(RunCommand(test), "nginx -t"); !valid) return errors::Fail(valid.error());

  front->nginx_ = std::make_unique<Child>(nginx, dir / "nginx.out");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!testnet::Connection(front->https_port_).Connected() || !testnet::Connection(front->http_port_).Connected()) {
    if (!front->nginx_->Running() || std::chrono::steady_clock::now() > deadline) {
      return errors::Fail(errors::New("nginx did not start: " + ReadFile(dir / "nginx.out") + front->ErrorLog()));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return front;
}

}  // namespace deploytest

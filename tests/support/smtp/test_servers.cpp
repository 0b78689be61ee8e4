#include "tests/support/smtp/test_servers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace smtptest {
namespace {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace

void ServersTest::SetUp() {
  struct Variable {
    const char* name;
    std::string* into;
  };
  const Variable variables[] = {
      {"TEST_SMTP_DIR", &servers.dir},
      {"TEST_SMTP_CA_FILE", &servers.caFile},
      {"TEST_SMTP_USER", &servers.user},
      {"TEST_SMTP_PASSWORD", &servers.password},
      {"TEST_SMTP_PLAIN_PORT", &servers.plainPort},
      {"TEST_SMTP_TLS_PORT", &servers.tlsPort},
      {"TEST_SMTP_TLS_OTHER_PORT", &servers.tlsOtherPort},
      {"TEST_SMTP_NOTLS_HOST", &servers.notlsHost},
      {"TEST_SMTP_NOTLS_PORT", &servers.notlsPort},
      {"TEST_SMTP_STOCK_PORT", &servers.stockPort},
      {"TEST_SMTP_NOEHLO_PORT", &servers.noehloPort},
      {"TEST_SMTP_BADCHALLENGE_PORT", &servers.badchallengePort},
  };
  for (const auto& v : variables) {
    const char* value = std::getenv(v.name);
    if (value == nullptr || *value == '\0') {
      FAIL() << v.name << " is not set: these tests need the SMTP servers of scripts/lib/smtp.sh "
             << "(run them through scripts/test)";
    }
    *v.into = value;
  }
}

std::string UniqueRecipient(const std::string& tag) {
  static std::atomic<int> counter{0};
  return tag + "-" + std::to_string(getpid()) + "-" + std::to_string(++counter) + "@example.test";
}

namespace {

// The message of one stored envelope, when `recipient` is among its recipients.
std::optional<Received> ReadIfFor(const std::filesystem::path& envelope, const std::string& recipient) {
  Received received;
  bool mine = false;
  std::istringstream lines(ReadFile(envelope));
  for (std::string line; std::getline(lines, line);) {
    auto space = line.find(' ');
    std::string key = line.substr(0, space);
    std::string value = space == std::string::npos ? "" : line.substr(space + 1);
    if (key == "mail_from") received.mailFrom = value;
    if (key == "mail_option") received.mailOptions.push_back(value);
    if (key == "rcpt_to") {
      received.rcptTo.push_back(value);
      mine = mine || value == recipient;
    }
    if (key == "auth_login") received.authLogin = value;
  }
  if (!mine) return std::nullopt;
  auto eml = envelope;
  eml.replace_extension().replace_extension(".eml");
  received.bytes = ReadFile(eml);
  return received;
}

}  // namespace

std::optional<Received> FindMessage(const Servers& servers, const std::string& server, const std::string& recipient) {
  std::filesystem::path folder = std::filesystem::path(servers.dir) / server;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".envelope") continue;
    if (auto received = ReadIfFor(entry.path(), recipient)) return received;
  }
  return std::nullopt;
}

std::vector<Received> FindMessages(const Servers& servers, const std::string& server, const std::string& recipient) {
  std::vector<std::filesystem::path> envelopes;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(servers.dir) / server)) {
    if (entry.path().extension() == ".envelope") envelopes.push_back(entry.path());
  }
  // Numbered in the order received, with at least four digits.
  std::sort(envelopes.begin(), envelopes.end(), [](const auto& a, const auto& b) {
    const std::string x = a.filename().string(), y = b.filename().string();
    return x.size() != y.size() ? x.size() < y.size() : x < y;
  });
  std::vector<Received> found;
  for (const auto& envelope : envelopes) {
    if (auto received = ReadIfFor(envelope, recipient)) found.push_back(std::move(*received));
  }
  return found;
}

CommandLog::CommandLog(const Servers& servers, const std::string& server)
    : path_((std::filesystem::path(servers.dir) / server / "commands.log").string()) {
  start_ = static_cast<std::streamoff>(std::filesystem::file_size(path_));
}

std::vector<std::string> CommandLog::Since() const {
  std::ifstream in(path_, std::ios::binary);
  in.seekg(start_);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> CommandLog::Verbs() const {
  std::vector<std::string> verbs;
  for (const auto& line : Since()) verbs.push_back(line.substr(line.find(' ') + 1));
  return verbs;
}

Listener::Listener() {
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(fd_, SOMAXCONN) != 0 ||
      getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    ADD_FAILURE() << "cannot open a listening socket on 127.0.0.1";
    return;
  }
  port_ = ntohs(address.sin_port);
}

Listener::~Listener() {
  if (fd_ >= 0) close(fd_);
}

bool Listener::SomeoneConnected() const {
  // A completed connection waits in the backlog, which makes the socket readable.
  pollfd p{fd_, POLLIN, 0};
  return poll(&p, 1, 0) > 0;
}

void TrustOnly(const std::string& file) { setenv("SSL_CERT_FILE", file.c_str(), 1); }

}  // namespace smtptest

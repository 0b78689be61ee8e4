#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace deploytest {

// One answer as curl saw it: the status (0 when curl got none) and the
// headers in the order they came, names lowered.
struct Answer {
  int status = 0;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string error;  // curl's message when it failed

  std::string Header(std::string_view name) const;  // the first of that name, empty when absent
  int Count(std::string_view name) const;
  std::string Joined(std::string_view name) const;  // every value of that name, joined by ", "
};

// Requests to the front over HTTPS (trusting only the test's certificate)
// or plain HTTP, made with curl, for the host name "localhost" pinned to
// 127.0.0.1.
class FrontClient {
 public:
  FrontClient(uint16_t https_port, uint16_t http_port, std::filesystem::path ca)
      : https_port_(https_port), http_port_(http_port), ca_(std::move(ca)) {}

  std::string Url(std::string_view path) const;  // https://localhost:PORT/path
  std::string PlainUrl(std::string_view path) const;

  // One request; `args` are more curl arguments (-H, -u, --data, --compressed, ...).
  Answer Fetch(const std::string& url, const std::vector<std::string>& args = {}) const;
  Answer Get(std::string_view path, const std::vector<std::string>& args = {}) const { return Fetch(Url(path), args); }

  // The statuses of GETs of `urls`, one after another over one connection
  // where it stays open; 0 for a request that got no answer.
  std::vector<int> Statuses(const std::vector<std::string>& urls, const std::vector<std::string>& args = {}) const;
  // The same, with each answer's body and its Content-Type and Retry-After
  // headers (the only headers kept).
  std::vector<Answer> Answers(const std::vector<std::string>& urls, const std::vector<std::string>& args = {}) const;

 private:
  std::vector<std::string> Curl(const std::vector<std::string>& args) const;

  uint16_t https_port_;
  uint16_t http_port_;
  std::filesystem::path ca_;
};

}  // namespace deploytest

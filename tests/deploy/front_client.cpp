#include "tests/deploy/front_client.h"

#include <strings.h>

#include <algorithm>
#include <sstream>

#include "tests/deploy/command.h"

namespace deploytest {
namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(::tolower(static_cast<unsigned char>(c)));
  return out;
}

// curl -i output: the status line, headers, a blank line, the body.
Answer Parse(const std::string& raw) {
  Answer answer;
  size_t end = raw.find("\r\n\r\n");
  if (end == std::string::npos) return answer;
  std::istringstream head(raw.substr(0, end));
  std::string line;
  std::getline(head, line);
  // "HTTP/1.1 200 OK" or "HTTP/2 200"
  size_t space = line.find(' ');
  if (space != std::string::npos) answer.status = std::atoi(line.c_str() + space + 1);
  while (std::getline(head, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    size_t value = line.find_first_not_of(' ', colon + 1);
    answer.headers.emplace_back(Lower(line.substr(0, colon)),
                                value == std::string::npos ? "" : line.substr(value));
  }
  answer.body = raw.substr(end + 4);
  return answer;
}

}  // namespace

std::string Answer::Header(std::string_view name) const {
  const std::string lowered = Lower(name);
  for (const auto& [key, value] : headers) {
    if (key == lowered) return value;
  }
  return {};
}

int Answer::Count(std::string_view name) const {
  const std::string lowered = Lower(name);
  int count = 0;
  for (const auto& header : headers) count += header.first == lowered;
  return count;
}

std::string Answer::Joined(std::string_view name) const {
  const std::string lowered = Lower(name);
  std::string joined;
  for (const auto& [key, value] : headers) {
    if (key != lowered) continue;
    if (!joined.empty()) joined += ", ";
    joined += value;
  }
  return joined;
}

std::string FrontClient::Url(std::string_view path) const {
  return "https://localhost:" + std::to_string(https_port_) + std::string(path);
}

std::string FrontClient::PlainUrl(std::string_view path) const {
  return "http://localhost:" + std::to_string(http_port_) + std::string(path);
}

std::vector<std::string> FrontClient::Curl(const std::vector<std::string>& args) const {
  std::vector<std::string> argv = {"curl", "-sS", "--max-time", "20", "--cacert", ca_.string(),
                                   "--resolve", "localhost:" + std::to_string(https_port_) + ":127.0.0.1",
                                   "--resolve", "localhost:" + std::to_string(http_port_) + ":127.0.0.1"};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

Answer FrontClient::Fetch(const std::string& url, const std::vector<std::string>& args) const {
  std::vector<std::string> request = args;
  request.insert(request.end(), {"-i", url});
  CommandResult run = RunCommand(Curl(request));
  Answer answer = Parse(run.out);
  if (run.status != 0) answer.error = "curl exited with " + std::to_string(run.status) + ": " + run.err;
  return answer;
}

std::vector<int> FrontClient::Statuses(const std::vector<std::string>& urls, const std::vector<std::string>& args) const {
  std::vector<std::string> request = args;
  request.insert(request.end(), {"-w", "%{http_code}\\n"});
  for (const std::string& url : urls) request.insert(request.end(), {"-o", "/dev/null", url});
  CommandResult run = RunCommand(Curl(request), 60000);
  std::vector<int> statuses;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) statuses.push_back(std::atoi(line.c_str()));
  // A request curl never got to counts as failed too.
  statuses.resize(urls.size(), 0);
  return statuses;
}

std::vector<Answer> FrontClient::Answers(const std::vector<std::string>& urls,
                                         const std::vector<std::string>& args) const {
  // After each body, on a line of its own: the mark, the status and the two headers.
  const std::string mark = "\n@@answer@@ ";
  std::vector<std::string> request = args;
  request.insert(request.end(), {"-w", mark + "%{http_code}|%header{content-type}|%header{retry-after}\\n"});
  request.insert(request.end(), urls.begin(), urls.end());
  const CommandResult run = RunCommand(Curl(request), 60000);
  std::vector<Answer> answers;
  size_t at = 0;
  for (size_t found; (found = run.out.find(mark, at)) != std::string::npos;) {
    Answer answer;
    answer.body = run.out.substr(at, found - at);
    const size_t start = found + mark.size();
    const size_t end = std::min(run.out.find('\n', start), run.out.size());
    std::istringstream fields(run.out.substr(start, end - start));
    std::string status, type, retry;
    std::getline(fields, status, '|');
    std::getline(fields, type, '|');
    std::getline(fields, retry);
    answer.status = std::atoi(status.c_str());
    if (!type.empty()) answer.headers.emplace_back("content-type", type);
    if (!retry.empty()) answer.headers.emplace_back("retry-after", retry);
    answers.push_back(std::move(answer));
    at = end + 1;
  }
  answers.resize(urls.size());
  return answers;
}

}  // namespace deploytest

/*
 * Runs a private database server for one test in a temporary folder, through a control script, the
 * command-line client and signals. Starting makes the folder, starts the server, creates the
 * database and user, and loads the schema. Administrative SQL goes over the socket in that folder,
 * while the code under test gets a TCP host, port and login. The destructor resumes a paused
 * server, stops it and removes the folder, in that order.
 */
#include "tests/support/db/own_server.h"

#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace testdb {
namespace {

// Used both in CREATE USER and in the configuration lines, which have to agree. It goes into the
// SQL as it is, so it must not contain a quote or backslash.
constexpr const char* kPassword = "own-server-password";

// Inside single quotes the shell treats nothing as special, so only the quote itself needs care:
// it is closed, escaped and reopened, and it's becomes 'it'\''s'.
std::string ShellQuoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// The number in the message is the raw wait status, not the exit code: on Linux a command that
// exits with 1 is reported as 256.
errors::Result<> Shell(const std::string& command) {
  if (const int status = std::system(command.c_str()); status != 0) {
    return errors::Fail(errors::New(command + " gave " + std::to_string(status)));
  }
  return {};
}

// The effective user's name is the login for the socket connection; a user id without a passwd
// entry falls back to root.
std::string AdministratorName() {
  const passwd* user = ::getpwuid(::geteuid());
  return user != nullptr ? user->pw_name : "root";
}

}  // namespace

errors::Result<std::unique_ptr<OwnServer>> OwnServer::Start(uint16_t port) {
  char pattern[] = "/tmp/blog-own-db.XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return errors::Fail(errors::New("mkdtemp failed"));
  // Made before the server is started, so that any failure below stops the server and removes the
  // folder through the destructor.
  std::unique_ptr<OwnServer> server(new OwnServer(pattern, port));
  if (auto started = server->Control("start"); !started) return errors::Fail(started.error());
  const std::string sql =
      std::string("CREATE DATABASE blog CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;") +
      "CREATE USER 'blog'@'127.0.0.1' IDENTIFIED BY '" + kPassword + "';" +
      "GRANT ALL PRIVILEGES ON blog.* TO 'blog'@'127.0.0.1';";
  // --no-defaults keeps option files on the machine from changing the connection, and the client
  // accepts it only as its first option.
  if (auto made = Shell("/usr/bin/mariadb --no-defaults -S " + ShellQuoted((server->dir_ / "mysqld.sock").string()) +
                        " -u" + ShellQuoted(AdministratorName()) + " -e " + ShellQuoted(sql));
      !made) {
    return errors::Fail(made.error());
  }
  if (auto schema = server->Load("sql/schema.sql"); !schema) return errors::Fail(schema.error());
  return server;
}

OwnServer::~OwnServer() {
  // A process halted by SIGSTOP does not act on SIGTERM until it is continued, so stopping a
  // paused server would wait in vain.
  if (paused_) (void)Resume();
  (void)Stop();
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

std::vector<std::string> OwnServer::BlogConfig() const {
  return {"DB_HOST=127.0.0.1", "DB_PORT=" + std::to_string(port_), "DB_NAME=blog", "DB_USER=blog",
          std::string("DB_PASSWORD=") + kPassword};
}

errors::Result<> OwnServer::Load(const std::string& repository_file) const {
  const char* root = std::getenv("TEST_REPO_ROOT");
  if (root == nullptr) return errors::Fail(errors::New("TEST_REPO_ROOT is not set: run the tests through scripts/test"));
  // The shell feeds the file to the client as standard input, with "blog" as the current database.
  return Shell("/usr/bin/mariadb --no-defaults -S " + ShellQuoted((dir_ / "mysqld.sock").string()) + " -u" +
               ShellQuoted(AdministratorName()) + " blog < " +
               ShellQuoted((std::filesystem::path(root) / repository_file).string()));
}

// No database is selected, so the query has to name its tables in full, as in blog.some_table.
// NULL comes back as the text "NULL".
errors::Result<std::string> OwnServer::Scalar(const std::string& query) const {
  const std::string command = "/usr/bin/mariadb --no-defaults --batch --skip-column-names -S " +
                              ShellQuoted((dir_ / "mysqld.sock").string()) + " -u" +
                              ShellQuoted(AdministratorName()) + " -e " + ShellQuoted(query);
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return errors::Fail(errors::New("cannot run " + command));
  std::string out;
  char buffer[4096];
  // Reads to the end before `pclose`, so the client is never cut off while it still has output to
  // write.
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  if (const int status = ::pclose(pipe); status != 0) {
    return errors::Fail(errors::New(command + " gave " + std::to_string(status)));
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// `paused_` changes only once the signal was sent, as the destructor relies on it to decide
// whether to resume.
errors::Result<> OwnServer::Pause() {
  if (auto sent = Signal(SIGSTOP); !sent) return sent;
  paused_ = true;
  return {};
}

errors::Result<> OwnServer::Resume() {
  if (auto sent = Signal(SIGCONT); !sent) return sent;
  paused_ = false;
  return {};
}

errors::Result<> OwnServer::Stop() { return Control("stop"); }

errors::Result<> OwnServer::StartAgain() { return Control("start"); }

// `command` goes into the shell line unquoted, so it has to stay a plain word such as "start" or
// "stop". The same folder and port are passed each time, which is how a restart finds its data
// again.
errors::Result<> OwnServer::Control(const std::string& command) const {
  const char* ctl = std::getenv("TEST_DB_CTL");
  if (ctl == nullptr || *ctl == '\0') {
    return errors::Fail(errors::New("TEST_DB_CTL is not set: run the tests through scripts/test"));
  }
  return Shell(ShellQuoted(ctl) + " " + command + " " + ShellQuoted(dir_.string()) + " " + std::to_string(port_));
}

errors::Result<> OwnServer::Signal(int signal) const {
  // The pid is read afresh for each signal, because a server started again is a new process.
  std::ifstream in(dir_ / "mysqld.pid");
  long pid = 0;
  // Zero and negative numbers are refused because `kill` takes them as process groups: 0 would
  // signal the test's own group.
  if (!(in >> pid) || pid <= 0) return errors::Fail(errors::New("no server pid in " + (dir_ / "mysqld.pid").string()));
  if (::kill(static_cast<pid_t>(pid), signal) != 0) {
    return errors::Fail(errors::New("cannot signal the server " + std::to_string(pid)));
  }
  return {};
}

}  // namespace testdb

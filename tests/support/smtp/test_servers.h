#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

// The aiosmtpd servers that scripts/lib/smtp.sh starts, as tests see them.
namespace smtptest {

struct Servers {
  std::string dir;       // TEST_SMTP_DIR: one folder per server
  std::string caFile;    // the throwaway CA that signed the servers' certificates
  std::string user;      // the credentials every server accepts
  std::string password;
  std::string plainPort, tlsPort, tlsOtherPort, notlsHost, notlsPort, stockPort, noehloPort, badchallengePort;
};

// A fixture that fails every test when the servers are not described in the
// environment (run the suite through scripts/test).
class ServersTest : public ::testing::Test {
 protected:
  void SetUp() override;
  Servers servers;
};

// A recipient address no other test uses.
std::string UniqueRecipient(const std::string& tag);

// What a server stored for one received message.
struct Received {
  std::string bytes;  // the message as the server got it, transparency dots removed
  std::string mailFrom;
  std::vector<std::string> mailOptions;
  std::vector<std::string> rcptTo;
  std::string authLogin;
};
// The message that `server` ("plain", "tls", ...) received for `recipient`.
std::optional<Received> FindMessage(const Servers& servers, const std::string& server, const std::string& recipient);
// Every message that `server` received for `recipient`, in the order received.
std::vector<Received> FindMessages(const Servers& servers, const std::string& server, const std::string& recipient);

// The commands a server logs from the moment this object is made on: lines
// "0 EHLO" / "1 AUTH" (1: over TLS), "0 CONNECT" for a new connection and
// "0 *" for a cancelled AUTH exchange.
class CommandLog {
 public:
  CommandLog(const Servers& servers, const std::string& server);
  std::vector<std::string> Since() const;
  // The verbs only, in order, whatever the encryption.
  std::vector<std::string> Verbs() const;

 private:
  std::string path_;
  std::streamoff start_ = 0;
};

// A TCP port on 127.0.0.1 that accepts connections in the kernel but whose
// owner never reads or writes: a silent server, and a way to tell whether
// anyone connected at all.
class Listener {
 public:
  Listener();
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  std::string Port() const { return std::to_string(port_); }
  bool SomeoneConnected() const;

 private:
  int fd_ = -1;
  int port_ = 0;
};

// Points OpenSSL's trust store at `file` for this process.
void TrustOnly(const std::string& file);

}  // namespace smtptest

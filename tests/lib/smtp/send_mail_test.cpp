#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "lib/smtp/smtp.h"
#include "tests/support/smtp/test_servers.h"

namespace {

using smtptest::CommandLog;
using smtptest::FindMessage;
using smtptest::Listener;
using smtptest::UniqueRecipient;

// LOGIN with the usual "Username:" / "Password:" prompts, remembering what
// the client told it.
class RecordingAuth : public smtp::Auth {
 public:
  RecordingAuth(std::string user, std::string password) : user_(std::move(user)), password_(std::move(password)) {}

  errors::Result<smtp::AuthStart> Start(const smtp::ServerInfo& server) override {
    server_ = server;
    if (refusal_) return errors::Fail(*refusal_);
    return smtp::AuthStart{"LOGIN", std::nullopt};
  }

  errors::Result<std::optional<std::string>> Next(std::string_view challenge, bool more) override {
    calls_.push_back({std::string(challenge), more});
    if (!more) return std::nullopt;
    if (challenge == "Username:") return user_;
    if (challenge == "Password:") return password_;
    return errors::Fail(errors::New("test: unknown challenge"));
  }

  void RefuseWith(errors::Error error) { refusal_ = std::move(error); }
  const std::optional<smtp::ServerInfo>& Server() const { return server_; }
  struct Call {
    std::string challenge;
    bool more;
    bool operator==(const Call&) const = default;
  };
  const std::vector<Call>& Calls() const { return calls_; }

 private:
  std::string user_, password_;
  std::optional<errors::Error> refusal_;
  std::optional<smtp::ServerInfo> server_;
  std::vector<Call> calls_;
};

bool Contains(const std::vector<std::string>& items, const std::string& item) {
  return std::find(items.begin(), items.end(), item) != items.end();
}

// A server on 127.0.0.1 for one connection that takes its time: it waits
// `delay` before its greeting and before each reply, and otherwise plays a
// well-behaved LOGIN server without STARTTLS.
class SlowServer {
 public:
  explicit SlowServer(std::chrono::milliseconds delay) : delay_(delay) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(listener_, 1) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      ADD_FAILURE() << "cannot open a listening socket on 127.0.0.1";
      return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }

  ~SlowServer() {
    // Wakes the thread wherever it blocks.
    if (int client = client_.load(); client >= 0) shutdown(client, SHUT_RDWR);
    if (listener_ >= 0) shutdown(listener_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    if (client_ >= 0) close(client_);
    if (listener_ >= 0) close(listener_);
  }
  SlowServer(const SlowServer&) = delete;
  SlowServer& operator=(const SlowServer&) = delete;

  std::string Port() const { return std::to_string(port_); }
  // How many of its replies were sent, the greeting included.
  int Replies() const { return replies_.load(); }

 private:
  void Serve() {
    int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return;
    client_ = client;
    if (!Reply("220 slow.test ESMTP")) return;
    bool inData = false;
    std::string input;
    char buffer[4096];
    for (;;) {
      ssize_t got = recv(client, buffer, sizeof buffer, 0);
      if (got <= 0) return;
      input.append(buffer, static_cast<size_t>(got));
      for (size_t end; (end = input.find("\r\n")) != std::string::npos;) {
        std::string line = input.substr(0, end);
        input.erase(0, end + 2);
        if (inData) {
          if (line != ".") continue;
          inData = false;
          if (!Reply("250 2.0.0 Accepted")) return;
          continue;
        }
        if (!Reply(Answer(line))) return;
        inData = line == "DATA";
      }
    }
  }

  std::string Answer(const std::string& line) {
    if (auth_ == AuthStep::askedUser) {
      auth_ = AuthStep::askedPassword;
      return "334 UGFzc3dvcmQ6";  // "Password:"
    }
    if (auth_ == AuthStep::askedPassword) {
      auth_ = AuthStep::none;
      return "235 2.7.0 Authentication successful";
    }
    std::string verb = line.substr(0, line.find(' '));
    if (verb == "EHLO") return "250-slow.test\r\n250 AUTH LOGIN";
    if (verb == "AUTH") {
      auth_ = AuthStep::askedUser;
      return "334 VXNlcm5hbWU6";  // "Username:"
    }
    if (verb == "MAIL" || verb == "RCPT") return "250 2.1.0 OK";
    if (verb == "DATA") return "354 Go ahead";
    if (verb == "QUIT") return "221 Bye";
    return "500 5.5.2 Unknown command";
  }

  bool Reply(const std::string& text) {
    std::this_thread::sleep_for(delay_);
    std::string wire = text + "\r\n";
    if (send(client_, wire.data(), wire.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(wire.size())) return false;
    ++replies_;
    return true;
  }

  std::chrono::milliseconds delay_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<int> client_{-1};
  std::atomic<int> replies_{0};
  enum class AuthStep { none, askedUser, askedPassword } auth_ = AuthStep::none;
  std::thread thread_;
};

class SendMailTest : public smtptest::ServersTest {
 protected:
  RecordingAuth Auth() const { return RecordingAuth(servers.user, servers.password); }
};

TEST_F(SendMailTest, DeliversOverPlainLocalConnection) {
  auto auth = Auth();
  std::string first = UniqueRecipient("plain-a"), second = UniqueRecipient("plain-b");
  // Bare LFs, lines that begin with a dot and a lone "." line, which must not
  // end the data early.
  std::string message = "Subject: wire\n\n.leading dot\r\nmiddle\n.\n..two dots\n";
  auto sent = smtp::SendMail("localhost:" + servers.plainPort, auth, servers.user, {first, second}, message);
  ASSERT_TRUE(sent.has_value()) << sent.error().Message();

  auto received = FindMessage(servers, "plain", first);
  ASSERT_TRUE(received.has_value());
  EXPECT_EQ(received->bytes, "Subject: wire\r\n\r\n.leading dot\r\nmiddle\r\n.\r\n..two dots\r\n");
  EXPECT_EQ(received->mailFrom, servers.user);
  EXPECT_EQ(received->rcptTo, (std::vector<std::string>{first, second}));
  EXPECT_EQ(received->authLogin, servers.user);
  // The server offers both, so MAIL FROM carries both.
  EXPECT_EQ(received->mailOptions, (std::vector<std::string>{"BODY=8BITMIME", "SMTPUTF8"}));

  ASSERT_TRUE(auth.Server().has_value());
  EXPECT_EQ(auth.Server()->name, "localhost");
  EXPECT_FALSE(auth.Server()->tls);
  EXPECT_EQ(auth.Server()->mechanisms, (std::vector<std::string>{"LOGIN", "PLAIN"}));
  ASSERT_EQ(auth.Calls().size(), 3u);
  EXPECT_EQ(auth.Calls()[0], (RecordingAuth::Call{"Username:", true}));
  EXPECT_EQ(auth.Calls()[1], (RecordingAuth::Call{"Password:", true}));
  EXPECT_FALSE(auth.Calls()[2].more);  // the 235 reply, its text undecoded
  EXPECT_EQ(auth.Calls()[2].challenge, "2.7.0 Authentication successful");
}

TEST_F(SendMailTest, UpgradesToTlsBeforeAuthenticating) {
  smtptest::TrustOnly(servers.caFile);
  CommandLog log(servers, "tls");
  auto auth = Auth();
  std::string to = UniqueRecipient("tls");
  auto sent = smtp::SendMail("localhost:" + servers.tlsPort, auth, servers.user, {to}, "Subject: tls\r\n\r\nbody\r\n");
  ASSERT_TRUE(sent.has_value()) << sent.error().Message();

  ASSERT_TRUE(auth.Server().has_value());
  EXPECT_TRUE(auth.Server()->tls);
  EXPECT_EQ(log.Since(), (std::vector<std::string>{"0 CONNECT", "0 EHLO", "0 STARTTLS", "1 EHLO", "1 AUTH", "1 MAIL",
                                                   "1 RCPT", "1 DATA", "1 QUIT"}));
  auto received = FindMessage(servers, "tls", to);
  ASSERT_TRUE(received.has_value());
  EXPECT_EQ(received->bytes, "Subject: tls\r\n\r\nbody\r\n");
  // No SMTPUTF8 on offer here: only the 8BITMIME parameter goes out.
  EXPECT_EQ(received->mailOptions, (std::vector<std::string>{"BODY=8BITMIME"}));
}

TEST_F(SendMailTest, CertificateThatDoesNotProveTheServerEndsTheExchange) {
  struct Case {
    std::string name, host, port, trust, why;
  } cases[] = {
      {"address not in the certificate", "127.0.0.1", servers.tlsPort, servers.caFile, "IP address mismatch"},
      {"name not in the certificate", "localhost", servers.tlsOtherPort, servers.caFile, "hostname mismatch"},
      {"issuer not trusted", "localhost", servers.tlsPort, servers.dir + "/certs/other.pem",
       "unable to get local issuer certificate"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    smtptest::TrustOnly(c.trust);
    CommandLog log(servers, c.port == servers.tlsPort ? "tls" : "tls_other");
    auto auth = Auth();
    auto sent = smtp::SendMail(c.host + ":" + c.port, auth, servers.user, {UniqueRecipient("badcert")}, "x\r\n");
    ASSERT_FALSE(sent.has_value());
    EXPECT_EQ(sent.error().Message(), "smtp: TLS with " + c.host + ": certificate not accepted: " + c.why);
    EXPECT_FALSE(auth.Server().has_value());
    EXPECT_EQ(log.Verbs(), (std::vector<std::string>{"CONNECT", "EHLO", "STARTTLS"}));
  }
}

TEST_F(SendMailTest, RefusedStartQuitsWithoutAuth) {
  CommandLog log(servers, "plain");
  auto auth = Auth();
  errors::Error refusal = errors::New("not over this connection");
  auth.RefuseWith(refusal);
  auto sent = smtp::SendMail("localhost:" + servers.plainPort, auth, servers.user, {UniqueRecipient("refused")}, "x\r\n");
  ASSERT_FALSE(sent.has_value());
  EXPECT_TRUE(sent.error() == refusal);  // returned unchanged
  EXPECT_EQ(log.Verbs(), (std::vector<std::string>{"CONNECT", "EHLO", "QUIT"}));
  EXPECT_TRUE(auth.Calls().empty());
}

TEST_F(SendMailTest, RejectionsCarryTheServersCodeAndText) {
  struct Case {
    std::string name, password, recipient, error;
  } cases[] = {
      {"wrong password", "wrong-" + servers.password, "someone@example.test",
       "smtp: unexpected reply to AUTH LOGIN: 535 5.7.8 Authentication credentials invalid"},
      {"recipient refused", servers.password, "nobody@rejected.test",
       "smtp: unexpected reply to RCPT TO:<nobody@rejected.test>: 550 5.1.1 Recipient rejected"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingAuth auth(servers.user, c.password);
    auto sent = smtp::SendMail("localhost:" + servers.plainPort, auth, servers.user, {c.recipient}, "x\r\n");
    ASSERT_FALSE(sent.has_value());
    EXPECT_EQ(sent.error().Message(), c.error);
  }
}

TEST_F(SendMailTest, FallsBackToHeloWhenEhloIsRefused) {
  CommandLog log(servers, "noehlo");
  auto auth = Auth();
  auto sent = smtp::SendMail("localhost:" + servers.noehloPort, auth, servers.user, {UniqueRecipient("helo")}, "x\r\n");
  ASSERT_FALSE(sent.has_value());
  // HELO tells of no extensions, so there is no AUTH to use.
  EXPECT_EQ(sent.error().Message(), "smtp: the server does not offer AUTH");
  EXPECT_EQ(log.Verbs(), (std::vector<std::string>{"CONNECT", "EHLO", "HELO"}));
}

TEST_F(SendMailTest, ChallengeThatIsNotBase64CancelsTheExchange) {
  CommandLog log(servers, "badchallenge");
  auto auth = Auth();
  auto sent = smtp::SendMail("localhost:" + servers.badchallengePort, auth, servers.user, {UniqueRecipient("b64")}, "x\r\n");
  ASSERT_FALSE(sent.has_value());
  EXPECT_EQ(sent.error().Message(), "smtp: the server's AUTH challenge is not valid base64");
  EXPECT_TRUE(auth.Calls().empty());
  auto verbs = log.Verbs();
  EXPECT_TRUE(Contains(verbs, "*")) << "the client did not cancel with \"*\"";
  EXPECT_FALSE(Contains(verbs, "MAIL"));
}

TEST_F(SendMailTest, LineBreakInAnAddressIsRefusedBeforeConnecting) {
  struct Case {
    std::string from, to, error;
  } cases[] = {
      {"a@example.test\r\nRCPT TO:<b@example.test>", "c@example.test", "smtp: the sender address contains CR or LF"},
      {"a@example.test", "c@example.test\nDATA", "smtp: a recipient address contains CR or LF"},
      {"a@example.test", "c@example.test\r", "smtp: a recipient address contains CR or LF"},
  };
  Listener listener;
  for (const auto& c : cases) {
    auto auth = Auth();
    auto sent = smtp::SendMail("127.0.0.1:" + listener.Port(), auth, c.from, {c.to}, "x\r\n");
    ASSERT_FALSE(sent.has_value());
    EXPECT_EQ(sent.error().Message(), c.error);
  }
  EXPECT_FALSE(listener.SomeoneConnected());
}

TEST_F(SendMailTest, SilentServerFailsAtTheReplyLimit) {
  Listener silent;  // accepts the connection, never greets
  auto auth = Auth();
  smtp::Options options;
  options.replyTimeout = std::chrono::milliseconds(300);
  auto sent = smtp::SendMail("127.0.0.1:" + silent.Port(), auth, servers.user, {"a@example.test"}, "x\r\n", options);
  ASSERT_FALSE(sent.has_value());
  EXPECT_EQ(sent.error().Message(), "smtp: no reply from the server within 300 ms");
  EXPECT_TRUE(silent.SomeoneConnected());
}

TEST_F(SendMailTest, WholeExchangeIsBoundedThoughEveryReplyComesInTime) {
  // Ten replies of 150 ms each: every one well within the reply limit, the
  // whole far beyond the exchange's.
  SlowServer slow(std::chrono::milliseconds(150));
  auto auth = Auth();
  smtp::Options options;
  options.replyTimeout = std::chrono::seconds(5);
  options.exchangeTimeout = std::chrono::milliseconds(700);
  auto sent = smtp::SendMail("127.0.0.1:" + slow.Port(), auth, servers.user, {"a@example.test"}, "x\r\n", options);
  ASSERT_FALSE(sent.has_value());
  EXPECT_EQ(sent.error().Message(), "smtp: the exchange with the server did not finish within 700 ms");
  // It was the sum of the steps that ran out, not a single one.
  EXPECT_GE(slow.Replies(), 2);
}

TEST_F(SendMailTest, ExchangeLimitEndsAWaitBeforeTheStepLimit) {
  Listener silent;
  auto auth = Auth();
  smtp::Options options;
  options.replyTimeout = std::chrono::seconds(5);
  options.exchangeTimeout = std::chrono::milliseconds(300);
  auto sent = smtp::SendMail("127.0.0.1:" + silent.Port(), auth, servers.user, {"a@example.test"}, "x\r\n", options);
  ASSERT_FALSE(sent.has_value());
  EXPECT_EQ(sent.error().Message(), "smtp: the exchange with the server did not finish within 300 ms");
}

TEST_F(SendMailTest, UnreachableServerNamesWhatFailed) {
  std::string port;
  {
    Listener closed;  // a port that is free again once this closes
    port = closed.Port();
  }
  auto auth = Auth();
  auto sent = smtp::SendMail("127.0.0.1:" + port, auth, servers.user, {"a@example.test"}, "x\r\n");
  ASSERT_FALSE(sent.has_value());
  EXPECT_EQ(sent.error().Message(), "smtp: connecting to 127.0.0.1 port " + port + ": Connection refused");
}

// Sends through one loop to a server that accepts and never greets, and
// tells, for each send, when it ended since the first began and its error.
struct Ending {
  std::chrono::milliseconds after;
  std::string error;
};
std::vector<Ending> SendAllAtOnce(const std::string& address, const std::string& from, int sends,
                                  const smtp::Options& options) {
  std::vector<RecordingAuth> auths(sends, RecordingAuth(from, "secret"));
  std::mutex mutex;
  std::condition_variable ended;
  std::vector<Ending> endings;
  smtp::MailLoop loop;  // goes first: nothing above is touched after it
  auto start = std::chrono::steady_clock::now();
  for (auto& auth : auths) {
    loop.Send(address, auth, from, {"a@example.test"}, "x\r\n", options, [&](errors::Result<> sent) {
      auto after = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
      std::lock_guard lock(mutex);
      endings.push_back({after, sent ? "" : sent.error().Message()});
      ended.notify_one();
    });
  }
  std::unique_lock lock(mutex);
  ended.wait(lock, [&] { return endings.size() == auths.size(); });
  return endings;
}

// One loop waits on every exchange at once: each ends at its own reply limit,
// none queues behind another, and a burst of host lookups beyond the places
// for lookup threads waits for a place instead of failing.
TEST_F(SendMailTest, OneLoopWaitsOnManySilentServersAtOnce) {
  Listener silent;
  smtp::Options options;
  options.replyTimeout = std::chrono::milliseconds(500);
  for (const std::string host : {"127.0.0.1", "localhost"}) {
    SCOPED_TRACE(host);
    for (const auto& ending : SendAllAtOnce(host + ":" + silent.Port(), servers.user, 100, options)) {
      EXPECT_EQ(ending.error, "smtp: no reply from the server within 500 ms");
      EXPECT_GE(ending.after.count(), 500);
      EXPECT_LT(ending.after.count(), 900);
    }
  }
}

}  // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "internal/interfaces/env.h"
#include "internal/services/mailer/mailer.h"
#include "internal/services/mailer/message.h"
#include "tests/support/env/settings.h"
#include "tests/support/smtp/test_servers.h"

namespace {

using smtptest::CommandLog;
using smtptest::FindMessage;
using smtptest::UniqueRecipient;

using Settings = std::unique_ptr<interfaces::IEnv>;

// Settings as the configuration file gives them; only the mail ones matter.
Settings MailSettings(const std::string& host, const std::string& port, const std::string& user,
                      const std::string& password) {
  return testenv::Settings()
      .Set("SMTP_HOST", host)
      .Set("SMTP_PORT", port)
      .Set("SMTP_USER", user)
      .Set("SMTP_PASSWORD", password)
      .Read();
}

class MailerTest : public smtptest::ServersTest {
 protected:
  Settings On(const std::string& host, const std::string& port) const {
    return MailSettings(host, port, servers.user, servers.password);
  }
};

TEST_F(MailerTest, DeliversExactlyTheComposedMessage) {
  auto mailer = mailer::Init(*On("localhost", servers.plainPort));
  std::string to = UniqueRecipient("report");
  std::string subject = "Ошибка на сайте example.com";
  // Lines that begin with a dot travel stuffed and arrive as they were.
  std::string text = "Код: 500\r\n.Текст: точка в начале\r\n.\r\n..две";
  auto sent = mailer->Send(context::Background(), to, subject, text);
  ASSERT_TRUE(sent.has_value()) << sent.error().Message();

  auto received = FindMessage(servers, "plain", to);
  ASSERT_TRUE(received.has_value());
  EXPECT_EQ(received->bytes, mailer::ComposeMessage(to, servers.user, subject, text));
  EXPECT_EQ(received->mailFrom, servers.user);
  EXPECT_EQ(received->rcptTo, std::vector<std::string>{to});
  EXPECT_EQ(received->authLogin, servers.user);
}

TEST_F(MailerTest, SettingsAreUsedWithoutTheSpacesAroundThem) {
  auto mailer = mailer::Init(*MailSettings(" localhost\t", " " + servers.plainPort + " ", "  " + servers.user + " ",
                                      "\t" + servers.password + "  "));
  std::string to = UniqueRecipient("trimmed");
  auto sent = mailer->Send(context::Background(), to, "s", "t");
  ASSERT_TRUE(sent.has_value()) << sent.error().Message();
  auto received = FindMessage(servers, "plain", to);
  ASSERT_TRUE(received.has_value());
  EXPECT_EQ(received->bytes, mailer::ComposeMessage(to, servers.user, "s", "t"));
  EXPECT_EQ(received->mailFrom, servers.user);
  EXPECT_EQ(received->authLogin, servers.user);  // and the server took the trimmed password
}

TEST_F(MailerTest, DeliversOverStartTls) {
  smtptest::TrustOnly(servers.caFile);
  CommandLog log(servers, "tls");
  auto mailer = mailer::Init(*On("localhost", servers.tlsPort));
  std::string to = UniqueRecipient("tls");
  auto sent = mailer->Send(context::Background(), to, "s", "over TLS");
  ASSERT_TRUE(sent.has_value()) << sent.error().Message();
  auto received = FindMessage(servers, "tls", to);
  ASSERT_TRUE(received.has_value());
  EXPECT_EQ(received->bytes, mailer::ComposeMessage(to, servers.user, "s", "over TLS"));
  // The credentials went only over the encrypted connection.
  auto lines = log.Since();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "1 AUTH"), lines.end());
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "0 AUTH"), lines.end());
}

TEST_F(MailerTest, ServerUnderANameItsCertificateDoesNotCarryIsRefused) {
  struct Case {
    std::string host, port, server;
  } cases[] = {
      // The certificate is for localhost only, not for its address.
      {"127.0.0.1", servers.tlsPort, "tls"},
      // Signed by the trusted CA, but for mail.other.test.
      {"localhost", servers.tlsOtherPort, "tls_other"},
  };
  smtptest::TrustOnly(servers.caFile);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host + " on the " + c.server + " server");
    CommandLog log(servers, c.server);
    auto mailer = mailer::Init(*On(c.host, c.port));
    std::string to = UniqueRecipient("mismatch");
    auto sent = mailer->Send(context::Background(), to, "s", "t");
    ASSERT_FALSE(sent.has_value());
    EXPECT_TRUE(sent.error().Message().starts_with("smtp: TLS with " + c.host + ": certificate not accepted"))
        << sent.error().Message();
    EXPECT_EQ(log.Verbs(), (std::vector<std::string>{"CONNECT", "EHLO", "STARTTLS"}));
    EXPECT_FALSE(FindMessage(servers, c.server, to).has_value());
  }
}

TEST_F(MailerTest, RemoteServerWithoutTlsGetsNoCredentials) {
  CommandLog log(servers, "notls");
  auto mailer = mailer::Init(*On(servers.notlsHost, servers.notlsPort));
  auto sent = mailer->Send(context::Background(), UniqueRecipient("notls"), "s", "t");
  ASSERT_FALSE(sent.has_value());
  EXPECT_EQ(sent.error().Message(),
            "smtp: refusing to send credentials over an unencrypted connection to " + servers.notlsHost);
  // It offered AUTH in plain, and never got it.
  EXPECT_EQ(log.Verbs(), (std::vector<std::string>{"CONNECT", "EHLO", "QUIT"}));
}

TEST_F(MailerTest, StockLoginChallengeIsRefused) {
  CommandLog log(servers, "stock");
  auto mailer = mailer::Init(*On("localhost", servers.stockPort));
  std::string to = UniqueRecipient("stock");
  auto sent = mailer->Send(context::Background(), to, "s", "t");
  ASSERT_FALSE(sent.has_value());
  EXPECT_TRUE(sent.error().Message().starts_with("unexpected server challenge: user name")) << sent.error().Message();
  auto verbs = log.Verbs();
  EXPECT_NE(std::find(verbs.begin(), verbs.end(), "*"), verbs.end()) << "the client did not cancel with \"*\"";
  EXPECT_FALSE(FindMessage(servers, "stock", to).has_value());
}

TEST_F(MailerTest, IncompleteSettingsDisableTheMailer) {
  smtptest::Listener listener;
  struct Case {
    std::string name;
    Settings settings;
  } cases[] = {
      {"password of spaces", MailSettings("127.0.0.1", listener.Port(), servers.user, "   ")},
      {"no password", MailSettings("127.0.0.1", listener.Port(), servers.user, "")},
      {"no user", MailSettings("127.0.0.1", listener.Port(), "\t", servers.password)},
      {"no port", MailSettings("127.0.0.1", " ", servers.user, servers.password)},
      {"no host", MailSettings("", listener.Port(), servers.user, servers.password)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto sent = mailer::Init(*c.settings)->Send(context::Background(), "admin@example.test", "s", "t");
    EXPECT_TRUE(sent.has_value()) << sent.error().Message();
  }
  EXPECT_FALSE(listener.SomeoneConnected());
}

}  // namespace

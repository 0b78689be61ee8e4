#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "internal/services/mailer/mailer_auth.h"

namespace {

TEST(MailerAuthNext, AnswersLoginChallengesAndRefusesOthers) {
  struct Case {
    std::string challenge;
    bool more;
    std::optional<std::string> answer;  // empty: no answer
    std::string error;                  // non-empty: Next fails with it
  } cases[] = {
      {"Username:", true, "blog@example.com", ""},
      {"Password:", true, " p@ss word ", ""},
      {"USERNAME", true, "blog@example.com", ""},
      {" Password: ", true, " p@ss word ", ""},
      {"\tusername:\r\n", true, "blog@example.com", ""},
      {"User Name:", true, std::nullopt, "unexpected server challenge: user name"},
      {"Password::", true, std::nullopt, "unexpected server challenge: password:"},
      {"Username :", true, std::nullopt, "unexpected server challenge: username "},
      {std::string("User Name\0", 10), true, std::nullopt, std::string("unexpected server challenge: user name\0", 39)},
      {"", true, std::nullopt, "unexpected server challenge: "},
      // Lower case for every letter, not only ASCII ones.
      {"Пароль:", true, std::nullopt, "unexpected server challenge: пароль"},
      {"ИМЯ ПОЛЬЗОВАТЕЛЯ:", true, std::nullopt, "unexpected server challenge: имя пользователя"},
      {"ÜBER Ⱥ:", true, std::nullopt, "unexpected server challenge: über ⱥ"},  // ⱥ is a byte longer than Ⱥ
      {"\xFFUSER\xD0:", true, std::nullopt, "unexpected server challenge: \xFFuser\xD0"},  // not UTF-8: kept
      // The final 235 reply ends the exchange whatever it says.
      {"2.7.0 Authentication successful", false, std::nullopt, ""},
      {"Username:", false, std::nullopt, ""},
      {"User Name:", false, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("challenge \"" + c.challenge + "\"");
    // The answers are the fields' bytes as they are, spaces included.
    mailer::mailerAuth auth("blog@example.com", " p@ss word ");
    auto next = auth.Next(c.challenge, c.more);
    if (!c.error.empty()) {
      ASSERT_FALSE(next.has_value());
      EXPECT_EQ(next.error().Message(), c.error);
      continue;
    }
    ASSERT_TRUE(next.has_value()) << next.error().Message();
    EXPECT_EQ(*next, c.answer);
  }
}

TEST(MailerAuthStart, LoginOnlyOverTlsOrToThisMachine) {
  struct Case {
    std::string name;
    bool tls;
    bool accepted;
  } cases[] = {
      {"localhost", false, true},
      {"127.0.0.1", false, true},
      {"::1", false, true},
      {"smtp.example.com", true, true},
      {"127.0.0.2", true, true},
      {"smtp.example.com", false, false},
      {"127.0.0.2", false, false},
      {"LOCALHOST", false, false},
      {"localhost.", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + (c.tls ? " over TLS" : " in plain"));
    mailer::mailerAuth auth("blog@example.com", "secret");
    auto start = auth.Start(smtp::ServerInfo{c.name, c.tls, {"PLAIN", "LOGIN"}});
    ASSERT_EQ(start.has_value(), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(start->mechanism, "LOGIN");
      EXPECT_FALSE(start->initialResponse.has_value());
    } else {
      EXPECT_EQ(start.error().Message(), "smtp: refusing to send credentials over an unencrypted connection to " + c.name);
    }
  }
}

}  // namespace

#include <gtest/gtest.h>

#include <string>

#include "internal/services/mailer/message.h"

namespace {

TEST(ComposeMessage, HeaderLinesEmptyLineAndTextEachEndedByCrLf) {
  struct Case {
    std::string recipient, from, subject, text, message;
  } cases[] = {
      {"admin@example.com", "blog@example.com", "Ошибка на сайте example.com", "Код: 500\r\nТекст: boom",
       "To: admin@example.com\r\n"
       "From: blog@example.com\r\n"
       "Subject: Ошибка на сайте example.com\r\n"
       "Content-Type: text/plain; charset=\"UTF-8\"\r\n"
       "\r\n"
       "Код: 500\r\nТекст: boom\r\n"},
      {"a@b", "c@d", "", "",
       "To: a@b\r\nFrom: c@d\r\nSubject: \r\nContent-Type: text/plain; charset=\"UTF-8\"\r\n\r\n\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mailer::ComposeMessage(c.recipient, c.from, c.subject, c.text), c.message);
  }
}

}  // namespace

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/smtp/address.h"
#include "lib/smtp/data.h"
#include "lib/smtp/reply.h"

namespace {

TEST(ReplyReader, AssemblesSingleAndMultiLineReplies) {
  struct Case {
    std::vector<std::string> wire;
    int code;
    std::vector<std::string> lines;
  } cases[] = {
      {{"220 smtp.test ESMTP ready"}, 220, {"smtp.test ESMTP ready"}},
      {{"250-smtp.test", "250-8BITMIME", "250-AUTH LOGIN PLAIN", "250 HELP"},
       250,
       {"smtp.test", "8BITMIME", "AUTH LOGIN PLAIN", "HELP"}},
      {{"250"}, 250, {""}},
      {{"334 "}, 334, {""}},
      {{"550-", "550 no"}, 550, {"", "no"}},
  };
  for (const auto& c : cases) {
    smtp::ReplyReader reader;
    for (size_t i = 0; i < c.wire.size(); ++i) {
      auto complete = reader.Feed(c.wire[i]);
      ASSERT_TRUE(complete.has_value()) << c.wire[i] << ": " << complete.error().Message();
      EXPECT_EQ(*complete, i + 1 == c.wire.size()) << c.wire[i];
    }
    smtp::Reply reply = reader.Take();
    EXPECT_EQ(reply.code, c.code);
    EXPECT_EQ(reply.lines, c.lines);
  }
}

TEST(ReplyReader, RefusesMalformedLines) {
  struct Case {
    std::vector<std::string> wire;  // the last line is the bad one
  } cases[] = {
      {{""}}, {{"25"}}, {{"2x0 ok"}}, {{"250_ok"}}, {{"OK 250"}}, {{"250-a", "251 b"}},
  };
  for (const auto& c : cases) {
    smtp::ReplyReader reader;
    for (size_t i = 0; i + 1 < c.wire.size(); ++i) ASSERT_TRUE(reader.Feed(c.wire[i]).has_value());
    auto last = reader.Feed(c.wire.back());
    ASSERT_FALSE(last.has_value()) << c.wire.back();
    EXPECT_TRUE(last.error().Message().starts_with("smtp: ")) << last.error().Message();
  }
}

TEST(ParseExtensions, KeywordsInUpperCaseWithTheirParameters) {
  smtp::Reply ehlo{250, {"smtp.test greets localhost", "8bitmime", "AUTH LOGIN PLAIN", "SIZE 1000", "starttls", "HELP"}};
  smtp::Extensions expected{{"8BITMIME", ""}, {"AUTH", "LOGIN PLAIN"}, {"SIZE", "1000"}, {"STARTTLS", ""}, {"HELP", ""}};
  EXPECT_EQ(smtp::ParseExtensions(ehlo), expected);
  // The greeting line is the server's name, never an extension.
  EXPECT_TRUE(smtp::ParseExtensions(smtp::Reply{250, {"STARTTLS"}}).empty());
}

TEST(DataBody, StuffsDotsAndSendsEveryLineEndAsCrLf) {
  struct Case {
    std::string message, wire;
  } cases[] = {
      {"", ".\r\n"},
      {"a\r\nb\r\n", "a\r\nb\r\n.\r\n"},
      {"a\nb", "a\r\nb\r\n.\r\n"},
      {"\n\n", "\r\n\r\n.\r\n"},
      {".a\n..b\r\n.\r\n", "..a\r\n...b\r\n..\r\n.\r\n"},
      {".", "..\r\n.\r\n"},
      {"a.b\n x.\n", "a.b\r\n x.\r\n.\r\n"},
      {"a\rb\n", "a\rb\r\n.\r\n"},  // a lone CR is no line end
      {"Тема\n.скрыто", "Тема\r\n..скрыто\r\n.\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(smtp::DataBody(c.message), c.wire) << c.message;
}

TEST(SplitAddress, HostAndPort) {
  struct Case {
    std::string address, host, port;
  } cases[] = {
      {"localhost:25", "localhost", "25"},
      {"mail.example.com:587", "mail.example.com", "587"},
      {"[::1]:2525", "::1", "2525"},
      {"::1:2525", "::1", "2525"},
  };
  for (const auto& c : cases) {
    auto split = smtp::SplitAddress(c.address);
    ASSERT_TRUE(split.has_value()) << c.address;
    EXPECT_EQ(split->host, c.host);
    EXPECT_EQ(split->port, c.port);
  }
  for (std::string bad : {"localhost", ":25", "localhost:", "[::1]2525", "[::1", "[]:25"}) {
    auto split = smtp::SplitAddress(bad);
    ASSERT_FALSE(split.has_value()) << bad;
    EXPECT_EQ(split.error().Message(), "smtp: invalid server address \"" + bad + "\"");
  }
}

}  // namespace

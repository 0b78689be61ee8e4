#include "lib/sql/data_source.h"

#include <gtest/gtest.h>

#include "lib/sql/db.h"

namespace {

struct Readable {
  const char* text;
  sql::DataSource want;
};

TEST(ParseDataSource, ReadsEveryPart) {
  const Readable cases[] = {
      {"blog:secret@tcp(127.0.0.1:3306)/blog", {"blog", "secret", "127.0.0.1", 3306, "blog"}},
      {"blog:p@ss:w/o@rd@tcp(db.local:13306)/blog_db", {"blog", "p@ss:w/o@rd", "db.local", 13306, "blog_db"}},
      {"blog:@tcp(h:1)/d", {"blog", "", "h", 1, "d"}},
      {"blog@tcp(h:65535)/d", {"blog", "", "h", 65535, "d"}},
      {":pw@tcp(h:3306)/d", {"", "pw", "h", 3306, "d"}},
      {"u:p)/x@tcp(h:3306)/", {"u", "p)/x", "h", 3306, ""}},
      {"u:p@tcp([::1]:3306)/d", {"u", "p", "::1", 3306, "d"}},
      {"u:пароль@tcp(localhost:3306)/блог", {"u", "пароль", "localhost", 3306, "блог"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto got = sql::ParseDataSource(c.text);
    ASSERT_TRUE(got) << got.error().Message();
    EXPECT_EQ(got->user, c.want.user);
    EXPECT_EQ(got->password, c.want.password);
    EXPECT_EQ(got->host, c.want.host);
    EXPECT_EQ(got->port, c.want.port);
    EXPECT_EQ(got->database, c.want.database);
  }
}

TEST(ParseDataSource, RefusesUnreadableTextsWithoutShowingThePassword) {
  const char* cases[] = {
      "",
      "Secr3t-word",
      "u:Secr3t-word@tcp(h:3306)",             // no database
      "u:Secr3t-word@h:3306/d",                // no tcp(...)
      "u:Secr3t-word@unix(/run/m.sock)/d",
      "u:Secr3t-word@tcp(h:3306/d",
      "u:Secr3t-word@tcp(h)/d",                // no port
      "u:Secr3t-word@tcp(h:)/d",
      "u:Secr3t-word@tcp(:3306)/d",            // no host
      "u:Secr3t-word@tcp(h:0)/d",
      "u:Secr3t-word@tcp(h:65536)/d",
      "u:Secr3t-word@tcp(h:33a6)/d",
      "u:Secr3t-word@tcp(h:+3306)/d",
      "u:Secr3t-word@tcp(::1:3306)/d",         // IPv6 without brackets
      "u:Secr3t-word@tcp(h:3306)/d?parseTime=true",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    auto got = sql::ParseDataSource(text);
    ASSERT_FALSE(got);
    EXPECT_TRUE(got.error().Message().starts_with("sql: unreadable connection text: ")) << got.error().Message();
    EXPECT_EQ(got.error().Message().find("Secr3t"), std::string::npos) << got.error().Message();
  }
}

TEST(Open, RefusesAnUnreadableTextAndConnectsToNothing) {
  EXPECT_FALSE(sql::Open("u:pw@tcp(h)/d"));
  // Nothing listens on this port: opening must still succeed, since it
  // does not connect.
  EXPECT_TRUE(sql::Open("u:pw@tcp(127.0.0.1:1)/d"));
}

}  // namespace

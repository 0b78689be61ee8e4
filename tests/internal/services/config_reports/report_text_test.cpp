// The texts of error reports, of the summary of counted ones, and of the log
// lines for reports that were not mailed, byte for byte.
#include "internal/services/config/report_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using config::WindowSummary;

TEST(ReportText, ReportAndSubject) {
  EXPECT_EQ(config::ReportSubject(), "Ошибка на сайте kvarcel.ru");
  EXPECT_EQ(config::ReportText(405, "Method Not Allowed"), "Код: 405\r\nТекст: Method Not Allowed");
}

TEST(ReportText, SummaryNamesEveryCountedKindThenTheRest) {
  struct Case {
    const char* name;
    WindowSummary summary;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"one kind", {{{405, "Method Not Allowed", 2690}}},
       "Код: 405\r\nТекст: Method Not Allowed\r\nповторов за минуту: 2 690"},
      {"kinds apart by a blank line",
       {{{405, "Method Not Allowed", 1}, {500, "Error 1146: Table 'blog.article' doesn't exist", 999}}},
       "Код: 405\r\nТекст: Method Not Allowed\r\nповторов за минуту: 1\r\n\r\n"
       "Код: 500\r\nТекст: Error 1146: Table 'blog.article' doesn't exist\r\nповторов за минуту: 999"},
      {"thousands grouped", {{{400, "a", 1000}, {400, "b", 1234567}, {400, "c", 100000}}},
       "Код: 400\r\nТекст: a\r\nповторов за минуту: 1 000\r\n\r\n"
       "Код: 400\r\nТекст: b\r\nповторов за минуту: 1 234 567\r\n\r\n"
       "Код: 400\r\nТекст: c\r\nповторов за минуту: 100 000"},
      {"the kinds not named", {{{500, "x", 12}}, 4321},
       "Код: 500\r\nТекст: x\r\nповторов за минуту: 12\r\n\r\nпрочих ошибок за минуту: 4 321"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(config::SummaryText(c.summary), c.text);
  }
}

TEST(ReportText, LogLinesKeepToOneLine) {
  struct Case {
    std::string line;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {config::CountedReportsLine({405, "Method Not Allowed", 22476442}),
       "error 405 \"Method Not Allowed\" was counted, not mailed, 22 476 442 times this minute"},
      {config::CountedReportsLine({500, "panic:\r\nat line 3\n", 1}),
       "error 500 \"panic:  at line 3 \" was counted, not mailed, 1 time this minute"},
      {config::OtherKindsCountedLine(1970), "errors of further kinds were counted, not mailed, 1 970 times this minute"},
      {config::UnsentReportLine(500, "two\nlines", errors::New("smtp: no\r\nreply")),
       "error 500 \"two lines\" was not mailed: smtp: no  reply"},
      {config::UnsentSummaryLine(errors::New("smtp: refused")),
       "the summary of counted error reports was not mailed: smtp: refused"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.line, c.expected);
}

}  // namespace

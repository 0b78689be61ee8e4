#include "lib/sql/row.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

sql::Column Col(const char* name, std::optional<std::string_view> value) { return {name, value}; }

TEST(RowScan, ConvertsEachKindOfColumn) {
  const std::vector<sql::Column> columns = {
      Col("id", "-42"),  Col("title", "Заголовок"), Col("done", "1"),         Col("off", "0"),
      Col("image", std::nullopt), Col("preview", ""), Col("keywords", "go, sql"),
      Col("max", "9223372036854775807"),
  };
  int64_t id = 0, max = 0;
  std::string title;
  bool done = false, off = true;
  std::string image = "stale", preview = "stale", keywords;
  bool imageValid = true, previewValid = false, keywordsValid = false;

  auto scanned = sql::Row(columns).Scan({id, title, done, off, sql::Nullable(image, imageValid),
                                         sql::Nullable(preview, previewValid), sql::Nullable(keywords, keywordsValid),
                                         max});
  ASSERT_TRUE(scanned) << scanned.error().Message();
  EXPECT_EQ(id, -42);
  EXPECT_EQ(title, "Заголовок");
  EXPECT_TRUE(done);
  EXPECT_FALSE(off);
  EXPECT_EQ(image, "");
  EXPECT_FALSE(imageValid);
  EXPECT_EQ(preview, "");
  EXPECT_TRUE(previewValid);
  EXPECT_EQ(keywords, "go, sql");
  EXPECT_TRUE(keywordsValid);
  EXPECT_EQ(max, std::numeric_limits<int64_t>::max());
}

TEST(RowScan, RefusesValuesThatDoNotConvert) {
  enum class Into { Int, Text, Bool };
  struct Case {
    std::optional<std::string_view> value;
    Into into;
    const char* wantMessage;
  };
  const Case cases[] = {
      {std::nullopt, Into::Int, "sql: Scan error on column index 0, name \"c\": converting NULL to int64 is unsupported"},
      {std::nullopt, Into::Text, "sql: Scan error on column index 0, name \"c\": converting NULL to string is unsupported"},
      {std::nullopt, Into::Bool, "sql: Scan error on column index 0, name \"c\": converting NULL to bool is unsupported"},
      {"abc", Into::Int, "sql: Scan error on column index 0, name \"c\": converting \"abc\" to int64: invalid syntax"},
      {"", Into::Int, "sql: Scan error on column index 0, name \"c\": converting \"\" to int64: invalid syntax"},
      {"12x", Into::Int, "sql: Scan error on column index 0, name \"c\": converting \"12x\" to int64: invalid syntax"},
      {"1.5", Into::Int, "sql: Scan error on column index 0, name \"c\": converting \"1.5\" to int64: invalid syntax"},
      {"9223372036854775808", Into::Int,
       "sql: Scan error on column index 0, name \"c\": converting \"9223372036854775808\" to int64: value out of range"},
      {"2", Into::Bool, "sql: Scan error on column index 0, name \"c\": couldn't convert \"2\" into type bool"},
      {"-1", Into::Bool, "sql: Scan error on column index 0, name \"c\": couldn't convert \"-1\" into type bool"},
      {"true", Into::Bool, "sql: Scan error on column index 0, name \"c\": couldn't convert \"true\" into type bool"},
      {"01", Into::Bool, "sql: Scan error on column index 0, name \"c\": couldn't convert \"01\" into type bool"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wantMessage);
    const std::vector<sql::Column> columns = {Col("c", c.value)};
    int64_t i = 0;
    std::string s;
    bool b = false;
    const sql::Row row(columns);
    auto got = c.into == Into::Int ? row.Scan({i}) : c.into == Into::Text ? row.Scan({s}) : row.Scan({b});
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().Message(), c.wantMessage);
  }
}

TEST(RowScan, NamesTheFailingColumnAndShortensLongValues) {
  const std::string longText(100, 'x');
  const std::vector<sql::Column> columns = {Col("id", "1"), Col("title", "t"), Col("is_active", longText)};
  int64_t id = 0;
  std::string title;
  bool active = false;
  auto got = sql::Row(columns).Scan({id, title, active});
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().Message(), "sql: Scan error on column index 2, name \"is_active\": couldn't convert \"" +
                                       std::string(40, 'x') + "...\" into type bool");
}

TEST(RowScan, NeedsOneDestinationPerColumn) {
  const std::vector<sql::Column> columns = {Col("a", "1"), Col("b", "2")};
  int64_t a = 0;
  auto got = sql::Row(columns).Scan({a});
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().Message(), "sql: expected 2 destination arguments in Scan, not 1");
}

}  // namespace

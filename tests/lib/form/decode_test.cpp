#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "internal/models/article_form.h"
#include "internal/models/tag_form.h"
#include "lib/form/form.h"

namespace {

// A record with every kind of field the decoder knows, and two it must
// never set.
struct Sample {
  int64_t ID = 0;
  std::string Name;
  bool Enabled = false;
  int64_t Count = 0;
  std::vector<std::string> Labels;
  std::string Secret;
  std::map<int64_t, bool> Checked;
  bool operator==(const Sample&) const = default;
};

}  // namespace

template <>
struct record::Fields<Sample> {
  static constexpr auto table = record::FieldTable{
      record::Field{"ID", &Sample::ID},
      record::Field{"Name", &Sample::Name, "name"},
      record::Field{"Enabled", &Sample::Enabled, "enabled"},
      record::Field{"Count", &Sample::Count, "count"},
      record::Field{"Labels", &Sample::Labels, "label"},
      record::Field{"Secret", &Sample::Secret, record::kNotPosted},
      record::Field{"Checked", &Sample::Checked, record::kNotPosted},
  };
};

namespace {

// What a handler puts in the record before decoding.
Sample Prepared() { return Sample{7, "old", true, 3, {"a", "b"}, "kept", {{1, true}}}; }

std::string Describe(const form::Values& values) {
  std::string out;
  for (const auto& v : values) out += v.key + "=" + v.value + "&";
  return out;
}

TEST(Decode, SetsPostedFieldsByTheirTable) {
  struct Case {
    form::Values values;
    std::function<void(Sample&)> change;  // from Prepared()
  } cases[] = {
      {{}, [](Sample&) {}},
      {{{"name", "new"}}, [](Sample& s) { s.Name = "new"; }},
      {{{"NAME", "upper"}}, [](Sample& s) { s.Name = "upper"; }},
      {{{"Name", "mixed"}}, [](Sample& s) { s.Name = "mixed"; }},
      {{{"id", "42"}}, [](Sample& s) { s.ID = 42; }},
      {{{"ID", "-9"}}, [](Sample& s) { s.ID = -9; }},
      {{{"Id", "+0012"}}, [](Sample& s) { s.ID = 12; }},
      {{{"count", "9223372036854775807"}}, [](Sample& s) { s.Count = INT64_MAX; }},
      {{{"name", "first"}, {"name", "last"}}, [](Sample& s) { s.Name = "last"; }},
      {{{"enabled", "1"}, {"ENABLED", "0"}}, [](Sample& s) { s.Enabled = false; }},
      {{{"label", "3"}, {"other", "x"}, {"LABEL", "1"}, {"label", "2"}},
       [](Sample& s) { s.Labels = {"3", "1", "2"}; }},
      {{{"label", "3,5"}}, [](Sample& s) { s.Labels = {"3,5"}; }},
      {{{"label", ""}, {"label", "x"}}, [](Sample& s) { s.Labels = {"", "x"}; }},
      {{{"name", ""}, {"enabled", ""}, {"count", ""}, {"id", ""}},
       [](Sample& s) { s.Name = "", s.Enabled = false, s.Count = 0, s.ID = 0; }},
      {{{"secret", "x"}, {"Secret", "x"}, {"-", "x"}, {"checked", "1"}, {"Checked", "1"}}, [](Sample&) {}},
      {{{"unknown", "x"}, {"name2", "x"}, {"nam", "x"}, {"", "x"}}, [](Sample&) {}},
      {{{"name", "Привет, мир 𝄞"}}, [](Sample& s) { s.Name = "Привет, мир 𝄞"; }},
  };
  for (const auto& c : cases) {
    Sample got = Prepared();
    auto decoded = form::Decode(c.values, got);
    ASSERT_TRUE(decoded) << Describe(c.values) << ": " << decoded.error().Message();
    Sample want = Prepared();
    c.change(want);
    EXPECT_EQ(got, want) << Describe(c.values);
  }
}

TEST(Decode, AcceptsCheckBoxAndUsualBooleanSpellings) {
  for (const char* text : {"on", "1", "t", "T", "true", "True", "TRUE"}) {
    Sample got;  // Enabled starts false
    ASSERT_TRUE(form::Decode({{"enabled", text}}, got)) << text;
    EXPECT_TRUE(got.Enabled) << text;
  }
  for (const char* text : {"", "0", "f", "F", "false", "False", "FALSE"}) {
    Sample got = Prepared();  // Enabled starts true
    ASSERT_TRUE(form::Decode({{"enabled", text}}, got)) << text;
    EXPECT_FALSE(got.Enabled) << text;
  }
}

TEST(Decode, BadValueFailsWithoutTouchingTheRecord) {
  struct Case {
    form::Values values;
    std::string error;
  } cases[] = {
      {{{"enabled", "yes"}}, "form: enabled: invalid boolean \"yes\""},
      {{{"name", "new"}, {"label", "z"}, {"Enabled", "2"}}, "form: Enabled: invalid boolean \"2\""},
      {{{"enabled", "on "}}, "invalid boolean \"on \""},
      {{{"enabled", "ON"}}, "invalid boolean \"ON\""},
      {{{"enabled", "tRuE"}}, "invalid boolean"},
      {{{"id", "x"}}, "form: id: invalid integer \"x\""},
      {{{"name", "new"}, {"ID", "1.5"}}, "form: ID: invalid integer \"1.5\""},
      {{{"count", " 1"}}, "invalid integer \" 1\""},
      {{{"count", "9223372036854775808"}}, "invalid integer"},
      {{{"count", "3,5"}}, "invalid integer"},
      // Only the last value of a single field counts, and that one is bad.
      {{{"enabled", "1"}, {"enabled", "yes"}}, "invalid boolean \"yes\""},
      {{{"enabled", "a\"b\n\xff"}}, "invalid UTF-8 in field \"enabled\""},
      {{{"enabled", "a\"b\n"}}, "invalid boolean \"a\\\"b\\x0a\""},
  };
  for (const auto& c : cases) {
    Sample got = Prepared();
    auto decoded = form::Decode(c.values, got);
    ASSERT_FALSE(decoded) << Describe(c.values);
    EXPECT_NE(decoded.error().Message().find(c.error), std::string::npos)
        << Describe(c.values) << ": " << decoded.error().Message();
    EXPECT_EQ(got, Prepared()) << Describe(c.values);
  }
}

TEST(Decode, LongBadValueIsCutShortInTheMessage) {
  Sample got;
  auto decoded = form::Decode({{"count", "Ж" + std::string(100000, '7')}}, got);
  ASSERT_FALSE(decoded);
  const std::string& message = decoded.error().Message();
  EXPECT_LT(message.size(), 120u) << message;
  EXPECT_NE(message.find("form: count: invalid integer \"Ж777"), std::string::npos) << message;
  EXPECT_NE(message.find("...\""), std::string::npos) << message;
}

TEST(Decode, RequiresUtf8InEveryKeyAndValue) {
  struct Case {
    const char* what;
    std::string key;
    std::string value;
    std::string error;
  } cases[] = {
      {"stray byte", "name", "ok \xff", "form: invalid UTF-8 in field \"name\""},
      {"lone continuation", "name", "\x80", "invalid UTF-8 in field \"name\""},
      {"cut-short sequence", "name", "\xe2\x82", "invalid UTF-8 in field \"name\""},
      {"cut-short at the end of a long value", "name", std::string(1000, 'a') + "\xd0", "invalid UTF-8"},
      {"overlong slash", "name", "\xc0\xaf", "invalid UTF-8"},
      {"overlong three bytes", "name", "\xe0\x80\xaf", "invalid UTF-8"},
      {"surrogate", "name", "\xed\xa0\x80", "invalid UTF-8"},
      {"above U+10FFFF", "name", "\xf4\x90\x80\x80", "invalid UTF-8"},
      {"in an ignored field", "unknown", "\xff", "invalid UTF-8 in field \"unknown\""},
      {"in a key", "na\xffme", "v", "form: invalid UTF-8 in field name \"na\\xffme\""},
  };
  for (const auto& c : cases) {
    Sample got = Prepared();
    auto decoded = form::Decode({{"name", "new"}, {c.key, c.value}}, got);
    ASSERT_FALSE(decoded) << c.what;
    EXPECT_NE(decoded.error().Message().find(c.error), std::string::npos) << c.what << ": " << decoded.error().Message();
    EXPECT_EQ(got, Prepared()) << c.what;
  }
  for (std::string text : {"é", "€", "𝄞", "\xf4\x8f\xbf\xbf", "\xed\x9f\xbf", "\xee\x80\x80", "12345678\xd0\x96"}) {
    Sample got;
    ASSERT_TRUE(form::Decode({{"name", text}}, got)) << text;
    EXPECT_EQ(got.Name, text);
  }
}

TEST(Decode, RepeatedKeyKeepsEveryValueInOrder) {
  std::string body;
  for (int i = 0; i < 10000; ++i) body += "label=" + std::to_string(i) + "&";
  auto values = form::ParseBody("application/x-www-form-urlencoded", body);
  ASSERT_TRUE(values) << values.error().Message();
  Sample got;
  ASSERT_TRUE(form::Decode(*values, got));
  ASSERT_EQ(got.Labels.size(), 10000u);
  for (int i = 0; i < 10000; ++i) ASSERT_EQ(got.Labels[i], std::to_string(i));
}

TEST(Decode, FullSizeBodiesTakeLinearTime) {
  // About 4 MiB of one repeated key, then one 4 MiB value: quadratic work
  // on either would take minutes.
  std::string many;
  for (int i = 0; many.size() < 4 * 1024 * 1024 - 16; ++i) many += "LABEL=" + std::to_string(i % 10) + "&";
  std::string large = "name=" + std::string(4 * 1024 * 1024 - 8, 'x');

  const auto start = std::chrono::steady_clock::now();
  auto repeated = form::ParseBody("application/x-www-form-urlencoded", many);
  ASSERT_TRUE(repeated);
  Sample got;
  ASSERT_TRUE(form::Decode(*repeated, got));
  auto single = form::ParseBody("application/x-www-form-urlencoded", large);
  ASSERT_TRUE(single);
  ASSERT_TRUE(form::Decode(*single, got));
  const auto elapsed = std::chrono::steady_clock::now() - start;

  EXPECT_EQ(got.Labels.size(), repeated->size());
  EXPECT_EQ(got.Name.size(), large.size() - 5);
  // Linear work takes well under a second; ThreadSanitizer slows it many times over.
#if defined(__SANITIZE_THREAD__)
  constexpr auto kBudget = std::chrono::seconds(30);
#else
  constexpr auto kBudget = std::chrono::seconds(3);
#endif
  EXPECT_LT(elapsed, kBudget);
}

TEST(Decode, FillsTheArticleFormFromItsPostedBody) {
  auto values = form::ParseBody(
      "application/x-www-form-urlencoded",
      "title=%D0%9F%D1%80%D0%B8%D0%B2%D0%B5%D1%82&image=&url=go-intro&text=Body+text&preview_text=&meta_keywords=go"
      "&meta_description=&is_active=on&publish_time=2024-03-05&tag=3&tag=5&tag=3%2C5&action=apply");
  ASSERT_TRUE(values) << values.error().Message();
  models::ArticleForm got;
  got.ID = 12;  // from the route; the body does not name it
  got.Image = "stale";
  got.ActiveTags = {{1, true}};
  ASSERT_TRUE(form::Decode(*values, got));
  EXPECT_EQ(got.ID, 12);
  EXPECT_EQ(got.Title, "Привет");
  EXPECT_EQ(got.Image, "");
  EXPECT_EQ(got.URL, "go-intro");
  EXPECT_EQ(got.Text, "Body text");
  EXPECT_EQ(got.MetaKeywords, "go");
  EXPECT_TRUE(got.IsActive);
  EXPECT_EQ(got.PublishTime, "2024-03-05");
  EXPECT_EQ(got.Tags, (std::vector<std::string>{"3", "5", "3,5"}));
  EXPECT_EQ(got.ActiveTags, (std::map<int64_t, bool>{{1, true}}));
}

TEST(Decode, FillsTheTagFormFromAMultipartBody) {
  const std::string body =
      "--b\r\nContent-Disposition: form-data; name=\"Tag\"\r\n\r\nGo\r\n"
      "--b\r\nContent-Disposition: form-data; name=\"tag\"; filename=\"tag.txt\"\r\n\r\nfrom a file\r\n"
      "--b\r\nContent-Disposition: form-data; name=\"URL\"\r\n\r\ngo\r\n"
      "--b\r\nContent-Disposition: form-data; name=\"id\"\r\n\r\n4\r\n"
      "--b--\r\n";
  auto values = form::ParseBody("multipart/form-data; boundary=b", body);
  ASSERT_TRUE(values) << values.error().Message();
  models::TagForm got;
  ASSERT_TRUE(form::Decode(*values, got));
  EXPECT_EQ(got.Tag, "Go");
  EXPECT_EQ(got.URL, "go");
  EXPECT_EQ(got.ID, 4);
}

}  // namespace

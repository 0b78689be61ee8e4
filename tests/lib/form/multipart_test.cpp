#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "lib/form/form.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

constexpr std::string_view kType = "multipart/form-data; boundary=Bnd";

// One part: its header lines (each without CRLF) and its content.
struct Part {
  std::vector<std::string> headers;
  std::string content;
};

Part Field(std::string name, std::string content) {
  return {{"Content-Disposition: form-data; name=\"" + name + "\""}, std::move(content)};
}

Part File(std::string name, std::string filename, std::string content) {
  return {{"Content-Disposition: form-data; name=\"" + name + "\"; filename=\"" + filename + "\"",
           "Content-Type: application/octet-stream"},
          std::move(content)};
}

// A well-formed body with the boundary "Bnd", as a browser sends it.
std::string Body(const std::vector<Part>& parts) {
  std::string body;
  for (const Part& part : parts) {
    body += "--Bnd\r\n";
    for (const auto& h : part.headers) body += h + "\r\n";
    body += "\r\n" + part.content + "\r\n";
  }
  return body + "--Bnd--\r\n";
}

Pairs AsPairs(const form::Values& values) {
  Pairs pairs;
  for (const auto& v : values) pairs.emplace_back(v.key, v.value);
  return pairs;
}

TEST(Multipart, ReadsFieldsAndSkipsFileUploads) {
  const std::string binary("\x89PNG\r\n\x1a\n\0\r\n--Bn", 15);
  struct Case {
    const char* name;
    std::string type;
    std::string body;
    Pairs want;
  } cases[] = {
      {"fields in order", std::string(kType),
       Body({Field("title", "Hello"), Field("tag", "3"), Field("tag", "5")}),
       {{"title", "Hello"}, {"tag", "3"}, {"tag", "5"}}},
      {"file parts skipped", std::string(kType),
       Body({Field("title", "T"), File("image", "a.png", binary), Field("url", "u")}),
       {{"title", "T"}, {"url", "u"}}},
      {"file named like a field skipped", std::string(kType),
       Body({File("title", "title.txt", "from a file"), Field("title", "typed")}), {{"title", "typed"}}},
      {"empty file input skipped", std::string(kType),
       Body({{{"Content-Disposition: form-data; name=\"image\"; filename=\"\""}, ""}}), {}},
      {"extended file name skipped", std::string(kType),
       Body({{{"Content-Disposition: form-data; name=\"f\"; filename*=UTF-8''%D1%84.txt"}, "x"}}), {}},
      {"quoted boundary with blanks and colons", "multipart/form-data; boundary=\"a b:c\"",
       "--a b:c\r\nContent-Disposition: form-data; name=\"k\"\r\n\r\nv\r\n--a b:c--", {{"k", "v"}}},
      {"empty value and value with line breaks", std::string(kType),
       Body({Field("a", ""), Field("b", "line1\r\nline2\r\n")}), {{"a", ""}, {"b", "line1\r\nline2\r\n"}}},
      {"boundary look-alikes stay in the value", std::string(kType),
       Body({Field("text", "x--Bnd\r\n\r\n--BndX\r\n--Bnd-x\r\n--Bnd \r")}),
       {{"text", "x--Bnd\r\n\r\n--BndX\r\n--Bnd-x\r\n--Bnd \r"}}},
      {"preamble, padding and epilogue ignored", std::string(kType),
       "This is the preamble.\r\n--Bnd \t\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--Bnd--\r\n"
       "epilogue --Bnd\r\n",
       {{"a", "1"}}},
      {"header names and disposition in any case, other headers ignored", std::string(kType),
       "--Bnd\r\ncontent-disposition: FORM-DATA; NAME=plain\r\nContent-Type: text/plain; charset=utf-8\r\n"
       "Content-Transfer-Encoding: 8bit\r\n\r\nv\r\n--Bnd--",
       {{"plain", "v"}}},
      {"UTF-8 and escaped quote in names", std::string(kType),
       Body({Field("заголовок", "Привет"), Field("a\\\"b", "q")}), {{"заголовок", "Привет"}, {"a\"b", "q"}}},
      {"no parts", std::string(kType), "--Bnd--\r\n", {}},
  };
  for (const auto& c : cases) {
    auto values = form::ParseBody(c.type, c.body);
    ASSERT_TRUE(values) << c.name << ": " << values.error().Message();
    EXPECT_EQ(AsPairs(*values), c.want) << c.name;
  }
}

TEST(Multipart, RejectsBrokenBodies) {
  const std::string disposition = "Content-Disposition: form-data; name=\"a\"\r\n";
  struct Case {
    const char* name;
    std::string body;
    std::string error;
  } cases[] = {
      {"garbage", "hello world", "no boundary line"},
      {"bare LF line ends", "--Bnd\nContent-Disposition: form-data; name=\"a\"\n\nv\n--Bnd--\n", "no boundary line"},
      {"never closed", "--Bnd\r\n" + disposition + "\r\nvalue", "no closing boundary"},
      {"never closed after a part", "--Bnd\r\n" + disposition + "\r\nvalue\r\n--Bnd\r\n" + disposition + "\r\nv",
       "no closing boundary"},
      {"closing cut short", "--Bnd\r\n" + disposition + "\r\nvalue\r\n--Bnd-", "no closing boundary"},
      {"closing boundary not at a line start", "--Bnd\r\n" + disposition + "\r\nvalue--Bnd--", "no closing boundary"},
      {"headers end missing at body end", "--Bnd\r\n" + disposition, "part headers not terminated"},
      {"headers end missing in the middle", "--Bnd\r\n" + disposition + "Content-Type: text/plain",
       "part headers not terminated"},
      {"headers run into the next boundary", "--Bnd\r\n" + disposition + "--Bnd--\r\n",
       "not terminated before the next boundary"},
      {"value where headers belong", "--Bnd\r\n" + disposition + "value\r\n\r\n--Bnd--", "malformed part header line"},
      {"folded header", "--Bnd\r\nContent-Disposition: form-data;\r\n name=\"a\"\r\n\r\nv\r\n--Bnd--",
       "malformed part header line"},
      {"no headers at all", "--Bnd\r\n\r\nvalue\r\n--Bnd--", "part without Content-Disposition"},
      {"no disposition", "--Bnd\r\nContent-Type: text/plain\r\n\r\nv\r\n--Bnd--", "part without Content-Disposition"},
      {"no name", "--Bnd\r\nContent-Disposition: form-data\r\n\r\nv\r\n--Bnd--", "part without a name"},
      {"empty name", "--Bnd\r\nContent-Disposition: form-data; name=\"\"\r\n\r\nv\r\n--Bnd--", "part without a name"},
      {"not form-data", "--Bnd\r\nContent-Disposition: attachment; name=\"a\"\r\n\r\nv\r\n--Bnd--", "not form-data"},
      {"name given twice", "--Bnd\r\nContent-Disposition: form-data; name=a; name=b\r\n\r\nv\r\n--Bnd--",
       "given twice"},
      {"disposition given twice", "--Bnd\r\n" + disposition + disposition + "\r\nv\r\n--Bnd--", "given twice"},
      {"unterminated quote", "--Bnd\r\nContent-Disposition: form-data; name=\"a\r\n\r\nv\r\n--Bnd--",
       "unterminated quoted"},
      {"encoded value", "--Bnd\r\n" + disposition + "Content-Transfer-Encoding: base64\r\n\r\ndg==\r\n--Bnd--",
       "unsupported Content-Transfer-Encoding"},
      {"header line too long",
       "--Bnd\r\nContent-Disposition: form-data; name=\"" + std::string(5000, 'n') + "\"\r\n\r\nv\r\n--Bnd--",
       "part header line too long"},
  };
  for (const auto& c : cases) {
    auto values = form::ParseBody(kType, c.body);
    ASSERT_FALSE(values) << c.name;
    EXPECT_NE(values.error().Message().find(c.error), std::string::npos) << c.name << ": " << values.error().Message();
    EXPECT_FALSE(values.error().Status()) << c.name << ": a plain error, not a status";
  }
}

TEST(Multipart, HeaderLineAtTheLimitIsRead) {
  const std::string prefix = "Content-Disposition: form-data; name=\"";
  const std::string name(4096 - prefix.size() - 1, 'n');
  auto values = form::ParseBody(kType, "--Bnd\r\n" + prefix + name + "\"\r\n\r\nv\r\n--Bnd--");
  ASSERT_TRUE(values) << values.error().Message();
  EXPECT_EQ(form::First(*values, name), "v");
}

TEST(Multipart, LargeValueFullOfBoundaryLookAlikesIsReadWhole) {
  std::string value;
  while (value.size() < 4 * 1024 * 1024 - 200) value += "\r\n--Bn\r\n--BndZ";
  const auto start = std::chrono::steady_clock::now();
  auto values = form::ParseBody(kType, Body({Field("text", value), Field("after", "x")}));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(values) << values.error().Message();
  ASSERT_EQ(values->size(), 2u);
  EXPECT_TRUE((*values)[0].value == value);
  EXPECT_EQ((*values)[1].value, "x");
  EXPECT_LT(elapsed, std::chrono::seconds(2));  // linear work takes milliseconds
}

}  // namespace

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "lib/form/form.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;
// key, filename, content type, content
using FileRow = std::tuple<std::string, std::string, std::string, std::string>;

constexpr std::string_view kType = "multipart/form-data; boundary=Bnd";

std::string Part(const std::string& disposition, const std::string& more_headers, const std::string& content) {
  return "--Bnd\r\nContent-Disposition: form-data; " + disposition + "\r\n" + more_headers + "\r\n" + content + "\r\n";
}
constexpr std::string_view kEnd = "--Bnd--\r\n";

Pairs AsPairs(const form::Values& values) {
  Pairs pairs;
  for (const auto& v : values) pairs.emplace_back(v.key, v.value);
  return pairs;
}

std::vector<FileRow> AsRows(const std::vector<form::File>& files) {
  std::vector<FileRow> rows;
  for (const auto& f : files) rows.emplace_back(f.key, f.filename, f.content_type, f.content);
  return rows;
}

TEST(MultipartFormFiles, HandsOutFilePartsBesideTheValues) {
  static constexpr char kPng[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\r\n--Bnd-\r\n--BndX";
  const std::string png(kPng, sizeof kPng - 1);  // NUL bytes and boundary look-alikes inside
  struct Case {
    const char* name;
    std::string body;
    Pairs values;
    std::vector<FileRow> files;
  } cases[] = {
      {"values and files in their own order",
       Part("name=\"title\"", "", "T") + Part("name=\"file\"; filename=\"a.png\"", "Content-Type: image/png\r\n", png) +
           Part("name=\"file\"; filename=\"b.gif\"", "Content-Type: image/gif\r\n", "GIF89a") +
           Part("name=\"url\"", "", "u") + std::string(kEnd),
       {{"title", "T"}, {"url", "u"}},
       {{"file", "a.png", "image/png", png}, {"file", "b.gif", "image/gif", "GIF89a"}}},
      {"an empty file input is a file without name or bytes",
       Part("name=\"file\"; filename=\"\"", "Content-Type: application/octet-stream\r\n", "") + std::string(kEnd),
       {},
       {{"file", "", "application/octet-stream", ""}}},
      {"the extended name is decoded and preferred",
       Part("name=\"file\"; filename=\"plain.png\"; filename*=UTF-8''%D1%84%D0%BE%D1%82%D0%BE.png", "", "x") +
           std::string(kEnd),
       {},
       {{"file", "фото.png", "", "x"}}},
      {"an extended name in another charset gives way to the plain one",
       Part("name=\"file\"; filename=\"plain.png\"; filename*=ISO-8859-1''%E9.png", "", "x") + std::string(kEnd),
       {},
       {{"file", "plain.png", "", "x"}}},
      {"names as sent: path parts, escaped quotes, control bytes kept for the caller",
       Part("name=\"file\"; filename=\"../../x\\\".png\"", "", "1") +
           Part("name=\"file\"; filename=\"C:\\\\dir\\\\y.png\"", "", "2") +
           Part("name=\"file\"; filename=\"tab\there.png\"", "", "3") + std::string(kEnd),
       {},
       {{"file", "../../x\".png", "", "1"}, {"file", "C:\\dir\\y.png", "", "2"}, {"file", "tab\there.png", "", "3"}}},
      {"the first Content-Type counts; any ordinary transfer encoding",
       Part("name=\"f\"; filename=\"a\"", "content-type: text/html\r\nContent-Type: image/png\r\n"
                                          "Content-Transfer-Encoding: binary\r\n", "<p>") +
           std::string(kEnd),
       {},
       {{"f", "a", "text/html", "<p>"}}},
  };
  for (const Case& c : cases) {
    auto parts = form::ParseBodyWithFiles(kType, c.body);
    ASSERT_TRUE(parts) << c.name << ": " << parts.error().Message();
    EXPECT_EQ(AsPairs(parts->values), c.values) << c.name;
    EXPECT_EQ(AsRows(parts->files), c.files) << c.name;
    // The forms' reader sees the same values and skips the files.
    auto values = form::ParseBody(kType, c.body);
    ASSERT_TRUE(values) << c.name;
    EXPECT_EQ(AsPairs(*values), c.values) << c.name;
  }
}

TEST(MultipartFormFiles, UrlEncodedAndEmptyBodiesHaveNoFiles) {
  auto parts = form::ParseBodyWithFiles("application/x-www-form-urlencoded", "a=1&file=x.png");
  ASSERT_TRUE(parts);
  EXPECT_EQ(AsPairs(parts->values), (Pairs{{"a", "1"}, {"file", "x.png"}}));
  EXPECT_TRUE(parts->files.empty());

  auto empty = form::ParseBodyWithFiles(kType, "");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->values.empty() && empty->files.empty());

  auto other = form::ParseBodyWithFiles("image/png", "\x89PNG");
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error().Status(), 422);
}

// A file in an encoding the reader does not undo is an error once files are
// read; the forms' reader never looks at it, as before.
TEST(MultipartFormFiles, EncodedFileIsAnErrorOnlyWhenFilesAreRead) {
  const std::string body =
      Part("name=\"file\"; filename=\"a.png\"", "Content-Transfer-Encoding: base64\r\n", "iVBORw0KGgo=") +
      Part("name=\"k\"", "", "v") + std::string(kEnd);
  auto parts = form::ParseBodyWithFiles(kType, body);
  ASSERT_FALSE(parts);
  EXPECT_NE(parts.error().Message().find("unsupported Content-Transfer-Encoding"), std::string::npos);

  auto values = form::ParseBody(kType, body);
  ASSERT_TRUE(values) << values.error().Message();
  EXPECT_EQ(AsPairs(*values), (Pairs{{"k", "v"}}));
}

TEST(MultipartFormFiles, BrokenBodiesFailAsForTheForms) {
  const std::vector<std::string> bodies = {
      Part("name=\"file\"; filename=\"a.png\"", "", "x"),  // never closed
      "--Bnd\r\nContent-Disposition: form-data; filename=\"a.png\"\r\n\r\nx\r\n--Bnd--",  // no name
  };
  for (const std::string& body : bodies) {
    EXPECT_FALSE(form::ParseBodyWithFiles(kType, body));
  }
}

}  // namespace

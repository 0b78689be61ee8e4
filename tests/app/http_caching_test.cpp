// HTTP_CACHING over real HTTP against the running blog: entity tags that
// answer revalidations with 304 and change with the content, codings chosen
// by Accept-Encoding that decode to the plain page exactly, static files
// with Last-Modified, HEAD answered with GET's headers, and, with the
// setting off, answers without any of it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/admin_blog.h"
#include "tests/support/compression/decompress.h"

namespace {

namespace fs = std::filesystem;
using apptest::Has;

// An article long enough to be compressed, in a tag with a feed of its own.
std::string Seed() {
  std::string text;
  for (int i = 0; i < 150; ++i) {
    text += "<p>Абзац " + std::to_string(i) + ": статья, которую читают по медленной линии.</p>";
  }
  return "INSERT INTO article (id, url, publish_time, title, image, text, preview_text, meta_keywords, meta_desc, "
         "is_active) VALUES (1, 'long', '2021-03-05 14:30:00', 'Длинная', NULL, '" + text +
         "', NULL, NULL, NULL, 1);"
         "INSERT INTO tag (id, url, tag) VALUES (1, 'go', 'Go');"
         "INSERT INTO article_tag (article_id, tag_id) VALUES (1, 1);";
}

// Every address the page cache answers.
const std::vector<std::string> kCachedPaths = {"/", "/article/long", "/tag/go", "/feed.xml", "/tag/go/feed.xml",
                                               "/sitemap.xml"};

// The decoded body of an answer, by its Content-Encoding.
std::optional<std::string> Decoded(const testnet::Response& page) {
  std::string coding = page.Header("Content-Encoding");
  if (coding.empty()) return page.body;
  if (coding == "br") return testcompression::Unbrotli(page.body);
  if (coding == "gzip") return testcompression::Gunzip(page.body);
  return std::nullopt;
}

// The headers of an answer but its Date, which may have ticked.
std::vector<std::pair<std::string, std::string>> HeadersButDate(const testnet::Response& page) {
  std::vector<std::pair<std::string, std::string>> headers;
  for (const auto& header : page.headers) {
    if (header.first != "Date") headers.push_back(header);
  }
  return headers;
}

class HttpCachingTest : public apptest::AdminBlogTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(apptest::AdminBlogTest::SetUp());
    ASSERT_TRUE(database_->Exec(Seed()).has_value());
  }

  void StartWithCaching() {
    extra_config_.push_back("HTTP_CACHING=true");
    StartApp();
  }

  testnet::Response Get(const std::string& path, std::vector<std::string> headers = {}) const {
    return testnet::Get(port_, path, headers);
  }
  // The first answer for `path` in `coding`: a page keeps each compressed
  // form from a while after a client first asked for it.
  testnet::Response GetOnceMade(const std::string& path, const std::vector<std::string>& headers,
                                const std::string& coding) const {
    testnet::Response page = Get(path, headers);
    for (int attempt = 0; attempt < 500 && page.Header("Content-Encoding") != coding; ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      page = Get(path, headers);
    }
    return page;
  }
  testnet::Response Head(const std::string& path, std::vector<std::string> headers = {}) const {
    return testnet::Request(port_, "HEAD", path, headers);
  }

  // Asks for `path` with `headers` on a kept connection, then once more
  // plainly: a 304 that sent a body would spoil the second answer.
  testnet::Response Revalidate(const std::string& path, const std::string& header) const {
    testnet::Connection connection(port_);
    connection.SendRaw("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + header + "\r\n\r\n");
    testnet::Response answer = connection.Read();
    connection.SendRaw("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    testnet::Response after = connection.Read();
    EXPECT_EQ(after.status, 200) << path << " after " << header;
    EXPECT_TRUE(after.raw.starts_with("HTTP/1.1 200 OK\r\n")) << path;
    return answer;
  }
};

TEST_F(HttpCachingTest, EntityTagsAnswerRevalidationsAndChangeWithTheContent) {
  StartWithCaching();
  for (const std::string& path : kCachedPaths) {
    SCOPED_TRACE(path);
    testnet::Response page = Get(path);
    ASSERT_EQ(page.status, 200);
    const std::string tag = page.Header("ETag");
    ASSERT_TRUE(tag.size() > 2 && tag.front() == '"' && tag.back() == '"') << tag;
    EXPECT_EQ(page.Header("Cache-Control"), "no-cache");
    EXPECT_EQ(Get(path).Header("ETag"), tag);  // made once: a hit carries the same

    struct Row {
      std::string if_none_match;
      int status;
    };
    const Row rows[] = {
        {tag, 304},
        {"W/" + tag, 304},
        {"\"other\", " + tag, 304},
        {"*", 304},
        {"\"other\"", 200},
        {tag.substr(0, tag.size() - 2) + "x\"", 200},
    };
    for (const Row& row : rows) {
      testnet::Response answer = Revalidate(path, "If-None-Match: " + row.if_none_match);
      EXPECT_EQ(answer.status, row.status) << row.if_none_match;
      EXPECT_EQ(answer.Header("ETag"), tag) << row.if_none_match;
      EXPECT_EQ(answer.Header("Cache-Control"), "no-cache");
      if (row.status == 304) {
        EXPECT_TRUE(answer.body.empty());
        EXPECT_FALSE(answer.HasHeader("Content-Length")) << row.if_none_match;
      } else {
        EXPECT_EQ(answer.body, page.body);
      }
    }
  }

  // A change through the administration: the next revalidation gets the
  // new page under a new tag.
  const std::string before = Get("/tag/go").Header("ETag");
  const std::string feed_before = Get("/tag/go/feed.xml").Header("ETag");
  ASSERT_EQ(AdminPost("/admin/tag/edit/1", {{"tag", "Golang"}, {"url", "go"}}).status, 302);
  testnet::Response changed = Revalidate("/tag/go", "If-None-Match: " + before);
  EXPECT_EQ(changed.status, 200);
  EXPECT_TRUE(Has(changed, "Golang"));
  EXPECT_NE(changed.Header("ETag"), before);
  EXPECT_EQ(Revalidate("/tag/go", "If-None-Match: " + changed.Header("ETag")).status, 304);
  EXPECT_NE(Get("/tag/go/feed.xml").Header("ETag"), feed_before);
}

TEST_F(HttpCachingTest, AcceptEncodingChoosesTheCodingAndTheBytesDecodeToThePlainPage) {
  StartWithCaching();
  struct Row {
    std::optional<std::string> accept_encoding;  // none: no field
    std::string coding;                          // Content-Encoding, empty for none
  };
  const Row rows[] = {
      {"br", "br"},           {"gzip", "gzip"}, {"br;q=0, gzip", "gzip"}, {"identity", ""},
      {"*;q=0", ""},          {std::nullopt, ""}, {"gzip, deflate, br", "br"},
  };
  for (const std::string path : {"/article/long", "/feed.xml", "/"}) {
    SCOPED_TRACE(path);
    const testnet::Response plain = Get(path);
    ASSERT_EQ(plain.status, 200);
    ASSERT_GT(plain.body.size(), 1024u);
    EXPECT_EQ(plain.Header("Vary"), "Accept-Encoding");
    std::vector<std::string> tags;
    for (const Row& row : rows) {
      SCOPED_TRACE(row.accept_encoding.value_or("(none)"));
      std::vector<std::string> headers;
      if (row.accept_encoding) headers.push_back("Accept-Encoding: " + *row.accept_encoding);
      testnet::Response page = GetOnceMade(path, headers, row.coding);
      ASSERT_EQ(page.status, 200);
      EXPECT_EQ(page.Header("Content-Encoding"), row.coding);
      EXPECT_EQ(page.Header("Vary"), "Accept-Encoding");
      EXPECT_EQ(page.Header("Content-Type"), plain.Header("Content-Type"));
      EXPECT_EQ(Decoded(page), plain.body);
      if (row.coding.empty()) {
        EXPECT_EQ(page.Header("ETag"), plain.Header("ETag"));
      } else {
        EXPECT_LT(page.body.size(), plain.body.size() / 2);
      }

      // HEAD: the very headers of GET, no body.
      testnet::Response head = Head(path, headers);
      EXPECT_EQ(head.status, 200);
      EXPECT_TRUE(head.body.empty());
      EXPECT_EQ(HeadersButDate(head), HeadersButDate(page));

      // The tag of a coding revalidates that coding only.
      std::string accept = row.accept_encoding ? "Accept-Encoding: " + *row.accept_encoding + "\r\n" : "";
      testnet::Response same = Revalidate(path, accept + "If-None-Match: " + page.Header("ETag"));
      EXPECT_EQ(same.status, 304);
      EXPECT_EQ(same.Header("Content-Encoding"), row.coding);
      tags.push_back(page.Header("ETag"));
    }
    // Each coding has a tag of its own.
    EXPECT_NE(tags[0], tags[1]);
    EXPECT_NE(tags[0], tags[3]);
    EXPECT_NE(tags[1], tags[3]);
    EXPECT_EQ(Revalidate(path, "Accept-Encoding: gzip\r\nIf-None-Match: " + tags[0]).status, 200);
  }
}

TEST_F(HttpCachingTest, AMissIsAnsweredPlainAtOnceAndOnlyTheFormsAskedForAreMadeAfterIt) {
  StartWithCaching();
  const std::string path = "/article/long";
  const testnet::Response first = Get(path, {"Accept-Encoding: br"});
  ASSERT_EQ(first.status, 200);
  EXPECT_FALSE(first.HasHeader("Content-Encoding"));
  EXPECT_EQ(first.Header("Vary"), "Accept-Encoding");
  const std::string plain_tag = first.Header("ETag");

  const testnet::Response br = GetOnceMade(path, {"Accept-Encoding: br"}, "br");
  ASSERT_EQ(br.Header("Content-Encoding"), "br");
  EXPECT_EQ(Decoded(br), first.body);
  EXPECT_NE(br.Header("ETag"), plain_tag);
  // The plain answer keeps its tag: revalidations from before still hit.
  EXPECT_EQ(Revalidate(path, "If-None-Match: " + plain_tag).status, 304);
  // Nobody asked for gzip yet: the first client that does gets the plain
  // bytes, then gzip.
  const testnet::Response gzip_first = Get(path, {"Accept-Encoding: gzip"});
  EXPECT_FALSE(gzip_first.HasHeader("Content-Encoding"));
  EXPECT_EQ(gzip_first.Header("ETag"), plain_tag);
  const testnet::Response gzip = GetOnceMade(path, {"Accept-Encoding: gzip"}, "gzip");
  ASSERT_EQ(gzip.Header("Content-Encoding"), "gzip");
  EXPECT_EQ(Decoded(gzip), first.body);
  EXPECT_EQ(Get(path, {"Accept-Encoding: br"}).Header("ETag"), br.Header("ETag"));
}

TEST_F(HttpCachingTest, StaticFilesCarryLastModifiedAndCompressTextOfAKilobyteOrMore) {
  own_web_ = true;
  StartWithCaching();
  const fs::path web = app_->Root() / "web";
  std::string style;
  for (int i = 0; i < 100; ++i) style += ".rule-" + std::to_string(i) + " { color: #123456; margin: 0 auto; }\n";
  std::string picture(3000, '\0');
  for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<char>((i * 2654435761u) >> 13);
  const std::pair<const char*, std::string> files[] = {
      {"big.css", style}, {"tiny.css", "body { margin: 0; }\n"}, {"picture.png", picture}};
  // Thu, 02 Jan 2020 03:04:05 GMT
  const auto modified = std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(1577934245)));
  for (const auto& [name, bytes] : files) {
    std::ofstream(web / name, std::ios::binary) << bytes;
    fs::last_write_time(web / name, modified);
  }
  // A file changed within two seconds is read anew for each request, and
  // kept (with its tags) only once it has settled.
  std::this_thread::sleep_for(std::chrono::milliseconds(2200));
  const std::string kModified = "Thu, 02 Jan 2020 03:04:05 GMT";

  testnet::Response big = Get("/big.css", {"Accept-Encoding: br"});
  ASSERT_EQ(big.status, 200);
  EXPECT_EQ(big.Header("Content-Encoding"), "br");
  EXPECT_EQ(Decoded(big), style);
  EXPECT_EQ(big.Header("Last-Modified"), kModified);
  EXPECT_EQ(big.Header("Vary"), "Accept-Encoding");
  EXPECT_EQ(big.Header("Cache-Control"), "public, max-age=300");  // the static files' own
  EXPECT_FALSE(big.Header("ETag").empty());
  EXPECT_EQ(HeadersButDate(Head("/big.css", {"Accept-Encoding: br"})), HeadersButDate(big));
  testnet::Response gzip = Get("/big.css", {"Accept-Encoding: gzip"});
  EXPECT_EQ(gzip.Header("Content-Encoding"), "gzip");
  EXPECT_EQ(Decoded(gzip), style);

  struct Row {
    std::string headers;
    int status;
  };
  const Row rows[] = {
      {"If-Modified-Since: " + kModified, 304},
      {"If-Modified-Since: Fri, 03 Jan 2020 00:00:00 GMT", 304},
      {"If-Modified-Since: Thursday, 02-Jan-20 03:04:05 GMT", 304},
      {"If-Modified-Since: Thu, 02 Jan 2020 03:04:04 GMT", 200},
      {"If-Modified-Since: not a date", 200},
      // If-None-Match decides when both are sent.
      {"If-None-Match: \"other\"\r\nIf-Modified-Since: " + kModified, 200},
      {"If-None-Match: " + big.Header("ETag") + "\r\nIf-Modified-Since: Wed, 01 Jan 2020 00:00:00 GMT", 304},
  };
  for (const Row& row : rows) {
    testnet::Response answer = Revalidate("/big.css", "Accept-Encoding: br\r\n" + row.headers);
    EXPECT_EQ(answer.status, row.status) << row.headers;
    EXPECT_EQ(answer.Header("Last-Modified"), kModified) << row.headers;
    EXPECT_EQ(answer.Header("ETag"), big.Header("ETag")) << row.headers;
  }

  // Under a kilobyte, or a type that does not compress: the plain bytes,
  // with their tag and date, and no Vary.
  for (const auto& [name, bytes] : {files[1], files[2]}) {
    testnet::Response file = Get(std::string("/") + name, {"Accept-Encoding: br, gzip"});
    EXPECT_EQ(file.body, bytes) << name;
    EXPECT_FALSE(file.HasHeader("Content-Encoding")) << name;
    EXPECT_FALSE(file.HasHeader("Vary")) << name;
    EXPECT_FALSE(file.Header("ETag").empty()) << name;
    EXPECT_EQ(file.Header("Last-Modified"), kModified) << name;
    EXPECT_EQ(Revalidate(std::string("/") + name, "If-None-Match: " + file.Header("ETag")).status, 304) << name;
  }
}

TEST_F(HttpCachingTest, WithTheSettingOffAnswersCarryNoTagsAndNoCoding) {
  StartApp();
  const std::vector<std::string> asking = {"Accept-Encoding: br, gzip", "If-None-Match: *",
                                           "If-Modified-Since: Fri, 01 Jan 2100 00:00:00 GMT"};
  for (const std::string path : {"/article/long", "/feed.xml", "/css/site.css"}) {
    SCOPED_TRACE(path);
    for (int request = 0; request < 2; ++request) {  // a miss, then a hit
      testnet::Response page = Get(path, asking);
      EXPECT_EQ(page.status, 200);
      for (const char* header : {"ETag", "Content-Encoding", "Vary", "Last-Modified"}) {
        EXPECT_FALSE(page.HasHeader(header)) << header;
      }
      EXPECT_EQ(page.body, Get(path).body);
    }
  }
  // A page's whole head, as it was before the setting existed.
  testnet::Response article = Get("/article/long", asking);
  std::string head = article.raw.substr(0, article.raw.find("\r\n\r\n") + 4);
  EXPECT_EQ(head, "HTTP/1.1 200 OK\r\nDate: " + article.Header("Date") +
                      "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                      std::to_string(article.body.size()) + "\r\n\r\n");
}

}  // namespace

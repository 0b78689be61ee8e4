// Hostile values posted through the admin forms and read back on every page
// that shows them: markup, attribute breakers, unsafe link schemes, template
// syntax, SQL metacharacters, oversized and malformed texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <regex>

#include "internal/helpers/html/tag_balance.h"
#include "tests/app/admin_blog.h"

namespace {

using apptest::FormFields;
using apptest::Has;

// The engine's entities for text and attribute values.
std::string HtmlEscaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&#34;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// A link, image or form target that starts with a scheme that runs code or
// carries a document.
bool HasUnsafeTarget(const std::string& page) {
  static const std::regex unsafe(R"re((href|src|action|formaction|poster)\s*=\s*["']?[\s\x01-\x1f]*(javascript|data|vbscript)\s*:)re",
                                 std::regex::icase);
  return std::regex_search(page, unsafe);
}

FormFields Article(const std::string& text, const std::string& url, const std::string& image, int64_t tag) {
  return {{"title", text},        {"image", image},         {"url", url},
          {"text", text},         {"preview_text", text},   {"meta_keywords", text},
          {"meta_description", text}, {"is_active", "on"},  {"publish_time", "2024-05-06"},
          {"tag", std::to_string(tag)}};
}

class HostileInputTest : public apptest::AdminBlogTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(apptest::AdminBlogTest::SetUp());
    StartApp();
  }

  // Adds a tag and returns its id.
  int64_t AddTag(const std::string& name, const std::string& url) {
    testnet::Response answer = AdminPost("/admin/tag/add", {{"tag", name}, {"url", url}});
    EXPECT_EQ(answer.status, 302) << answer.body.substr(0, 300);
    return std::stoll(Scalar("SELECT COALESCE(MAX(id), 0) FROM tag WHERE url = '" + url + "'"));
  }

  // Adds an article and returns its id, 0 when it was not stored.
  int64_t AddArticle(const FormFields& fields, int expected_status = 302) {
    testnet::Response answer = AdminPost("/admin/article/add", fields);
    EXPECT_EQ(answer.status, expected_status) << answer.body.substr(0, 300);
    std::string url;
    for (const auto& [key, value] : fields) {
      if (key == "url") url = value;
    }
    return std::stoll(Scalar("SELECT COALESCE(MAX(id), 0) FROM article WHERE url = '" + url + "'"));
  }

  std::string Count(const std::string& table) { return Scalar("SELECT COUNT(*) FROM " + table); }
};

// Every field an admin can post holds the payload (the article's address and
// the tag's address excepted: they must stay reachable); every page that
// shows it must print it escaped. The article text is the author's HTML: it
// stands as it is on the article page only.
TEST_F(HostileInputTest, MarkupInEveryFieldIsPrintedEscapedOnEveryPage) {
  const struct {
    std::string name;
    std::string payload;
  } payloads[] = {
      {"script", "<script>alert(1)</script>"},
      {"double-quoted attribute", "\" onmouseover=\"x"},
      {"single-quoted attribute", "'><img src=x onerror=y>"},
      {"svg", "<svg onload=alert(1)>"},
      {"css", "</style><script>x</script><style>p{x:expression(alert(1))}"},
      {"template print", "{{ .headTitle }}"},
      {"template call", "{{ template \"x\" }}"},
  };
  int n = 0;
  for (const auto& p : payloads) {
    SCOPED_TRACE(p.name);
    const std::string suffix = std::to_string(++n);
    const int64_t tag = AddTag(p.payload, "hostile-tag-" + suffix);
    // The text is wrapped so that its one verbatim copy can be told apart.
    const std::string text = "<div class=\"own-" + suffix + "\">" + p.payload + "</div>";
    FormFields fields = Article(p.payload, "hostile-" + suffix, "/img/h.png", tag);
    for (auto& [key, value] : fields) {
      if (key == "text") value = text;
    }
    const int64_t article = AddArticle(fields);
    ASSERT_GT(article, 0);
    EXPECT_EQ(Scalar("SELECT CONCAT_WS('|', title, preview_text, meta_keywords, meta_desc) FROM article WHERE id = " +
                     std::to_string(article)),
              p.payload + "|" + p.payload + "|" + p.payload + "|" + p.payload);

    const std::string id = std::to_string(article), tag_id = std::to_string(tag);
    const struct {
      std::string path;
      bool admin;
    } pages[] = {
        {"/", false},
        {"/tag/hostile-tag-" + suffix, false},
        {"/article/hostile-" + suffix, false},
        {"/admin", true},
        {"/admin/article/edit/" + id, true},
        {"/admin/tag", true},
        {"/admin/tag/edit/" + tag_id, true},
        {"/admin/tag/delete/" + tag_id, true},
    };
    for (const auto& page : pages) {
      SCOPED_TRACE(page.path);
      testnet::Response answer = page.admin ? AdminGet(page.path) : Page(page.path);
      ASSERT_EQ(answer.status, 200);
      std::string body = answer.body;
      if (page.path.starts_with("/article/")) {
        // As written, but for what it leaves open, which the page closes.
        const std::string shown = helpers::CloseOpenTags(text);
        size_t own = body.find(shown);
        ASSERT_NE(own, std::string::npos) << "the article text is not shown as written";
        body.erase(own, shown.size());
      }
      // The heading of the tag and article pages is checked on its own below.
      size_t heading = body.find("<h1 class=\"page-title page-title--labelled\">");
      if (heading != std::string::npos) body.erase(heading, body.find("</h1>", heading) - heading);
      if (HtmlEscaped(p.payload) != p.payload) {
        EXPECT_FALSE(body.find(p.payload) != std::string::npos) << "printed unescaped";
      }
      EXPECT_TRUE(body.find(HtmlEscaped(p.payload)) != std::string::npos) << "not shown escaped";
      EXPECT_FALSE(HasUnsafeTarget(body));
    }
  }
}

// The heading of the article and tag pages puts the title and the tag name
// after a line break of markup; the name itself must still be escaped: a
// name holding markup must never become markup there.
TEST_F(HostileInputTest, TitleAndTagNameAreEscapedInThePageHeading) {
  const std::string payload = "<script>alert(1)</script>";
  const int64_t tag = AddTag(payload, "heading-tag");
  ASSERT_GT(AddArticle(Article(payload, "heading", "/img/h.png", tag)), 0);
  for (const char* path : {"/article/heading", "/tag/heading-tag"}) {
    SCOPED_TRACE(path);
    testnet::Response page = Page(path);
    ASSERT_EQ(page.status, 200);
    EXPECT_TRUE(Has(page, "<br>" + HtmlEscaped(payload) + "</h1>"));
    EXPECT_FALSE(Has(page, "<br>" + payload));
  }
}

// The picture's address must pass the uri rule to be stored; whatever passes
// must never become the scheme of a link or image target.
TEST_F(HostileInputTest, UnsafeSchemesNeverBecomeLinkOrImageTargets) {
  const int64_t tag = AddTag("Схемы", "schemes");
  const struct {
    std::string image;
    bool stored;
  } cases[] = {
      {"javascript:alert(1)", true},
      {"JaVaScRiPt:alert(document.cookie)", true},
      {"data:text/html;base64,PHNjcmlwdD5hbGVydCgxKTwvc2NyaXB0Pg==", true},
      {"vbscript:msgbox(1)", true},
      {"/x.png?<script>", false},
      {"data:text/html,<script>alert(1)</script>", false},
      {" javascript:alert(1)", false},
      {"//evil.example/x.png", false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.image);
    const std::string url = "scheme-" + std::to_string(++n);
    FormFields fields = Article("Схема " + std::to_string(n), url, c.image, tag);
    const std::string articles_before = Count("article");
    const int64_t article = AddArticle(fields, c.stored ? 302 : 200);
    if (!c.stored) {
      EXPECT_EQ(article, 0);
      EXPECT_EQ(Count("article"), articles_before);
      continue;
    }
    ASSERT_GT(article, 0);
    EXPECT_EQ(Scalar("SELECT image FROM article WHERE id = " + std::to_string(article)), c.image);
    for (const std::string& path :
         {std::string("/"), std::string("/tag/schemes"), "/article/" + url, std::string("/admin"),
          "/admin/article/edit/" + std::to_string(article)}) {
      SCOPED_TRACE(path);
      testnet::Response page = path.starts_with("/admin") ? AdminGet(path) : Page(path);
      ASSERT_EQ(page.status, 200);
      EXPECT_FALSE(HasUnsafeTarget(page.body));
    }
  }
  // An article and a tag addressed by a scheme stay paths below the site.
  const int64_t scheme_tag = AddTag("Адрес-схема", "javascript:alert(1)");
  ASSERT_GT(AddArticle(Article("Адрес-схема", "javascript:alert(2)", "/img/h.png", scheme_tag)), 0);
  for (const char* path : {"/", "/admin", "/admin/tag", "/article/javascript:alert(2)"}) {
    SCOPED_TRACE(path);
    testnet::Response page = std::string_view(path).starts_with("/admin") ? AdminGet(path) : Page(path);
    ASSERT_EQ(page.status, 200);
    EXPECT_FALSE(HasUnsafeTarget(page.body));
  }
}

TEST_F(HostileInputTest, SqlMetacharactersAreStoredAndShownAsTyped) {
  const std::string values[] = {"'; DROP TABLE article; --", "back\\slash\\", "100% sure", "snake_case_",
                                "\"quoted\" `tick`"};
  int n = 0;
  for (const std::string& value : values) {
    SCOPED_TRACE(value);
    const std::string suffix = std::to_string(++n);
    const int64_t tag = AddTag(value, "sql-tag-" + suffix);
    const int64_t article = AddArticle(Article(value, "sql-" + suffix, "/img/h.png", tag));
    ASSERT_GT(article, 0);
    // Read back with the server's own escaping out of the way: hex of the bytes.
    auto hex = [](std::string_view s) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      std::string out;
      for (unsigned char c : s) out += {kHex[c >> 4], kHex[c & 15]};
      return out;
    };
    EXPECT_EQ(Scalar("SELECT CONCAT_WS('|', HEX(title), HEX(text), HEX(preview_text), HEX(meta_keywords), "
                     "HEX(meta_desc)) FROM article WHERE id = " + std::to_string(article)),
              hex(value) + "|" + hex(value) + "|" + hex(value) + "|" + hex(value) + "|" + hex(value));
    EXPECT_EQ(Scalar("SELECT HEX(tag) FROM tag WHERE id = " + std::to_string(tag)), hex(value));
    for (const std::string& path : {std::string("/"), "/article/sql-" + suffix, "/tag/sql-tag-" + suffix,
                                    std::string("/admin"), std::string("/admin/tag")}) {
      SCOPED_TRACE(path);
      testnet::Response page = path.starts_with("/admin") ? AdminGet(path) : Page(path);
      ASSERT_EQ(page.status, 200);
      EXPECT_TRUE(Has(page, HtmlEscaped(value)));
    }
  }
  EXPECT_EQ(Count("article"), std::to_string(std::size(values)));
  // "_" and "%" in an address are letters, not patterns.
  AddTag("Шаблон", "a_b%c");
  EXPECT_EQ(Page("/tag/aXbYYc").status, 404);
  EXPECT_EQ(Page("/tag/a_b%c").status, 200);
}

// 255 code points is the limit of the short texts, counted in characters,
// not bytes; a value over it is refused with its message and nothing stored.
TEST_F(HostileInputTest, OverlongTextsAreRefusedWithTheirMessage) {
  auto repeat = [](std::string_view unit, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += unit;
    return out;
  };
  const int64_t tag = AddTag("Длина", "length");
  const struct {
    std::string field;
    std::string message;  // of the field's rule
  } fields[] = {
      {"title", "Название должен содержать максимум 255 символов"},
      {"preview_text", "PreviewText должен содержать максимум 255 символов"},
      {"meta_keywords", "MetaKeywords должен содержать максимум 255 символов"},
      {"meta_description", "MetaDescription должен содержать максимум 255 символов"},
      {"url", "URL должен содержать максимум 255 символов"},
      {"image", "Картинка должен содержать максимум 255 символов"},
  };
  int n = 0;
  for (const auto& f : fields) {
    SCOPED_TRACE(f.field);
    for (int length : {255, 256}) {
      SCOPED_TRACE(length);
      const std::string url = "long-" + std::to_string(++n);
      // Two bytes per character: 255 of them is 510 bytes and still fits. A
      // picture's address must be ASCII to be a URI.
      std::string value = f.field == "image" ? "/" + repeat("a", length - 1) : repeat("я", length);
      FormFields posted = Article("Длинное", url, "/img/h.png", tag);
      for (auto& [key, v] : posted) {
        if (key == f.field) v = value;
      }
      const std::string before = Count("article");
      testnet::Response answer = AdminPost("/admin/article/add", posted);
      if (length == 255) {
        EXPECT_EQ(answer.status, 302) << answer.body.substr(0, 300);
        EXPECT_EQ(Count("article"), std::to_string(std::stoll(before) + 1));
      } else {
        EXPECT_EQ(answer.status, 200);
        EXPECT_TRUE(Has(answer, f.message)) << answer.body.substr(0, 2000);
        EXPECT_EQ(Count("article"), before);
      }
    }
  }
  // The tag form's texts have the same limit.
  for (const char* key : {"tag", "url"}) {
    SCOPED_TRACE(key);
    FormFields posted = {{"tag", "Тег"}, {"url", "long-tag"}};
    for (auto& [k, v] : posted) {
      if (k == key) v = repeat("я", 256);
    }
    const std::string before = Count("tag");
    testnet::Response answer = AdminPost("/admin/tag/add", posted);
    EXPECT_EQ(answer.status, 200);
    EXPECT_TRUE(Has(answer, "255 символов"));
    EXPECT_EQ(Count("tag"), before);
  }
}

// A text of 3 MiB is below the body limit: it is stored whole, or refused
// with a page of its own; never cut, never an internal error.
TEST_F(HostileInputTest, AHugeArticleTextIsStoredWholeOrRefusedCleanly) {
  const int64_t tag = AddTag("Большой", "huge");
  std::string text = "<p>" + std::string(3 * 1024 * 1024, 'x') + "</p>";
  testnet::Response answer = AdminPost("/admin/article/add", Article("Большая", "huge", "/img/h.png", tag));
  ASSERT_EQ(answer.status, 302);
  const std::string id = Scalar("SELECT id FROM article WHERE url = 'huge'");

  FormFields fields = Article("Большая", "huge", "/img/h.png", tag);
  for (auto& [key, value] : fields) {
    if (key == "text") value = text;
  }
  fields.emplace_back("action", "save");
  answer = AdminPost("/admin/article/edit/" + id, fields);
  ASSERT_TRUE(answer.status == 302 || answer.status == 413 || answer.status == 200) << answer.status;
  const std::string stored = Scalar("SELECT LENGTH(text) FROM article WHERE id = " + id);
  if (answer.status == 302) {
    EXPECT_EQ(stored, std::to_string(text.size()));
    testnet::Response page = Page("/article/huge");
    ASSERT_EQ(page.status, 200);
    EXPECT_TRUE(Has(page, text));
  } else {
    EXPECT_EQ(stored, std::to_string(std::string("Большая").size()));
  }
}

// Bytes that are not UTF-8 in any field make the whole post fail: the
// internal-error page, and nothing stored, not even in part.
TEST_F(HostileInputTest, InvalidUtf8IsRefusedAndNothingIsStored) {
  const int64_t tag = AddTag("Байты", "bytes");
  const std::string broken[] = {"\xff", "ok\xc3", "\xed\xa0\x80", "\xc0\xaf", "\xf4\x90\x80\x80"};
  const char* article_fields[] = {"title", "image", "url", "text", "preview_text", "meta_keywords",
                                  "meta_description"};
  int n = 0;
  for (const std::string& bytes : broken) {
    for (const char* field : article_fields) {
      SCOPED_TRACE(std::string(field) + " " + std::to_string(n));
      const std::string url = "bytes-" + std::to_string(++n);
      FormFields posted = Article("Байты", url, "/img/h.png", tag);
      for (auto& [key, value] : posted) {
        if (key == field) value = (key == std::string("image") ? "/img/" : "") + bytes;
      }
      const std::string articles = Count("article"), links = Count("article_tag");
      testnet::Response answer = AdminPost("/admin/article/add", posted);
      EXPECT_EQ(answer.status, 500);
      EXPECT_TRUE(Has(answer, "Внутренняя ошибка"));
      EXPECT_EQ(Count("article"), articles);
      EXPECT_EQ(Count("article_tag"), links);
    }
    // Editing with a broken value leaves the stored tag as it was.
    testnet::Response answer = AdminPost("/admin/tag/edit/" + std::to_string(tag), {{"tag", bytes}, {"url", "bytes"}});
    EXPECT_EQ(answer.status, 500);
    EXPECT_EQ(Scalar("SELECT tag FROM tag WHERE id = " + std::to_string(tag)), "Байты");
  }
  EXPECT_EQ(Page("/").status, 200);
}

}  // namespace

// The article page of the running blog prints the stored text inside its
// own element, and whatever the text leaves open or closes too often, the
// sidebar and the footer stay outside the article.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/parsed_document.h"
#include "tests/app/running_blog.h"
#include "tests/app/sql_bytes.h"

namespace {

using apptest::Attribute;
using apptest::Elements;

struct TextCase {
  std::string url;
  std::string text;    // as stored
  std::string shown;   // as the page prints it
};

const std::vector<TextCase>& Cases() {
  static const std::vector<TextCase> cases = {
      {"balanced", "<p>Текст <b>жирно</b></p>\n<ul><li>a<li>b</ul>\n<p>Открытый абзац",
       "<p>Текст <b>жирно</b></p>\n<ul><li>a<li>b</ul>\n<p>Открытый абзац"},
      {"open-div", "<p>Вступление</p>\n<div class=\"note\">\n<p>Заметка</p>",
       "<p>Вступление</p>\n<div class=\"note\">\n<p>Заметка</p></div>"},
      {"open-article", "<article><div><p>Чужая разметка</p>", "<article><div><p>Чужая разметка</p></div></article>"},
      {"open-table", "<table><tr><td>ячейка", "<table><tr><td>ячейка</td></tr></table>"},
      {"open-bold", "<div><b>жирно</div>", "<div><b>жирно</div></b>"},
      {"open-comment", "<p>a</p><!-- черновик", "<p>a</p><!-- черновик-->"},
      {"open-textarea", "<textarea>пример", "<textarea>пример</textarea>"},
      {"stray-ends", "<p>a</p></div></article></main>", "<p>a</p>"},
      {"cut-off", "<p>a</p><img src=\"/img/x.png", "<p>a</p>"},
  };
  return cases;
}

class ArticleTextTest : public apptest::RunningBlogTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(apptest::RunningBlogTest::SetUp());
    std::string sql =
        "INSERT INTO article (id, url, publish_time, title, image, text, preview_text, meta_keywords, meta_desc, "
        "is_active) VALUES ";
    int id = 1;
    for (const TextCase& c : Cases()) {
      if (id > 1) sql += ",";
      // Not `"(" + std::to_string(id)`: GCC 12 at -O3 takes a one-character
      // literal put before a string for an overlapping copy (a false -Wrestrict).
      sql += '(';
      sql += std::to_string(id) + ", '" + c.url + "', '2024-01-0" + std::to_string(id) +
             " 10:00:00', 'Статья " + c.url + "', NULL, " + apptest::SqlBytes(c.text) + ", NULL, NULL, NULL, 1)";
      ++id;
    }
    sql += ";\nINSERT INTO tag (id, url, tag) VALUES (1, 'go', 'Go');\n"
           "INSERT INTO article_tag (article_id, tag_id) VALUES (1, 1);";
    ASSERT_TRUE(database_->Exec(sql).has_value());
    StartApp();
  }
};

bool Inside(const xmlNode* node, std::string_view element) {
  for (const xmlNode* up = node ? node->parent : nullptr; up; up = up->parent) {
    if (up->type == XML_ELEMENT_NODE && apptest::Name(up) == element) return true;
  }
  return false;
}

const xmlNode* OnlyElement(const xmlNode* root, std::string_view name, std::string_view class_name) {
  const xmlNode* found = nullptr;
  int count = 0;
  for (const xmlNode* node : Elements(root, name)) {
    if (Attribute(node, "class") == class_name) {
      found = node;
      ++count;
    }
  }
  EXPECT_EQ(count, 1) << "<" << name << " class=\"" << class_name << "\">";
  return count == 1 ? found : nullptr;
}

TEST_F(ArticleTextTest, SidebarAndFooterStayOutsideTheArticle) {
  for (const TextCase& c : Cases()) {
    SCOPED_TRACE(c.url);
    const testnet::Response page = Page("/article/" + c.url);
    ASSERT_EQ(page.status, 200);
    // The text as it reaches the page, and nothing else changed around it:
    // the ways onward follow, then the article ends and the sidebar begins.
    EXPECT_TRUE(apptest::Has(page, "<div class=\"post__body\">\n" + c.shown + "\n    </div>\n")) << page.body;
    EXPECT_TRUE(apptest::Has(page, "</nav>\n  </article>\n  <aside")) << page.body;

    const apptest::Document doc = apptest::ParseHtml(page.body);
    ASSERT_TRUE(doc);
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    const xmlNode* layout = OnlyElement(root, "div", "article-layout");
    const xmlNode* article = OnlyElement(root, "article", "post");
    const xmlNode* aside = OnlyElement(root, "aside", "sidebar");
    const xmlNode* footer = OnlyElement(root, "footer", "site-footer");
    ASSERT_TRUE(layout && article && aside && footer);
    EXPECT_EQ(aside->parent, layout);
    EXPECT_EQ(article->parent, layout);
    EXPECT_FALSE(Inside(aside, "article"));
    EXPECT_FALSE(Inside(footer, "article"));
    EXPECT_FALSE(Inside(footer, "main"));
    // The sidebar is all there: its two sections, the tag list.
    EXPECT_EQ(Elements(aside, "section").size(), 2u);
    EXPECT_EQ(Elements(aside, "ul").size(), 2u);
  }
}

TEST_F(ArticleTextTest, CodeTypedWithABareArrowIsColoured) {
  ASSERT_TRUE(database_
                  ->Exec("UPDATE article SET text = " +
                         apptest::SqlBytes("<pre><code class=\"language-go\">sem <- struct{}{}</code></pre>") +
                         " WHERE url = 'balanced'")
                  .has_value());
  const testnet::Response page = Page("/article/balanced");
  ASSERT_EQ(page.status, 200);
  EXPECT_TRUE(apptest::Has(page,
                           "<pre class=\"code\" tabindex=\"0\" data-lang=\"Go\"><code class=\"language-go\">"
                           "sem &lt;- <span class=\"k\">struct</span>{}{}</code></pre>"))
      << page.body;
}

}  // namespace

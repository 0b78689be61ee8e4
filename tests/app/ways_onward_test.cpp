// The ways onward from every public page, over HTTP against the demo
// content: tags and reading times on the cards and the article, heading
// anchors and contents on a long article, related, previous and next
// articles, the sidebar of the newest articles, and the weight of each page
// with what it loads.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/parsed_document.h"
#include "tests/app/running_blog.h"

namespace {

using apptest::Attribute;
using apptest::DemoContent;
using apptest::Elements;
using apptest::Text;
using apptest::WithClass;

// The demo content, published newest first: go-concurrency, php-strict-types, binary-search,
// mysql-explain, go-context, hash-tables, php-repository; rust-for-php is a
// draft. Tags: go on go-concurrency, binary-search and go-context;
// algorithms on binary-search and hash-tables; php on php-strict-types,
// php-repository and the draft; databases on mysql-explain and php-repository.

// An article of `words` words of prose, two headings of one word each and
// ten words of code, published before every demo article.
std::string CountedArticle(int words) {
  std::string text = "<h2>Начало</h2><p>";
  for (int i = 0; i < words; ++i) text += "слово ";
  return "INSERT INTO article (id, url, publish_time, title, text, is_active) VALUES (20, 'counted', "
         "'2020-01-01 00:00:00', 'Посчитанная', '" + text + "</p><h2>Конец</h2><pre><code>ещё десять слов кода "
         "в блоке: один два три</code></pre>', 1)";
}

const xmlNode* OnlyWithClass(const xmlNode* node, std::string_view tag, std::string_view name) {
  auto found = WithClass(node, tag, name);
  EXPECT_EQ(found.size(), 1u) << "<" << tag << " class=" << name << ">";
  return found.size() == 1 ? found.front() : nullptr;
}

// The id of every element from `node` down.
std::vector<std::string> IDs(const xmlNode* node) {
  std::vector<std::string> ids;
  for (const xmlNode* child = node ? node->children : nullptr; child; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    if (xmlHasProp(child, reinterpret_cast<const xmlChar*>("id"))) ids.push_back(Attribute(child, "id"));
    for (std::string& deeper : IDs(child)) ids.push_back(std::move(deeper));
  }
  return ids;
}

// The targets of the links below `node`, in order.
std::vector<std::string> Links(const xmlNode* node) {
  std::vector<std::string> hrefs;
  for (const xmlNode* a : Elements(node, "a")) hrefs.push_back(Attribute(a, "href"));
  return hrefs;
}

class WaysOnwardTest : public apptest::RunningBlogTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(apptest::RunningBlogTest::SetUp());
    for (const std::string& sql : {DemoContent(), CountedArticle(540)}) {
      auto loaded = database_->Exec(sql);
      ASSERT_TRUE(loaded.has_value()) << loaded.error().Message();
    }
    StartApp();
  }

  apptest::Document Parsed(const std::string& path) {
    testnet::Response page = Page(path);
    EXPECT_EQ(page.status, 200) << path;
    return apptest::ParseHtml(page.body);
  }

  static const xmlNode* Root(const apptest::Document& doc) { return xmlDocGetRootElement(doc.get()); }

  // Each card's article address and the names of its tags.
  std::vector<std::pair<std::string, std::vector<std::string>>> CardTags(const std::string& path) {
    apptest::Document doc = Parsed(path);
    std::vector<std::pair<std::string, std::vector<std::string>>> cards;
    for (const xmlNode* card : WithClass(Root(doc), "article", "card")) {
      std::vector<std::string> tags;
      for (const xmlNode* tag : WithClass(card, "a", "tag")) tags.push_back(Text(tag) + " " + Attribute(tag, "href"));
      cards.emplace_back(Links(OnlyWithClass(card, "h2", "card__title")).at(0), tags);
    }
    return cards;
  }
};

TEST_F(WaysOnwardTest, CardsOfTheListPagesShowTheirTags) {
  using Cards = std::vector<std::pair<std::string, std::vector<std::string>>>;
  const Cards main = {
      {"/article/go-concurrency", {"Go /tag/go"}},
      {"/article/php-strict-types", {"PHP /tag/php"}},
      {"/article/binary-search", {"Go /tag/go", "Алгоритмы /tag/algorithms"}},
      {"/article/mysql-explain", {"Базы данных /tag/databases"}},
      {"/article/go-context", {"Go /tag/go"}},
      {"/article/hash-tables", {"Алгоритмы /tag/algorithms"}},
      {"/article/php-repository", {"PHP /tag/php", "Базы данных /tag/databases"}},
      {"/article/counted", {}},
  };
  EXPECT_EQ(CardTags("/"), main);
  const Cards php = {
      {"/article/php-strict-types", {"PHP /tag/php"}},
      {"/article/php-repository", {"PHP /tag/php", "Базы данных /tag/databases"}},
  };
  EXPECT_EQ(CardTags("/tag/php"), php);
}

TEST_F(WaysOnwardTest, ReadingTimeComesFromTheWordsOfTheText) {
  // 540 words of prose, 2 of headings and 10 of code: 552 at 180 a minute, 3 minutes.
  for (const char* path : {"/", "/article/counted"}) {
    apptest::Document doc = Parsed(path);
    bool found = false;
    for (const xmlNode* time : WithClass(Root(doc), "span", "reading-time")) {
      const xmlNode* owner = time->parent;
      if (std::string_view(path) == "/" && Links(owner->parent).at(0) != "/article/counted") continue;
      EXPECT_EQ(Text(time), "3 мин чтения") << path;
      found = true;
    }
    EXPECT_TRUE(found) << path;
  }
  // Every card has one, and the article page says what its card says.
  apptest::Document main = Parsed("/");
  for (const xmlNode* card : WithClass(Root(main), "article", "card")) {
    const xmlNode* reading = OnlyWithClass(card, "span", "reading-time");
    if (!reading) continue;
    const std::string address = Links(OnlyWithClass(card, "h2", "card__title")).at(0);
    apptest::Document article = Parsed(address);
    const xmlNode* own = OnlyWithClass(Root(article), "span", "reading-time");
    ASSERT_TRUE(own) << address;
    EXPECT_EQ(Text(own), Text(reading)) << address;
    EXPECT_TRUE(Text(own).ends_with(" мин чтения") && Text(own) != "0 мин чтения") << Text(own);
  }
}

TEST_F(WaysOnwardTest, ALongArticleHasHeadingAnchorsAndContents) {
  apptest::Document doc = Parsed("/article/go-concurrency");
  const xmlNode* body = OnlyWithClass(Root(doc), "div", "post__body");
  ASSERT_TRUE(body);
  const std::vector<std::pair<std::string, std::string>> headings = {
      {"gorutina-eto-deshevo", "Горутина — это дёшево"},
      {"kanaly-vmesto-obschih-peremennyh", "Каналы вместо общих переменных"},
      {"tri-pravila-kotorye-ekonomyat-chasy-otladki", "Три правила, которые экономят часы отладки"},
  };
  auto h2s = Elements(body, "h2");
  ASSERT_EQ(h2s.size(), headings.size());
  for (std::size_t i = 0; i < h2s.size(); ++i) {
    SCOPED_TRACE(headings[i].second);
    EXPECT_EQ(Attribute(h2s[i], "id"), headings[i].first);
    const xmlNode* anchor = OnlyWithClass(h2s[i], "a", "heading-anchor");
    ASSERT_TRUE(anchor);
    EXPECT_EQ(Attribute(anchor, "href"), "#" + headings[i].first);
    EXPECT_EQ(Text(anchor), "#");
    EXPECT_EQ(Attribute(anchor, "aria-label"), "Ссылка на раздел");
    EXPECT_EQ(Text(h2s[i]), headings[i].second + "#");
  }

  // The contents, after the opening paragraph and before the first heading.
  const xmlNode* contents = OnlyWithClass(body, "nav", "contents");
  ASSERT_TRUE(contents);
  EXPECT_EQ(Attribute(contents, "aria-label"), "Содержание");
  std::vector<std::string> listed;
  for (const xmlNode* a : Elements(contents, "a")) listed.push_back(Attribute(a, "href") + " " + Text(a));
  std::vector<std::string> want;
  for (const auto& [id, text] : headings) want.push_back("#" + id + " " + text);
  EXPECT_EQ(listed, want);
  const xmlNode* first = body->children;
  while (first && first->type != XML_ELEMENT_NODE) first = first->next;
  ASSERT_TRUE(first);
  EXPECT_EQ(apptest::Name(first), "p");
  const xmlNode* after = first->next;
  while (after && after->type != XML_ELEMENT_NODE) after = after->next;
  EXPECT_EQ(after, contents);

  // No id is on the page twice.
  std::vector<std::string> ids = IDs(Root(doc));
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "an id twice";
  EXPECT_GE(ids.size(), headings.size());
}

TEST_F(WaysOnwardTest, TwoHeadingsHaveAnchorsButNoContents) {
  apptest::Document doc = Parsed("/article/counted");
  EXPECT_TRUE(WithClass(Root(doc), "nav", "contents").empty());
  std::vector<std::string> anchors;
  for (const xmlNode* a : WithClass(Root(doc), "a", "heading-anchor")) anchors.push_back(Attribute(a, "href"));
  EXPECT_EQ(anchors, (std::vector<std::string>{"#nachalo", "#konets"}));
}

TEST_F(WaysOnwardTest, AnArticleLeadsToItsTagsRelatedNeighboursAndOtherNewArticles) {
  struct Case {
    const char* path;
    std::vector<std::string> tags;
    std::vector<std::string> related;
    std::vector<std::string> pager;  // previous (older), then next (newer)
    std::vector<std::string> sidebar;
  };
  const Case cases[] = {
      {"/article/go-concurrency",
       {"/tag/go"},
       {"/article/binary-search", "/article/go-context"},
       {"/article/php-strict-types"},
       {"/article/go-concurrency", "/article/php-strict-types", "/article/binary-search"}},
      // Three that share one tag each: the newest first.
      {"/article/binary-search",
       {"/tag/go", "/tag/algorithms"},
       {"/article/go-concurrency", "/article/go-context", "/article/hash-tables"},
       {"/article/mysql-explain", "/article/php-strict-types"},
       {"/article/go-concurrency", "/article/php-strict-types", "/article/binary-search"}},
      // The oldest demo article; the draft with the same tag is never offered.
      {"/article/php-repository",
       {"/tag/php", "/tag/databases"},
       {"/article/php-strict-types", "/article/mysql-explain"},
       {"/article/counted", "/article/hash-tables"},
       {"/article/go-concurrency", "/article/php-strict-types", "/article/binary-search"}},
      // No tags: nothing related; the oldest of all: no previous.
      {"/article/counted", {}, {}, {"/article/php-repository"},
       {"/article/go-concurrency", "/article/php-strict-types", "/article/binary-search"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    apptest::Document doc = Parsed(c.path);
    const xmlNode* root = Root(doc);
    auto tag_lists = WithClass(root, "ul", "post__tags");
    EXPECT_EQ(tag_lists.empty() ? std::vector<std::string>{} : Links(tag_lists.front()), c.tags);
    auto related = WithClass(root, "section", "related");
    EXPECT_EQ(related.empty() ? std::vector<std::string>{} : Links(related.front()), c.related);
    auto pager = WithClass(root, "nav", "pager");
    ASSERT_EQ(pager.size(), 1u);
    EXPECT_EQ(Links(pager.front()), c.pager);
    std::vector<std::string> sidebar, current;
    for (const xmlNode* a : WithClass(root, "a", "mini__title")) {
      sidebar.push_back(Attribute(a, "href"));
      if (Attribute(a, "aria-current") == "page") current.push_back(Attribute(a, "href"));
    }
    EXPECT_EQ(sidebar, c.sidebar);
    // The article being read is marked where it is listed, and only there.
    const bool listed = std::find(c.sidebar.begin(), c.sidebar.end(), c.path) != c.sidebar.end();
    EXPECT_EQ(current, listed ? std::vector<std::string>{c.path} : std::vector<std::string>{});
  }
  // The newest has no next; the previous and next links say which is which.
  auto pager = [&](const std::string& path) {
    apptest::Document doc = Parsed(path);
    std::vector<std::string> links;
    for (const xmlNode* a : Elements(OnlyWithClass(Root(doc), "nav", "pager"), "a")) {
      links.push_back(Attribute(a, "rel") + " " + Text(a));
    }
    return links;
  };
  EXPECT_EQ(pager("/article/go-concurrency"),
            (std::vector<std::string>{"prev ← Предыдущая Строгая типизация в PHP 8: что на самом деле делает strict_types"}));
  EXPECT_EQ(pager("/article/counted"),
            (std::vector<std::string>{"next Следующая → Паттерн «Репозиторий» в PHP: отделяем SQL от бизнес-логики"}));
}

// What a page of the demo content weighs with the stylesheets, icon and
// pictures it loads: under 30 KB.
TEST_F(WaysOnwardTest, EveryPageStaysUnderItsBudget) {
  ASSERT_TRUE(database_->Exec("DELETE FROM article WHERE id = 20").has_value());
  StartApp();
  for (const char* path : {"/", "/tag/go", "/tag/php", "/article/go-concurrency", "/article/binary-search",
                           "/article/php-repository"}) {
    SCOPED_TRACE(path);
    testnet::Response page = Page(path);
    ASSERT_EQ(page.status, 200);
    apptest::Document doc = apptest::ParseHtml(page.body);
    std::set<std::string> loads;
    for (const xmlNode* link : Elements(Root(doc), "link")) {
      // The stylesheets, and the icon a browser takes (the SVG one).
      const std::string rel = Attribute(link, "rel");
      if (rel == "stylesheet" || (rel == "icon" && Attribute(link, "type") == "image/svg+xml")) {
        loads.insert(Attribute(link, "href"));
      }
    }
    for (const xmlNode* img : Elements(Root(doc), "img")) loads.insert(Attribute(img, "src"));
    std::size_t total = page.body.size();
    std::string weights = "page " + std::to_string(page.body.size());
    for (const std::string& address : loads) {
      testnet::Response loaded = Page(address);
      EXPECT_EQ(loaded.status, 200) << address;
      total += loaded.body.size();
      weights += ", " + address + " " + std::to_string(loaded.body.size());
    }
    EXPECT_LT(total, 30u * 1024) << weights;
    std::cout << path << ": " << total << " bytes: " << weights << "\n";
  }
}

}  // namespace

// The search page over HTTP forgiving what a reader types: misspelt words,
// the wrong keyboard layout, a word typed halfway, hyphens, spaces and the
// two spellings of a loan word, on the demo content and a few articles of
// its own; what stays empty; and the link that searches exactly as typed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/app/admin_blog.h"
#include "tests/app/parsed_document.h"

namespace {

using apptest::Attribute;
using apptest::DemoContent;
using apptest::Elements;
using apptest::FormEscape;
using apptest::Text;
using apptest::WithClass;

// Besides the demo content (go-context says "тайм-аут", hash-tables
// "хеш-таблицы"): "таймаут" written solid, "хэш" with "э", and an article
// that says a word starting with "канал" in its title again and again.
std::string OwnArticles() {
  return "INSERT INTO article (id, url, publish_time, title, text, is_active) VALUES "
         "(61, 'solid-timeout', '2019-03-01 00:00:00', 'Один таймаут на всё', "
         "'<p>Таймаут задают один раз, для всего запроса.</p>', 1), "
         "(62, 'password-hash', '2019-03-02 00:00:00', 'Хэш паролей', "
         "'<p>Хэш пароля хранят с солью.</p>', 1), "
         "(63, 'channel-notes', '2019-03-03 00:00:00', 'Канальный канальный канальный', "
         "'<p>Канальный уровень, канальная модель.</p>', 1)";
}

const xmlNode* Root(const apptest::Document& doc) { return doc ? xmlDocGetRootElement(doc.get()) : nullptr; }

struct ResultPage {
  std::vector<std::string> hrefs;
  std::string shown;       // the "Показаны результаты для" line, its link's text left out
  std::string exact_link;  // that line's link
  std::string message;
};

class SearchForgivingTest : public apptest::AdminBlogTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(apptest::AdminBlogTest::SetUp());
    ASSERT_TRUE(database_->Exec(DemoContent()).has_value());
    ASSERT_TRUE(database_->Exec(OwnArticles()).has_value());
    StartApp();
  }

  ResultPage Search(const std::string& address) {
    testnet::Response response = Page(address);
    EXPECT_EQ(response.status, 200) << address;
    apptest::Document doc = apptest::ParseHtml(response.body);
    ResultPage page;
    for (const xmlNode* item : WithClass(Root(doc), "li", "search-result")) {
      for (const xmlNode* heading : WithClass(item, "h2", "search-result__title")) {
        for (const xmlNode* a : Elements(heading, "a")) page.hrefs.push_back(Attribute(a, "href"));
      }
    }
    for (const xmlNode* line : WithClass(Root(doc), "p", "search-shown")) {
      page.shown = Text(line);
      for (const xmlNode* a : Elements(line, "a")) {
        page.exact_link = Attribute(a, "href");
        page.shown = page.shown.substr(0, page.shown.find(Text(a)));
      }
    }
    for (const xmlNode* line : WithClass(Root(doc), "p", "search-message")) page.message = Text(line);
    return page;
  }

  static std::string Address(std::string_view query) { return "/search?q=" + FormEscape(query); }
};

bool Contains(const std::vector<std::string>& list, std::string_view item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

TEST_F(SearchForgivingTest, QueriesFindWhatTheReaderMeant) {
  struct Case {
    const char* query;
    const char* first;  // the article that must come first
    bool shown;         // a "Показаны результаты для" line
    std::vector<std::string> also = {};  // found too, anywhere
  };
  const std::vector<Case> cases = {
      // One letter dropped, replaced, added or two swapped.
      {"горутны", "/article/go-concurrency", true},
      {"индксы", "/article/mysql-explain", true},
      {"типизацыя", "/article/php-strict-types", true},
      {"конкурнетность", "/article/go-concurrency", true},
      {"репозитрий", "/article/php-repository", true},
      {"гортуины каналы", "/article/go-concurrency", true},
      // Two edits from 9 letters on.
      {"кнкурнетность", "/article/go-concurrency", true},
      // The wrong layout, both ways.
      {"ujhenbys", "/article/go-concurrency", true},
      {"BylTrcs", "/article/mysql-explain", true},
      {"учздфшт", "/article/mysql-explain", true},
      // The last word typed halfway, and whole words above it.
      {"горут", "/article/go-concurrency", false},
      {"хеш-таб", "/article/hash-tables", false},
      {"бинарный пои", "/article/binary-search", false},
      {"репозит", "/article/php-repository", false},
      {"канал", "/article/go-concurrency", false, {"/article/channel-notes"}},
      // Hyphens, spaces and solid spellings find one another.
      {"тайм-аут", "/article/go-context", false, {"/article/solid-timeout"}},
      {"тайм аут", "/article/go-context", false, {"/article/solid-timeout"}},
      {"таймаут", "/article/solid-timeout", false, {"/article/go-context"}},
      // "хэш" and "хеш".
      {"Хэш", "/article/password-hash", false, {"/article/hash-tables"}},
      {"хеш паролей", "/article/password-hash", false},
      {"хэш-таблицы", "/article/hash-tables", false},
      // Exact queries of the search page's own tests still come first.
      {"горутинами", "/article/go-concurrency", false},
      {"каналах", "/article/go-concurrency", false},
      {"EXPLAIN", "/article/mysql-explain", false},
      {"\"открытой адресации\"", "/article/hash-tables", false},
      {"бинарный поиск", "/article/binary-search", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    ResultPage page = Search(Address(c.query));
    if (page.hrefs.empty()) {
      ADD_FAILURE() << "nothing found";
      continue;
    }
    EXPECT_EQ(page.hrefs.front(), c.first);
    EXPECT_EQ(!page.shown.empty(), c.shown) << page.shown;
    for (const std::string& href : c.also) EXPECT_TRUE(Contains(page.hrefs, href)) << href;
  }
}

TEST_F(SearchForgivingTest, TheLineSaysWhatWasSearchedAndLinksToTheWordsAsTyped) {
  ResultPage corrected = Search(Address("горутны"));
  EXPECT_EQ(corrected.shown, "Показаны результаты для «горутины». ");
  EXPECT_EQ(corrected.exact_link, Address("горутны") + "&exact=1");
  ResultPage layout = Search(Address("ujhenbys"));
  EXPECT_EQ(layout.shown, "Показаны результаты для «горутины»: запрос набран в английской раскладке. ");
  EXPECT_EQ(layout.exact_link, Address("ujhenbys") + "&exact=1");
  ResultPage russian_keys = Search(Address("учздфшт"));
  EXPECT_EQ(russian_keys.shown, "Показаны результаты для «explain»: запрос набран в русской раскладке. ");

  // The link searches the words as typed: nothing, and no line.
  for (const char* typed : {"горутны", "ujhenbys", "горут"}) {
    SCOPED_TRACE(typed);
    ResultPage exact = Search(Address(typed) + "&exact=1");
    EXPECT_TRUE(exact.hrefs.empty());
    EXPECT_TRUE(exact.shown.empty());
    EXPECT_EQ(exact.message, "Ничего не найдено. Попробуйте другие слова.");
  }
  // A prefix changes no word: no line.
  EXPECT_TRUE(Search(Address("горут")).shown.empty());
}

TEST_F(SearchForgivingTest, NonsenseAndWordsTooFarFromAnyStayEmpty) {
  for (const char* query : {
           "жзщх",      // four letters of nonsense
           "кнал",      // four letters one edit from "канал": only exact
           "гпрутмны",  // eight letters two edits from "горутины"
           "индкесыы",  // eight letters two edits from "индексы"
           "зюзюкщ",
           "qzxv",
       }) {
    SCOPED_TRACE(query);
    ResultPage page = Search(Address(query));
    EXPECT_TRUE(page.hrefs.empty()) << testing::PrintToString(page.hrefs);
    EXPECT_TRUE(page.shown.empty());
    EXPECT_EQ(page.message, "Ничего не найдено. Попробуйте другие слова.");
  }
}

}  // namespace

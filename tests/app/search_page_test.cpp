// The reader's search page over HTTP against the demo content and a few
// articles of its own: what a query finds and in which order, what each
// result shows, the pages of results, what a change in the administration
// does to the next search, how many statements the index costs, and the
// page every query the search cannot take gets.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/admin_blog.h"
#include "tests/app/parsed_document.h"

namespace {

using apptest::Attribute;
using apptest::DemoContent;
using apptest::Elements;
using apptest::FormEscape;
using apptest::Has;
using apptest::Text;
using apptest::WithClass;

// The demo content, published newest first: go-concurrency,
// php-strict-types, binary-search, mysql-explain, go-context, hash-tables,
// php-repository; rust-for-php is a draft, the only article about Rust and
// the only one tagged WebAssembly.

// Twelve published articles that all mention quarks, older than the demo
// ones, the oldest saying it most often; and one unpublished that says
// "кварк" in every word.
std::string QuarkArticles() {
  std::string sql =
      "INSERT INTO article (id, url, publish_time, title, text, is_active) VALUES "
      "(40, 'quark-draft', '2019-01-01 00:00:00', 'Кварки кварков', '<p>кварк кварк кварк кварк</p>', 0)";
  for (int i = 1; i <= 12; ++i) {
    std::string body = "<p>Заметка номер " + std::to_string(i) + ".";
    for (int k = 0; k < i; ++k) body += " Кварк здесь.";
    body += " Прочие слова о физике частиц.</p>";
    sql += ", (" + std::to_string(40 + i) + ", 'quark-" + std::to_string(i) + "', '2019-02-" +
           (i < 10 ? "0" : "") + std::to_string(i) + " 00:00:00', 'Физика " + std::to_string(i) + "', '" + body +
           "', 1)";
  }
  return sql;
}

// An article whose words stand in one field each: the title, the list text
// and the text, which opens with a heading.
constexpr const char* kBarometerArticle =
    "INSERT INTO article (id, url, publish_time, title, preview_text, text, is_active) VALUES "
    "(60, 'barometer', '2018-06-01 00:00:00', 'Барометр-анероид', 'Стрелка анероида ползёт к буре.', "
    "'<h2>Шкала</h2><p>Деления барометра нанесены краской.</p>', 1)";

const xmlNode* Root(const apptest::Document& doc) { return doc ? xmlDocGetRootElement(doc.get()) : nullptr; }

// One result as the page shows it.
struct Result {
  std::string href;
  std::string title;
  std::string date;
  std::vector<std::string> tags;
  std::vector<std::string> marked;  // the words in <mark>
  std::string snippet;
  std::vector<std::string> title_marked;
};

std::vector<Result> Results(const apptest::Document& doc) {
  std::vector<Result> results;
  for (const xmlNode* item : WithClass(Root(doc), "li", "search-result")) {
    Result result;
    for (const xmlNode* heading : WithClass(item, "h2", "search-result__title")) {
      for (const xmlNode* a : Elements(heading, "a")) {
        result.href = Attribute(a, "href");
        result.title = Text(a);
        for (const xmlNode* mark : Elements(a, "mark")) result.title_marked.push_back(Text(mark));
      }
    }
    for (const xmlNode* time : Elements(item, "time")) result.date = Text(time);
    for (const xmlNode* list : WithClass(item, "ul", "search-result__tags")) {
      for (const xmlNode* a : Elements(list, "a")) result.tags.push_back(Attribute(a, "href"));
    }
    for (const xmlNode* snippet : WithClass(item, "p", "search-result__snippet")) {
      result.snippet = Text(snippet);
      for (const xmlNode* mark : Elements(snippet, "mark")) result.marked.push_back(Text(mark));
    }
    results.push_back(std::move(result));
  }
  return results;
}

std::vector<std::string> Hrefs(const std::vector<Result>& results) {
  std::vector<std::string> hrefs;
  for (const Result& r : results) hrefs.push_back(r.href);
  return hrefs;
}

std::string Message(const apptest::Document& doc) {
  auto found = WithClass(Root(doc), "p", "search-message");
  return found.empty() ? "" : Text(found.front());
}

bool HasNoindex(const apptest::Document& doc) {
  for (const xmlNode* meta : Elements(Root(doc), "meta")) {
    if (Attribute(meta, "name") == "robots" && Attribute(meta, "content") == "noindex") return true;
  }
  return false;
}

class SearchPageTest : public apptest::AdminBlogTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(apptest::AdminBlogTest::SetUp());
    ASSERT_TRUE(database_->Exec(DemoContent()).has_value());
    ASSERT_TRUE(database_->Exec(QuarkArticles()).has_value());
    ASSERT_TRUE(database_->Exec(kBarometerArticle).has_value());
    StartApp();
  }

  static std::string Address(std::string_view query, std::string_view page = "") {
    std::string address = "/search?q=" + FormEscape(query);
    if (!page.empty()) address += "&page=" + std::string(page);
    return address;
  }

  // The page at `address`, which must be a 200 page with noindex.
  apptest::Document Parsed(const std::string& address) {
    testnet::Response page = Page(address);
    EXPECT_EQ(page.status, 200) << address;
    EXPECT_FALSE(Has(page, "Internal Server Error")) << address;
    apptest::Document doc = apptest::ParseHtml(page.body);
    EXPECT_TRUE(HasNoindex(doc)) << address;
    return doc;
  }

  std::vector<std::string> Found(std::string_view query) { return Hrefs(Results(Parsed(Address(query)))); }
};

std::string Repeated(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

bool Contains(const std::vector<std::string>& list, std::string_view item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

TEST_F(SearchPageTest, QueriesFindTheirArticles) {
  struct Case {
    const char* name;
    const char* query;
    std::vector<std::string> first;     // the results that lead, in this order
    std::vector<std::string> included;  // found, anywhere
    std::vector<std::string> excluded;  // never found
  };
  const std::vector<Case> cases = {
      {"an inflected form", "горутинами", {"/article/go-concurrency"}, {}, {}},
      {"a noun in the genitive", "конкурентности", {"/article/go-concurrency"}, {}, {}},
      {"a noun in the prepositional", "каналах", {"/article/go-concurrency"}, {}, {}},
      {"е finds ё", "еще", {}, {"/article/go-concurrency", "/article/php-strict-types", "/article/mysql-explain"}, {}},
      {"an English word", "EXPLAIN", {"/article/mysql-explain"}, {}, {}},
      {"a tag name", "Алгоритмы", {}, {"/article/binary-search", "/article/hash-tables"}, {}},
      {"a phrase", "\"открытой адресации\"", {"/article/hash-tables"}, {}, {}},
      {"an exclusion", "Go -горутины", {}, {"/article/go-context"}, {"/article/go-concurrency"}},
      {"the draft's own word", "заимствование", {}, {}, {"/article/rust-for-php"}},
      {"the draft's only tag", "WebAssembly", {}, {}, {"/article/rust-for-php"}},
      {"the draft's subject", "Rust", {}, {}, {"/article/rust-for-php"}},
      {"an unpublished quark", "кварк", {"/article/quark-12", "/article/quark-11"}, {}, {"/article/quark-draft"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> found = Found(c.query);
    ASSERT_GE(found.size(), c.first.size());
    EXPECT_EQ(std::vector<std::string>(found.begin(), found.begin() + c.first.size()), c.first);
    for (const std::string& href : c.included) EXPECT_TRUE(Contains(found, href)) << href;
    for (const std::string& href : c.excluded) EXPECT_FALSE(Contains(found, href)) << href;
  }
  // A phrase finds its words only in their order.
  EXPECT_TRUE(Found("\"адресации открытой\"").empty());
}

TEST_F(SearchPageTest, AResultShowsItsTitleDateTagsAndMarkedWords) {
  apptest::Document doc = Parsed(Address("еще"));
  std::vector<Result> results = Results(doc);
  auto go = std::find_if(results.begin(), results.end(),
                         [](const Result& r) { return r.href == "/article/go-concurrency"; });
  ASSERT_NE(go, results.end());
  EXPECT_EQ(go->title, "Горутины и каналы: конкурентность в Go без боли");
  EXPECT_EQ(go->date, "20 мая 2024");
  EXPECT_EQ(go->tags, std::vector<std::string>{"/tag/go"});
  ASSERT_FALSE(go->marked.empty());
  for (const std::string& word : go->marked) EXPECT_EQ(word, "ещё");

  std::vector<Result> tagged = Results(Parsed(Address("бинарный поиск")));
  ASSERT_FALSE(tagged.empty());
  EXPECT_EQ(tagged.front().href, "/article/binary-search");
  EXPECT_EQ(std::set<std::string>(tagged.front().tags.begin(), tagged.front().tags.end()),
            (std::set<std::string>{"/tag/algorithms", "/tag/go"}));
}

TEST_F(SearchPageTest, TheSnippetComesFromTheFieldThatMatched) {
  struct Case {
    const char* name;
    const char* query;
    std::vector<std::string> title_marked, marked;
    std::string snippet;
  };
  const std::vector<Case> cases = {
      {"the list text", "ползёт", {}, {"ползёт"}, "Стрелка анероида ползёт к буре."},
      {"the title and the list text", "анероид", {"анероид"}, {"анероида"}, "Стрелка анероида ползёт к буре."},
      {"the text, its heading apart", "шкала деления", {}, {"Шкала", "Деления"},
       "Шкала. Деления барометра нанесены краской."},
      {"the title and the text", "барометр", {"Барометр"}, {"барометра"}, "Шкала. Деления барометра нанесены краской."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Result> results = Results(Parsed(Address(c.query)));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results.front().href, "/article/barometer");
    EXPECT_EQ(results.front().title, "Барометр-анероид");
    EXPECT_EQ(results.front().title_marked, c.title_marked);
    EXPECT_EQ(results.front().marked, c.marked);
    EXPECT_EQ(results.front().snippet, c.snippet);
  }
}

TEST_F(SearchPageTest, ResultsComeTenAPageWithLinksToTheOthers) {
  apptest::Document first = Parsed(Address("кварк"));
  std::vector<std::string> page1 = Hrefs(Results(first));
  ASSERT_EQ(page1.size(), 10u);
  EXPECT_EQ(page1.front(), "/article/quark-12");
  std::vector<std::string> links;
  for (const xmlNode* nav : WithClass(Root(first), "nav", "search-pages")) {
    for (const xmlNode* a : Elements(nav, "a")) links.push_back(Attribute(a, "href"));
  }
  EXPECT_TRUE(Contains(links, Address("кварк", "2"))) << testing::PrintToString(links);

  std::vector<std::string> page2 = Hrefs(Results(Parsed(Address("кварк", "2"))));
  EXPECT_EQ(page2, (std::vector<std::string>{"/article/quark-2", "/article/quark-1"}));

  // A page past the last says so; a page that is not a number is the first.
  apptest::Document past = Parsed(Address("кварк", "9"));
  EXPECT_TRUE(Results(past).empty());
  EXPECT_EQ(Message(past), "На этой странице результатов нет.");
  EXPECT_EQ(Hrefs(Results(Parsed(Address("кварк", "x2")))), page1);
  EXPECT_EQ(Hrefs(Results(Parsed(Address("  кварк  ")))), page1);
}

TEST_F(SearchPageTest, TheNextSearchAfterAChangeShowsIt) {
  const std::string renamed = Address("барсучьих");
  EXPECT_TRUE(Hrefs(Results(Parsed(renamed))).empty());  // now cached as no result
  ASSERT_TRUE(Contains(Found("горутинами"), "/article/go-concurrency"));

  apptest::FormFields fields = {{"title", "Барсучьи тайм-ауты в Go"}, {"url", "go-context"},
                                {"image", "/img/x.png"},              {"text", "<p>Отмена и сроки.</p>"},
                                {"is_active", "on"},                  {"publish_time", "2023-09-05"}};
  ASSERT_EQ(AdminPost("/admin/article/edit/5", fields).status, 302);
  EXPECT_EQ(Hrefs(Results(Parsed(renamed))), std::vector<std::string>{"/article/go-context"});

  // Unpublished, the article is gone from a search that found it before.
  fields = {{"title", "Горутины и каналы"}, {"url", "go-concurrency"}, {"image", "/img/x.png"},
            {"text", "<p>Горутинами и каналами.</p>"}, {"publish_time", "2024-05-20"}};
  ASSERT_EQ(AdminPost("/admin/article/edit/1", fields).status, 302);
  EXPECT_FALSE(Contains(Found("горутинами"), "/article/go-concurrency"));
}

TEST_F(SearchPageTest, TheIndexCostsOneStatementAfterEachChange) {
  std::vector<std::string> statements = StatementsDuring([&] { Found("горутинами"); });
  ASSERT_EQ(statements.size(), 1u) << testing::PrintToString(statements);
  EXPECT_NE(statements.front().find("FROM article"), std::string::npos) << statements.front();
  // Another query searches the same index; the same one is a cached page.
  EXPECT_EQ(PublicStatements(Address("каналах")), 0);
  EXPECT_EQ(PublicStatements(Address("горутинами")), 0);

  apptest::FormFields tag = {{"tag", "Паттерны"}, {"url", "patterns"}};
  ASSERT_EQ(AdminPost("/admin/tag/add", tag).status, 302);
  EXPECT_EQ(PublicStatements(Address("каналах")), 1);
  EXPECT_EQ(PublicStatements(Address("горутинами")), 0);
}

TEST_F(SearchPageTest, QueriesItCannotTakeGetAMessageOnAPlainPage) {
  struct Case {
    const char* name;
    std::string query_string;  // as sent, after "/search"
    std::string message;       // empty: none
  };
  const std::string too_long(201, 'x');
  const std::vector<Case> cases = {
      {"no query", "", ""},
      {"an empty query", "?q=", ""},
      {"only spaces", "?q=+%20+", ""},
      {"201 characters", "?q=" + too_long,
       "Запрос слишком длинный: не больше 200 символов. Сократите его и повторите поиск."},
      {"201 Cyrillic characters", "?q=" + FormEscape(Repeated("ж", 201)),
       "Запрос слишком длинный: не больше 200 символов. Сократите его и повторите поиск."},
      {"a control character", "?q=go%01", "В запросе есть управляющие символы. Уберите их и повторите поиск."},
      {"a tab", "?q=go%09каналы", "В запросе есть управляющие символы. Уберите их и повторите поиск."},
      {"DEL", "?q=go%7F", "В запросе есть управляющие символы. Уберите их и повторите поиск."},
      {"invalid UTF-8", "?q=%FF%FE",
       "Запрос не удалось прочитать: он не в кодировке UTF-8. Наберите запрос заново."},
      {"an overlong slash", "?q=%C0%AF",
       "Запрос не удалось прочитать: он не в кодировке UTF-8. Наберите запрос заново."},
      {"a cut-off letter", "?q=%D0",
       "Запрос не удалось прочитать: он не в кодировке UTF-8. Наберите запрос заново."},
      {"a broken escape", "?q=%ZZ",
       "Запрос не удалось прочитать: в адресе испорчен %-код. Наберите запрос заново."},
      {"stop words only", "?q=" + FormEscape("и на the"),
       "Запрос состоит только из слишком частых слов (вроде «и», «на», «the»), по ним не ищут. "
       "Добавьте слово поточнее."},
      {"exclusions only", "?q=" + FormEscape("-горутины"),
       "В запросе только слова, которые нужно исключить. Добавьте слово, которое нужно найти."},
      {"punctuation only", "?q=" + FormEscape("!!! ---"), "В запросе нет ни одного слова. Наберите, что найти."},
      {"an unknown word", "?q=" + FormEscape("зюзюкщ"), "Ничего не найдено. Попробуйте другие слова."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    apptest::Document doc = Parsed("/search" + c.query_string);
    EXPECT_EQ(Message(doc), c.message);
    EXPECT_TRUE(Results(doc).empty());
    // One search field, the header's, under its label.
    std::vector<const xmlNode*> fields;
    for (const xmlNode* input : Elements(Root(doc), "input")) {
      if (Attribute(input, "name") == "q") fields.push_back(input);
    }
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(Attribute(fields.front(), "id"), "site-search-query");
  }
  // 200 characters are still a query.
  EXPECT_EQ(Message(Parsed("/search?q=" + FormEscape(Repeated("ж", 200)))),
            "Ничего не найдено. Попробуйте другие слова.");
  EXPECT_FALSE(Mail().has_value());
}

TEST_F(SearchPageTest, EveryPageHasTheSearchFieldAndStaysUnderItsBudget) {
  for (std::string path : {std::string("/"), std::string("/tag/go"), std::string("/article/go-concurrency"),
                           Address("кварк"), Address("go"), Address("и")}) {
    SCOPED_TRACE(path);
    testnet::Response page = Page(path);
    ASSERT_EQ(page.status, 200);
    apptest::Document doc = apptest::ParseHtml(page.body);
    auto forms = WithClass(Root(doc), "form", "site-search");
    ASSERT_EQ(forms.size(), 1u);
    EXPECT_EQ(Attribute(forms.front(), "action"), "/search");
    EXPECT_EQ(Attribute(forms.front(), "method"), "get");
    auto labels = Elements(forms.front(), "label");
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(Attribute(labels.front(), "for"), "site-search-query");

    std::set<std::string> loads;
    for (const xmlNode* link : Elements(Root(doc), "link")) {
      if (Attribute(link, "rel") == "stylesheet") loads.insert(Attribute(link, "href"));
    }
    for (const xmlNode* img : Elements(Root(doc), "img")) loads.insert(Attribute(img, "src"));
    // The field's suggestions: one small script of the blog's own, run after
    // the page is read (the rest of it loads once the field is focused).
    std::vector<const xmlNode*> scripts;
    for (const xmlNode* script : Elements(Root(doc), "script")) {
      if (xmlHasProp(script, reinterpret_cast<const xmlChar*>("src"))) scripts.push_back(script);
    }
    std::string sources;
    for (const xmlNode* script : scripts) sources += Attribute(script, "src") + " ";
    ASSERT_EQ(scripts.size(), 1u) << sources;
    EXPECT_TRUE(Attribute(scripts.front(), "src").starts_with("/js/search-suggest.js?v=")) << Attribute(scripts.front(), "src");
    EXPECT_TRUE(xmlHasProp(scripts.front(), reinterpret_cast<const xmlChar*>("defer")));
    loads.insert(Attribute(scripts.front(), "src"));
    std::size_t total = page.body.size();
    std::string weights = "page " + std::to_string(page.body.size());
    for (const std::string& address : loads) {
      std::size_t bytes = Page(address).body.size();
      total += bytes;
      weights += ", " + address + " " + std::to_string(bytes);
    }
    EXPECT_LT(total, 30u * 1024) << weights;
  }
}

}  // namespace

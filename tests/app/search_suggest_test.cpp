// Suggestions while a query is typed, over HTTP against the demo content
// and a dozen articles of its own: what each input gets, that every answer
// is JSON nobody stores, and that a suggestion costs no statement while the
// index is current.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <boost/json.hpp>

#include "tests/app/admin_blog.h"

namespace {

using apptest::DemoContent;
using apptest::FormEscape;

// Twelve published articles about quarks, the newest saying it most often.
std::string QuarkArticles() {
  // The list holds published rows only, unlike the one in the search page's test, so the first row
  // must come without a comma.
  std::string sql = "INSERT INTO article (id, url, publish_time, title, text, is_active) VALUES ";
  // The number i sets the id, the url, the day and how often the word appears: i = 12 gives id 52,
  // 2019-02-12 and twelve mentions. That makes the best-first order run down from 12.
  for (int i = 1; i <= 12; ++i) {
    std::string body = "<p>Заметка.";
    for (int k = 0; k < i; ++k) body += " Кварк здесь.";
    body += " Прочие слова о физике частиц.</p>";
    if (i > 1) sql += ", ";
    sql += "(" + std::to_string(40 + i) + ", 'quark-" + std::to_string(i) + "', '2019-02-" + (i < 10 ? "0" : "") +
           std::to_string(i) + " 00:00:00', 'Физика " + std::to_string(i) + "', '" + body + "', 1)";
  }
  return sql;
}

// The two lists run in parallel: urls[i] and titles[i] belong to the same suggestion.
struct Answer {
  std::string query;
  std::vector<std::string> urls, titles;
};

class SearchSuggestTest : public apptest::AdminBlogTest {
 protected:
  // The flag is read here, so a derived fixture has to set it before calling this. The setting
  // must be in extra_config_ before StartApp, and so must the articles be in the database.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(apptest::AdminBlogTest::SetUp());
    ASSERT_TRUE(database_->Exec(DemoContent()).has_value());
    ASSERT_TRUE(database_->Exec(QuarkArticles()).has_value());
    if (http_caching_) extra_config_.push_back("HTTP_CACHING=true");
    StartApp();
  }

  // Off unless a derived fixture turns it on before SetUp runs.
  bool http_caching_ = false;

  // The answer at `address`, which must be a 200 JSON answer nobody stores.
  Answer Suggested(const std::string& address) {
    testnet::Response response = Page(address);
    EXPECT_EQ(response.status, 200) << address;
    EXPECT_EQ(response.Header("Content-Type"), "application/json") << address;
    EXPECT_EQ(response.Header("Cache-Control"), "no-store") << address;
    Answer answer;
    // With an error code the parser reports malformed JSON instead of throwing, so the failure
    // below can show the address and the body.
    boost::system::error_code error;
    boost::json::value root = boost::json::parse(response.body, error);
    // The empty Answer returned here could match a case that expects no suggestions, so the
    // failure is recorded first.
    if (error || !root.is_object()) {
      ADD_FAILURE() << address << ": not a JSON object: " << response.body;
      return answer;
    }
    const boost::json::object& object = root.as_object();
    // Exactly two members, here and in each suggestion below: a field added to the answer fails
    // the test. A missing key makes at() throw, which also fails it.
    EXPECT_EQ(object.size(), 2u) << response.body;
    answer.query = boost::json::value_to<std::string>(object.at("query"));
    for (const boost::json::value& item : object.at("suggestions").as_array()) {
      EXPECT_EQ(item.as_object().size(), 2u) << response.body;
      answer.urls.push_back(boost::json::value_to<std::string>(item.at("url")));
      answer.titles.push_back(boost::json::value_to<std::string>(item.at("title")));
    }
    return answer;
  }
};

// Turns 12, 11 into /article/quark-12, /article/quark-11, in the order given, so the expected
// ranking can be read from the numbers.
std::vector<std::string> Quarks(std::initializer_list<int> numbers) {
  std::vector<std::string> urls;
  for (int n : numbers) urls.push_back("/article/quark-" + std::to_string(n));
  return urls;
}

TEST_F(SearchSuggestTest, EveryInputGetsAListNeverAnError) {
  struct Case {
    const char* name;
    std::string query_string;  // as sent, after "/search/suggest"
    std::string query;         // as the answer reads it back
    std::vector<std::string> urls;
  };
  const std::string go = "/article/go-concurrency";
  // "горутны" lacks one letter of "горутины" and still finds it; "гарутны" has a second letter
  // wrong and finds nothing. "ujhenbys" is "горутины" typed on the same keys in the Latin layout,
  // and "ujhen" is its first five letters. The answer repeats the query as typed, not as
  // corrected. Queries that are merely fruitless, such as stop words, are read back too; those
  // refused for length, control characters or encoding come back as an empty string.
  const std::vector<Case> cases = {
      {"a word", "?q=" + FormEscape("горутинами"), "горутинами", {go}},
      {"at most six, best first", "?q=" + FormEscape("кварк"), "кварк", Quarks({12, 11, 10, 9, 8, 7})},
      {"spaces around", "?q=" + FormEscape("  горутинами  "), "горутинами", {go}},
      {"the first of two", "?q=" + FormEscape("горутинами") + "&q=" + FormEscape("кварк"), "горутинами", {go}},
      {"another parameter beside", "?page=3&q=" + FormEscape("горутинами") + "&x", "горутинами", {go}},
      {"the start of the last word", "?q=" + FormEscape("горут"), "горут", {go}},
      {"a word one edit off", "?q=" + FormEscape("горутны"), "горутны", {go}},
      {"the other layout", "?q=ujhenbys", "ujhenbys", {go}},
      {"the start of a word in the other layout", "?q=ujhen", "ujhen", {go}},
      {"a draft's word", "?q=Rust", "Rust", {}},
      {"nonsense of four letters", "?q=" + FormEscape("зюзю"), "зюзю", {}},
      {"seven letters two edits off", "?q=" + FormEscape("гарутны"), "гарутны", {}},
      {"an unknown word", "?q=" + FormEscape("зюзюкщ"), "зюзюкщ", {}},
      {"stop words only", "?q=" + FormEscape("и на the"), "и на the", {}},
      {"exclusions only", "?q=" + FormEscape("-горутины"), "-горутины", {}},
      {"punctuation only", "?q=" + FormEscape("!!! ---"), "!!! ---", {}},
      {"no parameters", "", "", {}},
      {"no q", "?query=" + FormEscape("горутинами"), "", {}},
      {"q with brackets", "?q[]=" + FormEscape("горутинами"), "", {}},
      {"an empty q", "?q=", "", {}},
      {"only spaces", "?q=+%20+", "", {}},
      {"201 characters", "?q=" + std::string(201, 'x'), "", {}},
      {"a control character", "?q=go%01", "", {}},
      {"invalid UTF-8", "?q=%FF%FE", "", {}},
      {"a cut-off letter", "?q=%D0", "", {}},
      {"a broken escape", "?q=%ZZ", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Answer answer = Suggested("/search/suggest" + c.query_string);
    // Spaces around the query are gone in the answer, so "  горутинами  " is read back without
    // them.
    EXPECT_EQ(answer.query, c.query);
    EXPECT_EQ(answer.urls, c.urls);
  }
  // The table compares urls only, so the title is checked once here, in full and without marks.
  Answer go_answer = Suggested("/search/suggest?q=" + FormEscape("горутинами"));
  EXPECT_EQ(go_answer.titles, std::vector<std::string>{"Горутины и каналы: конкурентность в Go без боли"});
}

TEST_F(SearchSuggestTest, ASuggestionRunsNoStatementAndFollowsChanges) {
  // The first search builds the index; suggestions then read only it.
  EXPECT_EQ(Suggested("/search/suggest?q=" + FormEscape("каналах")).urls.front(), "/article/go-concurrency");
  // A known word, a word with many matches, an unknown one and a repeat: none may touch the
  // database, whether or not the same query was asked before.
  for (const char* query : {"горутинами", "кварк", "каналах", "зюзюкщ", "горутинами"}) {
    SCOPED_TRACE(query);
    EXPECT_EQ(PublicStatements("/search/suggest?q=" + FormEscape(query)), 0);
  }

  apptest::FormFields fields = {{"title", "Барсучьи тайм-ауты в Go"}, {"url", "go-context"},
                                {"image", "/img/x.png"},              {"text", "<p>Отмена и сроки.</p>"},
                                {"is_active", "on"},                  {"publish_time", "2023-09-05"}};
  // Without the redirect the edit was not taken, and the checks below would say nothing about
  // following changes.
  ASSERT_EQ(AdminPost("/admin/article/edit/5", fields).status, 302);
  // The first request after the edit brings the index up to date, so its statements are not
  // counted. The same request at the end of the test must then cost none.
  Answer renamed = Suggested("/search/suggest?q=" + FormEscape("барсучьи"));
  EXPECT_EQ(renamed.urls, std::vector<std::string>{"/article/go-context"});
  EXPECT_EQ(renamed.titles, std::vector<std::string>{"Барсучьи тайм-ауты в Go"});
  EXPECT_EQ(PublicStatements("/search/suggest?q=" + FormEscape("барсучьи")), 0);
}

// With HTTP caching on, pages carry validators and compressed bodies; a
// suggestion stays an answer nobody keeps.
class SearchSuggestCachingTest : public SearchSuggestTest {
 protected:
  void SetUp() override {
    // Set before the base SetUp, which reads the flag and then starts the app; afterwards it would
    // have no effect.
    http_caching_ = true;
    SearchSuggestTest::SetUp();
  }
};

TEST_F(SearchSuggestCachingTest, AnswersAreStoredByNobody) {
  // Asks twice for the same address, so that the second answer would show it if the first had been
  // kept and were sent with other headers.
  for (int i = 0; i < 2; ++i) {
    testnet::Response response = Page("/search/suggest?q=" + FormEscape("горутинами"));
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.Header("Cache-Control"), "no-store");
    // A validator would invite the client to keep the answer and ask whether it is still current,
    // which no-store rules out.
    EXPECT_FALSE(response.HasHeader("ETag"));
    EXPECT_NE(response.body.find("/article/go-concurrency"), std::string::npos) << response.body;
  }
}

}  // namespace

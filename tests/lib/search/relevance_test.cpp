// Which articles a query finds: inflected forms, "ё", English, tags,
// phrases, exclusions and quoting.

#include <gtest/gtest.h>

#include "tests/lib/search/blog_fixture.h"

namespace search_test {
namespace {

TEST(SearchRelevance, FindsTheArticlesOfEachQuery) {
  const search::Index index = IndexOf(BlogArticles());
  struct Case {
    std::string query;
    std::vector<int64_t> ids;  // ascending
  } cases[] = {
      // Inflected forms meet through their stem.
      {"горутинами", {1, 2, 6}},
      {"горутина", {1, 2, 6}},
      {"ГОРУТИНЫ", {1, 2, 6}},
      {"конкурентности", {3, 6}},
      {"конкурентность", {3, 6}},
      {"каналах", {2, 6}},
      {"канал", {2, 6}},
      {"экранирование", {7}},  // "экранированным" in the text
      {"сервер", {8}},
      // "ё" is "е", in either letter case.
      {"еще", {4}},
      {"ЕЩЁ", {4}},
      {"елки", {8}},
      // A combining breve makes "й", a stress accent is no letter.
      {"новый", {8}},
      {"замок", {8}},
      // English words go to the English stemmer.
      {"collectors", {5}},
      {"running", {5}},
      {"concurrent", {5}},
      // Tags are searched like any field.
      {"паттерн", {6}},
      {"безопасности", {7}},
      {"runtime", {5, 9}},
      {"javascript", {4}},
      // Every word must match.
      {"горутины планировщик", {1}},
      {"горутины канал", {2, 6}},
      {"горутины кубернетес", {}},
      {"кубернетес", {}},
      // Phrases: the words next to each other, in order, in one field.
      {"\"небуферизованный канал\"", {2}},
      {"\"канал небуферизованный\"", {}},
      {"«небуферизованный канал»", {2}},
      {"\"работа с каналами\"", {6}},
      {"\"работа каналами\"", {}},  // "с" stands between them
      {"go горутина", {1, 2}},
      {"\"go горутина\"", {}},  // the title's last word and the text's first
      {"fan-out", {6}},
      {"out-fan", {}},
      // Exclusions.
      {"горутины -канал", {1}},
      {"горутины -каналах", {1}},
      {"горутины -\"fan-out\"", {1, 2}},
      {"горутины -\"out fan\"", {1, 2, 6}},
      {"горутины -кубернетес", {1, 2, 6}},
      {"-канал горутины", {1}},
      // What the parser has to forgive.
      {"горутины -", {1, 2, 6}},
      {"- горутины", {1, 2, 6}},
      {"\"горутины", {1, 2, 6}},
      {"горутины\"", {1, 2, 6}},
      {"\"небуферизованный канал", {2}},
      {"горутины, каналы!", {2, 6}},
      {"\xFFгорутины\xD0", {1, 2, 6}},
  };
  for (const Case& c : cases) {
    search::Page page = index.Search(c.query, 0, 100);
    EXPECT_EQ(SortedIds(page), c.ids) << c.query;
    EXPECT_EQ(page.total, c.ids.size()) << c.query;
  }
}

// Snowball cuts "канал" and "канала" to "кана" but "каналы" and "каналах" to
// "канал": either form finds the other, whichever of them the articles hold.
TEST(SearchRelevance, JoinsTheStemsOfOneNoun) {
  const std::vector<Article> nominative = {{1, "Заметка", "", "Открытый канал и закрытый канал."}};
  const std::vector<Article> plural = {{1, "Заметка", "", "Открытые каналы."}};
  const std::vector<Article> other_noun = {{1, "Заметка", "", "Режим отладки."}};
  // A verb's stem ends in a vowel ("работа" for "работать") and joins no noun.
  const std::vector<Article> verb = {{1, "Заметка", "", "Работать вместе."}};
  struct Case {
    const std::vector<Article>* articles;
    std::string query;
    size_t total;
  } cases[] = {
      {&nominative, "каналах", 1}, {&nominative, "каналы", 1}, {&nominative, "канала", 1},
      {&plural, "канал", 1},       {&plural, "канала", 1},     {&plural, "каналам", 1},
      {&other_noun, "режимы", 1},  {&other_noun, "режимах", 1}, {&verb, "работы", 0},
      {&verb, "работал", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IndexOf(*c.articles).Search(c.query).total, c.total) << c.query;
  }
}

}  // namespace
}  // namespace search_test

// What a forgiving search finds besides the words as typed: misspelt words,
// the start of the last word, words joined, split or hyphenated, the two
// spellings of a loan word; and that exact matches still come first.

#include <gtest/gtest.h>

#include "lib/search/keyboard_layout.h"
#include "tests/lib/search/blog_fixture.h"

namespace search_test {
namespace {

const std::vector<Article>& ForgivingArticles() {
  static const std::vector<Article> articles = [] {
    std::vector<Article> all = BlogArticles();
    all.push_back({10, "Тайм-ауты запросов", "", "Тайм-аут отменяет запрос, который ждёт слишком долго."});
    all.push_back({11, "Один таймаут на всё", "", "Таймаут задают один раз."});
    all.push_back({12, "Хэш-таблицы", "", "Хэш ключа выбирает корзину."});
    all.push_back({13, "Кеш страниц", "", "Кэш держит готовые страницы."});
    all.push_back({14, "Индексы в MySQL", "", "Индексы ускоряют выборку, а explain показывает план."});
    all.push_back({15, "Индекс", "", "Горутинный пул."});
    return all;
  }();
  return articles;
}

search::Page Forgiving(const search::Index& index, std::string_view query) {
  return index.Search(query, 0, 100, {.hidden = {}, .beside = nullptr, .beside_hidden = 0,
                                      .matching = search::Matching::kForgiving});
}

TEST(SearchForgiving, FindsWhatTheReaderMeant) {
  const search::Index index = IndexOf(ForgivingArticles());
  struct Case {
    std::string query;
    std::vector<int64_t> first;  // the results that lead, in this order
    std::vector<int64_t> ids;    // all of them, ascending
    std::string corrected;
  } cases[] = {
      // One letter dropped, added, replaced or two swapped, from 5 letters on.
      {"горутны", {}, {1, 2, 6, 15}, "горутины"},
      {"индксы", {}, {14, 15}, "индексы"},
      {"планировщк", {}, {1, 9}, "планировщик"},
      {"гортуины", {}, {1, 2, 6, 15}, "горутины"},
      {"explian", {}, {14}, "explain"},
      {"горутны -канал", {}, {1, 15}, "горутины -канал"},
      {"Горутны и каналы", {}, {2, 6}, "горутины и каналы"},
      // Two from 9 letters on; within one word of 5 to 8 letters only one.
      {"плнировщк", {}, {1, 9}, "планировщик"},
      {"гпрутмны", {}, {}, ""},
      // Four letters or fewer: only as typed.
      {"кнал", {}, {}, ""},
      // The last word as the start of longer ones, below whole words.
      {"горут", {}, {1, 2, 6, 15}, ""},
      {"индекс", {15, 14}, {14, 15}, ""},
      {"хеш-таб", {}, {12}, ""},
      {"go", {}, {1, 2}, ""},  // too short to be a prefix
      // Hyphens, spaces and joined words.
      {"тайм-аут", {}, {10, 11}, ""},
      {"таймаут", {}, {10, 11}, ""},
      {"тайм аут", {}, {10, 11}, ""},
      // Both spellings of a loan word.
      {"хэш", {}, {12}, ""},
      {"хеш", {}, {12}, ""},
      {"кеш", {}, {13}, ""},
      {"кэша", {}, {13}, ""},
  };
  for (const Case& c : cases) {
    search::Page page = Forgiving(index, c.query);
    EXPECT_EQ(SortedIds(page), c.ids) << c.query;
    std::vector<int64_t> ids = IdsOf(page);
    ASSERT_GE(ids.size(), c.first.size()) << c.query;
    EXPECT_EQ(std::vector<int64_t>(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(c.first.size())), c.first)
        << c.query;
    EXPECT_EQ(page.corrected, c.corrected) << c.query;
  }
}

TEST(SearchForgiving, RanksExactMatchesFirstAndMarksWhatMatched) {
  const search::Index index = IndexOf(ForgivingArticles());
  // "индекс" is whole in 15 and 14 ("индексы"), the start of nothing else;
  // "горут" is the start of "горутины" (1, 2, 6) and "горутинный" (15),
  // which Snowball stems alike.
  search::Page prefix = Forgiving(index, "индекс горут");
  ASSERT_EQ(IdsOf(prefix), (std::vector<int64_t>{15}));
  EXPECT_EQ(prefix.hits[0].inexact, 1u);
  // A word found as typed ranks above the same word found as a prefix.
  search::Page mixed = Forgiving(index, "пул");
  ASSERT_FALSE(mixed.hits.empty());
  EXPECT_EQ(mixed.hits[0].id, 15);
  EXPECT_EQ(mixed.hits[0].inexact, 0u);
  for (const search::Hit& hit : Forgiving(index, "горут").hits) EXPECT_EQ(hit.inexact, 1u) << hit.id;
  for (const search::Hit& hit : Forgiving(index, "горутны").hits) EXPECT_EQ(hit.inexact, 2u) << hit.id;

  // The snippet marks the words the corrected word was read as.
  search::Page corrected = Forgiving(index, "горутны");
  const std::string text = ForgivingArticles()[0].text;
  EXPECT_NE(index.Snippet(corrected, text).find("<mark>горутин</mark>"), std::string::npos)
      << index.Snippet(corrected, text);

  // Exact matching, today's default, forgives nothing but spellings.
  for (std::string_view query : {"горутны", "горут", "кнал", "explian"}) {
    EXPECT_EQ(index.Search(query).total, 0u) << query;
    EXPECT_TRUE(index.Search(query).corrected.empty()) << query;
  }
  EXPECT_EQ(SortedIds(index.Search("таймаут", 0, 100)), (std::vector<int64_t>{10, 11}));
  // A word no text holds whole is looked for as the two words it splits into.
  const search::Index spaced = IndexOf({{1, "Заметка", "", "Тайм аут в игре."}, {2, "Заметка", "", "Аут и тайм."}});
  EXPECT_EQ(SortedIds(spaced.Search("таймаут", 0, 100)), (std::vector<int64_t>{1}));
  EXPECT_EQ(SortedIds(spaced.Search("тайм-аут", 0, 100)), (std::vector<int64_t>{1}));
  EXPECT_EQ(SortedIds(index.Search("хэш", 0, 100)), (std::vector<int64_t>{12}));
}

TEST(SearchKeyboardLayout, ReadsTheKeysInTheOtherLayout) {
  struct Case {
    std::string query;
    std::optional<std::string> other;
  } cases[] = {
      {"ujhenbys", "горутины"},
      {"Ujhenbys rfyfks", "Горутины каналы"},
      {"[ti-nf,kbws", "хеш-таблицы"},
      {"lf;t", "даже"},
      {"'nj", "это"},
      {"-ujhenbys \"rfyfk\"", "-горутины \"канал\""},
      {"учздфшт", "explain"},
      {"ЗРЗ", "PHP"},
      {"хэш", "['i"},
      {"горутины go", std::nullopt},  // both scripts
      {"2024 !", std::nullopt},       // neither
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(search::OtherLayout(c.query), c.other) << c.query;
}

}  // namespace
}  // namespace search_test

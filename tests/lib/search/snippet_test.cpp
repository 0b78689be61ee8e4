// Snippets: which words are marked, where the text is cut, what is escaped.

#include <gtest/gtest.h>

#include "tests/lib/search/blog_fixture.h"

namespace search_test {
namespace {

const std::string& TextOf(int64_t id) {
  for (const Article& article : BlogArticles()) {
    if (article.id == id) return article.text;
  }
  throw std::out_of_range("no article " + std::to_string(id));
}

TEST(SearchSnippet, MarksEveryFormOfTheQueryWordsAndEscapes) {
  const search::Index index = IndexOf(BlogArticles());
  struct Case {
    std::string query;
    int64_t article;
    std::string snippet;
  } cases[] = {
      {"горутинами", 1,
       "<mark>Горутина</mark> — лёгкий поток выполнения. Планировщик запускает тысячи <mark>горутин</mark> на "
       "нескольких потоках ОС, и <mark>горутины</mark> почти ничего не стоят."},
      {"каналах", 2,
       "Небуферизованный <mark>канал</mark> блокирует отправителя, пока получатель не заберёт значение из "
       "<mark>канала</mark>. Так значения передаются между горутинами."},
      {"кавычка", 7,
       "Текст &lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &#34;<mark>кавычки</mark>&#34; должен выйти "
       "экранированным."},
      // Phrase words are marked; the stop word between them is not.
      {"\"работа с каналами\"", 6,
       "Конвейер из горутин, которые соединяют <mark>каналы</mark>; fan-out и fan-in. <mark>Работа</mark> с "
       "<mark>каналами</mark> требует аккуратности."},
      // Excluded words are not marked.
      {"горутины -канал", 1,
       "<mark>Горутина</mark> — лёгкий поток выполнения. Планировщик запускает тысячи <mark>горутин</mark> на "
       "нескольких потоках ОС, и <mark>горутины</mark> почти ничего не стоят."},
      {"ещё", 4, "Замыкание захватывает переменные окружения, а не их значения."},
      {"и", 1,
       "Горутина — лёгкий поток выполнения. Планировщик запускает тысячи горутин на нескольких потоках ОС, и "
       "горутины почти ничего не стоят."},
  };
  for (const Case& c : cases) {
    search::Page page = index.Search(c.query);
    EXPECT_EQ(index.Snippet(page, TextOf(c.article)), c.snippet) << c.query;
  }
}

TEST(SearchSnippet, CleansTheText) {
  const search::Index index = IndexOf({{1, "Заметка", "", "вторая"}});
  search::Page page = index.Search("вторая");
  EXPECT_EQ(index.Snippet(page, "первая\n\n\tвторая\x01 \xFF третья"), "первая <mark>вторая</mark> \xEF\xBF\xBD третья");
  EXPECT_EQ(index.Snippet(page, "  \n"), "");
  EXPECT_EQ(index.Snippet(page, ""), "");
}

// Filler words: "слово1 слово2 ...", each one unlike the others.
std::string Filler(int from, int count) {
  std::string text;
  for (int i = from; i < from + count; ++i) text += "слово" + std::to_string(i) + " ";
  return text;
}

// The snippet without its markup: what a reader sees.
std::string Visible(std::string snippet) {
  for (std::string_view tag : {"<mark>", "</mark>", "…"}) {
    for (size_t at; (at = snippet.find(tag)) != std::string::npos;) snippet.erase(at, tag.size());
  }
  return snippet;
}

size_t Chars(std::string_view text) {
  size_t chars = 0;
  for (char c : text) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return chars;
}

// The visible part is a run of whole words of the text.
void ExpectWholeWordsOf(const std::string& text, const std::string& snippet) {
  const std::string visible = Visible(snippet);
  const size_t at = text.find(visible);
  ASSERT_NE(at, std::string::npos) << snippet;
  EXPECT_TRUE(at == 0 || text[at - 1] == ' ') << snippet;
  EXPECT_TRUE(at + visible.size() == text.size() || text[at + visible.size()] == ' ') << snippet;
}

TEST(SearchSnippet, CutsAroundTheMatchesAtWordBoundaries) {
  const std::string middle = Filler(0, 60) + "горутины " + Filler(100, 60);
  const std::string clusters = "горутины " + Filler(0, 60) + "горутины и каналы " + Filler(100, 60);
  const std::string near_end = Filler(0, 100) + "горутины конец";
  const std::string no_match = Filler(0, 100);
  const search::Index index = IndexOf({{1, "Горутины", "", "горутины каналы"}});

  struct Case {
    std::string what;
    const std::string* text;
    std::string query;
    std::string_view starts, ends;
    size_t marks;
  } cases[] = {
      {"a match in the middle", &middle, "горутины", "…", "…", 1},
      {"the part with both words", &clusters, "горутины каналы", "…", "…", 2},
      {"a match near the end uses the room before it", &near_end, "горутины", "…", "конец", 1},
      {"no match: the start", &no_match, "горутины", "слово0 ", "…", 0},
  };
  for (const Case& c : cases) {
    const std::string snippet = index.Snippet(index.Search(c.query), *c.text);
    EXPECT_TRUE(snippet.starts_with(c.starts)) << c.what << ": " << snippet;
    EXPECT_TRUE(snippet.ends_with(c.ends)) << c.what << ": " << snippet;
    size_t marks = 0;
    for (size_t at = snippet.find("<mark>"); at != std::string::npos; at = snippet.find("<mark>", at + 1)) ++marks;
    EXPECT_EQ(marks, c.marks) << c.what << ": " << snippet;
    const size_t chars = Chars(Visible(snippet));
    EXPECT_LE(chars, 200u) << c.what << ": " << snippet;
    EXPECT_GE(chars, 180u) << c.what << ": " << snippet;
    ExpectWholeWordsOf(*c.text, snippet);
  }
  // The window is about as long as asked.
  const std::string short_one = index.Snippet(index.Search("горутины"), middle, 50);
  EXPECT_LE(Chars(Visible(short_one)), 50u) << short_one;
  EXPECT_NE(short_one.find("<mark>горутины</mark>"), std::string::npos) << short_one;
}

TEST(SearchSnippet, CutsAWordLongerThanTheWindow) {
  const search::Index index = IndexOf({{1, "Заметка", "", "слово"}});
  const std::string word(500, 'x');
  const std::string snippet = index.Snippet(index.Search("слово"), word);
  EXPECT_EQ(snippet, std::string(200, 'x') + "…");
}

}  // namespace
}  // namespace search_test

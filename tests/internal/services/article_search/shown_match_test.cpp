// Which text a result's snippet is cut from, and the marks of its title.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "internal/services/article_search/shown_match.h"
#include "lib/search/html_to_text.h"

namespace {

struct Texts {
  std::string title, preview, tags, text;
};

TEST(SearchShownMatch, TheSnippetComesFromTheFieldThatMarksMost) {
  const std::vector<Texts> texts = {
      {"Горутины и каналы", "Планировщик раздаёт горутинам потоки ОС.", "Go",
       // A heading stays apart from the paragraph after it.
       search::HtmlToText("<h2>Каналы</h2><p>Небуферизованный канал блокирует отправителя, пока горутина не "
                          "заберёт значение.</p>")},
      {"Хеш-таблицы", "", "Алгоритмы", "Открытая адресация и цепочки."},
      {"Кеш запросов", "Кеш и его сброс.", "", "Сброс кеша после записи."},
      {"Замыкания в Go", "Что захватывает функция.", "", "Переменные окружения живут дольше вызова."},
  };
  std::vector<search::Document> documents;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const Texts& t = texts[i];
    documents.push_back({static_cast<int64_t>(i + 1), {t.title, t.preview, t.tags, t.text}});
  }
  auto index = search::Index::Build({{"title", 3.0}, {"preview", 1.5}, {"tags", 2.0}, {"text", 1.0}}, documents);
  ASSERT_TRUE(index) << index.error().Message();

  struct Case {
    const char* name;
    std::string query;
    std::size_t article;  // index into texts
    std::string title, snippet;
  } cases[] = {
      {"a word of the text only", "блокирует", 0, "Горутины и каналы",
       "Каналы. Небуферизованный канал <mark>блокирует</mark> отправителя, пока горутина не заберёт значение."},
      {"a word of the list text only", "планировщик", 0, "Горутины и каналы",
       "<mark>Планировщик</mark> раздаёт горутинам потоки ОС."},
      {"the list text holds both words, the text one", "планировщик горутины", 0,
       "<mark>Горутины</mark> и каналы", "<mark>Планировщик</mark> раздаёт <mark>горутинам</mark> потоки ОС."},
      {"a title word the text holds too", "каналы", 0, "Горутины и <mark>каналы</mark>",
       "<mark>Каналы</mark>. Небуферизованный <mark>канал</mark> блокирует отправителя, пока горутина не заберёт "
       "значение."},
      {"only the title: the start of the list text", "замыкания", 3, "<mark>Замыкания</mark> в Go",
       "Что захватывает функция."},
      {"only a tag, no list text: the start of the text", "алгоритмы", 1, "Хеш-таблицы",
       "Открытая адресация и цепочки."},
      {"a tie goes to the text", "сброс", 2, "Кеш запросов", "<mark>Сброс</mark> кеша после записи."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    search::Page page = index->Search(c.query);
    const Texts& t = texts[c.article];
    article_search::ShownMatch shown = article_search::ShowMatch(*index, page, t.title, t.preview, t.text);
    EXPECT_EQ(shown.title, c.title);
    EXPECT_EQ(shown.snippet, c.snippet);
  }
}

}  // namespace

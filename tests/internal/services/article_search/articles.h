#pragma once

// A small set of published articles for the search's own tests: each has a
// word of its own, and the common words stand in several of them.

#include <string>
#include <vector>

#include "internal/models/search_document.h"

namespace article_search_test {

inline models::SearchDocument Article(int64_t id, std::string title, std::string text,
                                      std::vector<models::Tag> tags = {}) {
  return {.ID = id,
          .URL = "article-" + std::to_string(id),
          .PublishTime = "2024-01-" + std::string(id % 28 + 1 < 10 ? "0" : "") + std::to_string(id % 28 + 1) + " 10:00:00",
          .Title = std::move(title),
          .PreviewText = {.String = "Заметка " + std::to_string(id), .Valid = true},
          .Text = std::move(text),
          .Tags = std::move(tags)};
}

inline std::vector<models::SearchDocument> Articles() {
  const models::Tag go{.ID = 1, .Tag = "Go", .URL = "go"};
  const models::Tag databases{.ID = 2, .Tag = "Базы данных", .URL = "db"};
  std::vector<models::SearchDocument> articles = {
      Article(1, "Горутины и каналы", "<p>Горутины пишут в каналы, каналы читают горутины.</p>", {go}),
      Article(2, "Контекст и отмена", "<p>Контекст отменяет горутины по тайм-ауту.</p>", {go}),
      Article(3, "Индексы в MySQL", "<p>EXPLAIN показывает, какие индексы читает запрос.</p>", {databases}),
      Article(4, "Хеш-таблицы", "<p>Открытая адресация и цепочки в хеш-таблицах.</p>"),
      Article(5, "Бинарный поиск", "<p>Бинарный поиск делит массив пополам.</p>", {go}),
  };
  // Filler that mentions the common words now and then.
  for (int64_t id = 6; id <= 30; ++id) {
    std::string text = "<p>Статья " + std::to_string(id) + " о программировании.";
    if (id % 3 == 0) text += " Горутины и каналы.";
    if (id % 4 == 0) text += " Индексы и запросы.";
    if (id % 5 == 0) text += " Массив и поиск.";
    text += "</p>";
    articles.push_back(Article(id, "Заметка номер " + std::to_string(id), text, id % 2 == 0 ? std::vector{go} : std::vector<models::Tag>{}));
  }
  return articles;
}

}  // namespace article_search_test

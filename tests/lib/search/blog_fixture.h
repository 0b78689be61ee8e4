#pragma once

// A few articles of a programming blog, Russian and English, each written so
// that one behaviour of the search shows on it; and the index over them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "lib/search/search.h"

namespace search_test {

struct Article {
  int64_t id;
  std::string title, tags, text;
};

inline const std::vector<search::Field> kFields = {{"title", 3.0}, {"tags", 2.0}, {"text", 1.0}};

inline const std::vector<Article>& BlogArticles() {
  static const std::vector<Article> articles = {
      {1, "Горутины в Go", "Go",
       "Горутина — лёгкий поток выполнения. Планировщик запускает тысячи горутин на нескольких потоках ОС, "
       "и горутины почти ничего не стоят."},
      // Only "канал" and "канала", which Snowball stems to "кана".
      {2, "Как устроен select", "Go",
       "Небуферизованный канал блокирует отправителя, пока получатель не заберёт значение из канала. "
       "Так значения передаются между горутинами."},
      {3, "Конкурентность и параллелизм", "Конкурентность",
       "Конкурентность — это структура программы, параллелизм — одновременное выполнение её частей."},
      {4, "Ещё раз о замыканиях", "JavaScript",
       "Замыкание захватывает переменные окружения, а не их значения."},
      {5, "Understanding the garbage collector", "Runtime",
       "The collector runs concurrently with the program and stops the world only briefly."},
      // "каналы" and "каналами", which Snowball stems to "канал".
      {6, "Шаблоны конкурентности", "Паттерны",
       "Конвейер из горутин, которые соединяют каналы; fan-out и fan-in. Работа с каналами требует аккуратности."},
      {7, "Экранирование в шаблонах", "Безопасность",
       "Текст <script>alert('x')</script> & \"кавычки\" должен выйти экранированным."},
      // A combining breve after "и", a stress accent and a capital Ё.
      {8, "Сервер на C++", "C++",
       "Новы\xD0\xB8\xCC\x86 сервер з\xD0\xB0\xCC\x81мок держит. ЁЛКА на сервере."},
      {9, "Планировщик изнутри", "Runtime", "Очереди задач и кража работы."},
  };
  return articles;
}

inline std::vector<search::Document> DocumentsOf(const std::vector<Article>& articles) {
  std::vector<search::Document> documents;
  for (const Article& a : articles) documents.push_back({a.id, {a.title, a.tags, a.text}});
  return documents;
}

inline search::Index IndexOf(const std::vector<Article>& articles) {
  auto index = search::Index::Build(kFields, DocumentsOf(articles));
  EXPECT_TRUE(index.has_value()) << index.error().Message();
  return *index;
}

inline std::vector<int64_t> IdsOf(const search::Page& page) {
  std::vector<int64_t> ids;
  for (const search::Hit& hit : page.hits) ids.push_back(hit.id);
  return ids;
}

inline std::vector<int64_t> SortedIds(const search::Page& page) {
  std::vector<int64_t> ids = IdsOf(page);
  std::ranges::sort(ids);
  return ids;
}

}  // namespace search_test

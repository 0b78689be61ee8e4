#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "tests/lib/search/blog_fixture.h"

namespace search_test {
namespace {

TEST(SearchBuild, RefusesWhatItCannotIndex) {
  const std::vector<search::Field> nine(9, {"f", 1.0});
  struct Case {
    std::vector<search::Field> fields;
    std::vector<search::Document> documents;
    std::string error;
  } cases[] = {
      {{}, {}, "search: no fields"},
      {nine, {}, "search: more than 8 fields"},
      {{{"title", 0}}, {}, "search: field title has a weight that is not a positive number"},
      {{{"title", -1}}, {}, "search: field title has a weight that is not a positive number"},
      {{{"title", std::nan("")}}, {}, "search: field title has a weight that is not a positive number"},
      {{{"title", 1}}, {{7, {"a", "b"}}}, "search: document 7 has more texts than fields"},
      {{{"title", 1}}, {{7, {"a"}}, {8, {"b"}}, {7, {"c"}}}, "search: document id 7 is given twice"},
  };
  for (const Case& c : cases) {
    auto index = search::Index::Build(c.fields, c.documents);
    ASSERT_FALSE(index.has_value()) << c.error;
    EXPECT_EQ(index.error().Message(), c.error);
  }
}

TEST(SearchBuild, IndexesWhatThereIs) {
  auto none = search::Index::Build(kFields, {});
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(none->Search("горутины").total, 0u);
  EXPECT_EQ(none->Search("горутины").status, search::QueryStatus::kWords);

  // A document may leave its last fields out.
  std::vector<search::Document> documents = {{1, {"Горутины"}}, {2, {}}, {3, {"", "", "горутины"}}};
  auto index = search::Index::Build(kFields, documents);
  ASSERT_TRUE(index.has_value());
  EXPECT_EQ(SortedIds(index->Search("горутина")), (std::vector<int64_t>{1, 3}));
  EXPECT_EQ(index->DocumentCount(), 3u);
}

// Documents split among threads are joined back in order: every result, its
// score and its snippet are those of a build on one thread.
TEST(SearchBuild, BuildsTheSameIndexOnAnyNumberOfThreads) {
  const std::vector<std::string> words = {"канал", "каналы", "горутина", "горутины", "и", "select", "сервер",
                                          "серверах", "поток", "потоками", "быстрый", "быстрого"};
  std::vector<Article> articles;
  for (int i = 0; i < 60; ++i) {
    std::string text;
    for (int k = 0; k < 30 + i % 17; ++k) text += words[(i * 7 + k * k) % words.size()] + " ";
    articles.push_back({1000 - i, words[i % words.size()], i % 3 == 0 ? "Go" : "", text});
  }
  const search::Index one = IndexOf(articles);
  const std::vector<std::string> queries = {"канал",           "горутинами сервер", "\"быстрый поток\"",
                                            "go -select",      "\"каналы горутины\"", "серверы -\"канал и\"",
                                            "потоками select"};
  for (unsigned threads : {2u, 3u, 7u, 100u}) {
    auto many = search::Index::Build(kFields, DocumentsOf(articles), threads);
    ASSERT_TRUE(many.has_value());
    EXPECT_EQ(many->TermCount(), one.TermCount()) << threads;
    for (const std::string& query : queries) {
      search::Page a = one.Search(query, 0, 100), b = many->Search(query, 0, 100);
      EXPECT_EQ(b.total, a.total) << threads << " " << query;
      ASSERT_EQ(b.hits.size(), a.hits.size()) << threads << " " << query;
      for (size_t i = 0; i < a.hits.size(); ++i) {
        EXPECT_EQ(b.hits[i].id, a.hits[i].id) << threads << " " << query;
        EXPECT_EQ(b.hits[i].score, a.hits[i].score) << threads << " " << query;
      }
      if (!a.hits.empty()) {
        EXPECT_EQ(many->Snippet(b, articles[0].text), one.Snippet(a, articles[0].text)) << query;
      }
    }
  }
}

// Threads share one index without locks and see what one thread sees.
TEST(SearchIndex, ServesConcurrentReaders) {
  const search::Index index = IndexOf(BlogArticles());
  const std::vector<std::string> queries = {"горутинами", "\"небуферизованный канал\"", "горутины -канал",
                                            "collectors", "еще", "конкурентности каналы"};
  std::vector<std::vector<int64_t>> expected;
  std::vector<std::string> snippets;
  for (const std::string& query : queries) {
    search::Page page = index.Search(query);
    expected.push_back(IdsOf(page));
    snippets.push_back(index.Snippet(page, BlogArticles()[0].text));
  }
  std::vector<int> mismatches(8, 0);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < mismatches.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 200; ++round) {
        const size_t q = (t + static_cast<size_t>(round)) % queries.size();
        search::Page page = index.Search(queries[q]);
        if (IdsOf(page) != expected[q] || index.Snippet(page, BlogArticles()[0].text) != snippets[q]) ++mismatches[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (size_t t = 0; t < mismatches.size(); ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

}  // namespace
}  // namespace search_test

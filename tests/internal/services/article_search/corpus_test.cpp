// The corpus the search keeps: what counts as a change of an article, and
// that a corpus updated with the changed articles finds what one built
// whole from the same articles finds.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "internal/services/article_search/corpus.h"
#include "tests/internal/services/article_search/articles.h"

namespace {

using article_search::Corpus;
using article_search_test::Article;
using article_search_test::Articles;
using Documents = std::vector<models::SearchDocument>;

std::shared_ptr<const Corpus> Built(const Documents& documents) {
  auto corpus = Corpus::Build(documents);
  EXPECT_TRUE(corpus) << corpus.error().Message();
  return corpus ? *corpus : nullptr;
}

models::SearchDocument& ByID(Documents& documents, int64_t id) {
  return *std::ranges::find(documents, id, &models::SearchDocument::ID);
}

std::vector<std::string> URLs(const interfaces::SearchOutcome& outcome) {
  std::vector<std::string> urls;
  for (const dto::SearchResultDTO& result : outcome.results) urls.push_back(result.URL);
  return urls;
}

TEST(SearchCorpus, ComparesEverythingAResultShowsOrIsFoundBy) {
  struct Case {
    const char* name;
    std::function<void(Documents&)> change;
    std::vector<int64_t> changed;
    std::vector<int64_t> removed;
  };
  const std::vector<Case> cases = {
      {"nothing", [](Documents&) {}, {}, {}},
      {"a title", [](Documents& d) { ByID(d, 3).Title += "!"; }, {3}, {}},
      {"a text", [](Documents& d) { ByID(d, 4).Text = "<p>Другое.</p>"; }, {4}, {}},
      {"a preview", [](Documents& d) { ByID(d, 5).PreviewText = {}; }, {5}, {}},
      {"an address", [](Documents& d) { ByID(d, 2).URL = "context"; }, {2}, {}},
      {"a date", [](Documents& d) { ByID(d, 2).PublishTime = "2020-01-01 00:00:00"; }, {2}, {}},
      {"a tag added", [](Documents& d) { ByID(d, 4).Tags.push_back({.ID = 2, .Tag = "Базы данных", .URL = "db"}); },
       {4}, {}},
      {"a tag renamed on its articles",
       [](Documents& d) {
         for (auto& document : d) {
           for (auto& tag : document.Tags) {
             if (tag.ID == 2) tag.Tag = "СУБД";
           }
         }
       },
       {3}, {}},
      {"unpublished", [](Documents& d) { std::erase_if(d, [](const auto& a) { return a.ID == 5; }); }, {}, {5}},
      {"published", [](Documents& d) { d.push_back(Article(31, "Новая", "<p>Барсук.</p>")); }, {31}, {}},
  };
  const Documents before = Articles();
  const auto corpus = Built(before);
  ASSERT_NE(corpus, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Documents after = before;
    c.change(after);
    Corpus::Changes changes = corpus->Compare(after);
    EXPECT_EQ(changes.changed, c.changed);
    EXPECT_EQ(changes.removed, c.removed);
  }
}

TEST(SearchCorpus, AnUpdatedCorpusFindsWhatAWholeBuildFinds) {
  // Changes one after another, each taken as an update of the last corpus.
  const std::vector<std::pair<const char*, std::function<void(Documents&)>>> steps = {
      {"an article now about goroutines",
       [](Documents& d) { ByID(d, 3).Text = "<p>Горутины, горутины, горутины и каналы.</p>"; }},
      {"an article unpublished", [](Documents& d) { std::erase_if(d, [](const auto& a) { return a.ID == 1; }); }},
      {"a new article", [](Documents& d) { d.push_back(Article(31, "Барсуки в Go", "<p>Барсук и каналы.</p>")); }},
      {"a tag renamed",
       [](Documents& d) {
         for (auto& document : d) {
           for (auto& tag : document.Tags) {
             if (tag.ID == 1) tag.Tag = "Golang";
           }
         }
       }},
      {"the first article back", [](Documents& d) { d.push_back(Articles().front()); }},
  };
  const std::vector<std::string> queries = {"горутины", "каналы", "индексы", "барсук", "Golang",  "Go",
                                            "поиск",    "массив", "EXPLAIN", "-горутины каналы", "\"и каналы\""};
  Documents documents = Articles();
  auto updated = Built(documents);
  ASSERT_NE(updated, nullptr);
  for (const auto& [name, change] : steps) {
    SCOPED_TRACE(name);
    change(documents);
    Corpus::Changes changes = updated->Compare(documents);
    ASSERT_FALSE(changes.Empty());
    ASSERT_TRUE(updated->Takes(changes));
    auto next = updated->Update(documents, changes);
    ASSERT_TRUE(next) << next.error().Message();
    updated = *next;
    EXPECT_TRUE(updated->Compare(documents).Empty());
    const auto whole = Built(documents);
    for (const std::string& query : queries) {
      SCOPED_TRACE(query);
      interfaces::SearchOutcome got = updated->Find(query, 1), want = whole->Find(query, 1);
      EXPECT_EQ(got.status, want.status);
      EXPECT_EQ(got.total, want.total);
      std::vector<std::string> got_urls = URLs(got), want_urls = URLs(want);
      ASSERT_EQ(got_urls.size(), want_urls.size());
      if (!want_urls.empty()) {
        EXPECT_EQ(got_urls.front(), want_urls.front());
      }
      EXPECT_EQ(std::set(got_urls.begin(), got_urls.end()), std::set(want_urls.begin(), want_urls.end()));
      for (std::size_t i = 0; i < got.results.size() && i < want.results.size(); ++i) {
        if (got.results[i].URL == want.results[i].URL) {
          EXPECT_EQ(got.results[i], want.results[i]);
        }
      }
    }
    // Pages of a query that finds most articles hold each of them once.
    std::multiset<std::string> paged;
    for (std::size_t page = 1; page <= 4; ++page) {
      for (const std::string& url : URLs(updated->Find("заметка", page))) paged.insert(url);
    }
    const interfaces::SearchOutcome all = whole->Find("заметка", 1);
    EXPECT_EQ(paged.size(), all.total);
    EXPECT_EQ(std::set(paged.begin(), paged.end()).size(), paged.size());
  }
}

}  // namespace

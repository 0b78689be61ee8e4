// The keeper of the search's index: how many times it reads the articles,
// which corpus a waiting search gets after a change, and what a failed read
// gives.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "internal/services/article_search/index_keeper.h"
#include "tests/internal/services/article_search/articles.h"

namespace {

using article_search::IndexKeeper;
using Documents = std::vector<models::SearchDocument>;

// The published articles as a test sets them, and a generation it bumps.
class Articles {
 public:
  explicit Articles(Documents documents) : documents_(std::move(documents)) {}

  IndexKeeper::Source Source() {
    return {.generation = [this] { return generation_.load(); },
            .read = [this]() -> errors::Result<Documents> {
              std::lock_guard lock(mutex_);
              ++reads_;
              if (failing_) return errors::Fail(errors::New("read failed"));
              return documents_;
            },
            .position = nullptr,
            .changed_after = nullptr};
  }

  // Changes the articles and bumps the generation, as a saved change does.
  uint64_t Change(const std::function<void(Documents&)>& change) {
    std::lock_guard lock(mutex_);
    change(documents_);
    return ++generation_;
  }
  void Fail(bool failing) {
    std::lock_guard lock(mutex_);
    failing_ = failing;
  }
  int Reads() {
    std::lock_guard lock(mutex_);
    return reads_;
  }

 private:
  std::mutex mutex_;
  Documents documents_;
  std::atomic<uint64_t> generation_ = 0;
  int reads_ = 0;
  bool failing_ = false;
};

// What a search for `query` got: the first result's title, or the error.
std::future<std::string> Search(IndexKeeper& keeper, uint64_t generation, std::string query) {
  auto promise = std::make_shared<std::promise<std::string>>();
  std::future<std::string> answer = promise->get_future();
  keeper.Submit(generation, [promise, query](const IndexKeeper::CorpusResult& corpus) {
    if (!corpus) return promise->set_value("error: " + corpus.error().Message());
    interfaces::SearchOutcome outcome = (*corpus)->Find(query, 1);
    promise->set_value(outcome.results.empty() ? "" : outcome.results.front().Title);
  });
  return answer;
}

std::string Await(std::future<std::string> answer) {
  if (answer.wait_for(std::chrono::seconds(20)) != std::future_status::ready) return "timed out";
  return answer.get();
}

TEST(SearchIndexKeeper, SearchesWaitingTogetherShareOneRead) {
  Articles articles(article_search_test::Articles());
  IndexKeeper keeper(articles.Source(), 2);
  std::vector<std::future<std::string>> answers;
  for (int i = 0; i < 8; ++i) answers.push_back(Search(keeper, 0, "бинарный"));
  for (auto& answer : answers) EXPECT_EQ(Await(std::move(answer)), "Бинарный поиск");
  EXPECT_EQ(articles.Reads(), 1);
  // Held and new enough: no read.
  EXPECT_EQ(Await(Search(keeper, 0, "хеш")), "Хеш-таблицы");
  EXPECT_EQ(articles.Reads(), 1);

  // After a change, one read again, and the change is found.
  const uint64_t changed = articles.Change([](Documents& d) { d[0].Title = "Барсуки и каналы"; });
  EXPECT_EQ(Await(Search(keeper, changed, "барсуки")), "Барсуки и каналы");
  EXPECT_EQ(articles.Reads(), 2);
}

TEST(SearchIndexKeeper, AFailedReadFailsTheWaitingSearchAndTheNextOneReadsAgain) {
  Articles articles(article_search_test::Articles());
  IndexKeeper keeper(articles.Source(), 1);
  articles.Fail(true);
  EXPECT_EQ(Await(Search(keeper, 0, "бинарный")), "error: read failed");
  articles.Fail(false);
  EXPECT_EQ(Await(Search(keeper, 0, "бинарный")), "Бинарный поиск");
  EXPECT_EQ(articles.Reads(), 2);
}

TEST(SearchIndexKeeper, DuringAWholeBuildSearchesKeepTheIndexUnlessAnArticleIsGone) {
  // Enough articles that renaming the tag they all carry is a whole build.
  Documents many;
  for (int64_t id = 1; id <= 200; ++id) {
    many.push_back(article_search_test::Article(id, "Статья " + std::to_string(id), "<p>Текст.</p>",
                                                {{.ID = 1, .Tag = "Go", .URL = "go"}}));
  }
  many[7].Title = "Барсуки";
  Articles articles(std::move(many));
  IndexKeeper keeper(articles.Source(), 1);
  ASSERT_EQ(Await(Search(keeper, 0, "go")), "Статья 1");

  auto rename = [](const std::string& name) {
    return [name](Documents& d) {
      for (auto& document : d) document.Tags.front().Tag = name;
    };
  };
  // Nothing gone: the search waiting for the change gets the index held,
  // which does not know the new name yet; later ones get the new index.
  uint64_t generation = articles.Change(rename("Golang"));
  EXPECT_EQ(Await(Search(keeper, generation, "golang")), "");
  std::string found;
  for (int i = 0; i < 2000 && found.empty(); ++i) {
    found = Await(Search(keeper, generation, "golang"));
    if (found.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(found, "Статья 1");

  // An article gone as well: the search waits for the new index.
  generation = articles.Change([&](Documents& d) {
    rename("Rust")(d);
    d.erase(d.begin() + 7);
  });
  EXPECT_EQ(Await(Search(keeper, generation, "барсуки")), "");
  EXPECT_EQ(Await(Search(keeper, generation, "rust")), "Статья 1");
}

}  // namespace

#include <gtest/gtest.h>

#include <functional>

#include "tests/internal/repositories/store_fixture.h"

namespace {

// Runs the work inline and counts how often it was asked to.
class CountingContext final : public context::Context {
 public:
  mutable int calls = 0;

 protected:
  void RunBlocking(void (*fn)(void*), void* arg) const override {
    ++calls;
    fn(arg);
  }
};

using StoreCallsTest = StoreTest;

// Each operation is one statement, run inside the request's context.
TEST_F(StoreCallsTest, EveryOperationIsOneStatementRunInsideTheContext) {
  Exec("INSERT INTO article (id, url, publish_time, title, text, is_active) VALUES (1, 'a', '2021-01-01', 'A', 'x', 1);"
       "INSERT INTO tag (id, url, tag) VALUES (1, 'go', 'Go');"
       "INSERT INTO article_tag (article_id, tag_id) VALUES (1, 1)");
  const models::Article article{1, "a", "A", "2021-01-02", "y", {}, true, {}, {}, {}};
  const models::Tag tag{1, "Go", "go"};
  const std::vector<int64_t> two = {2, 3};

  struct Case {
    const char* name;
    std::function<bool(const context::Context&)> call;
  };
  const Case cases[] = {
      {"article Add", [&](auto& c) { return articles_->Add(c, article).has_value(); }},
      {"article GetAll", [&](auto& c) { return articles_->GetAll(c).has_value(); }},
      {"article GetAllPreview", [&](auto& c) { return articles_->GetAllPreview(c).has_value(); }},
      {"article GetByID", [&](auto& c) { return articles_->GetByID(c, 1).has_value(); }},
      {"article GetByURL", [&](auto& c) { return articles_->GetByURL(c, "a").has_value(); }},
      {"article GetPreviewByTagID", [&](auto& c) { return articles_->GetPreviewByTagID(c, 1).has_value(); }},
      {"article GetPublishedTexts", [&](auto& c) { return articles_->GetPublishedTexts(c, two).has_value(); }},
      {"article Update", [&](auto& c) { return articles_->Update(c, article).has_value(); }},
      {"tag Add", [&](auto& c) { return tags_->Add(c, tag).has_value(); }},
      {"tag GetAll", [&](auto& c) { return tags_->GetAll(c).has_value(); }},
      {"tag GetAllUsed", [&](auto& c) { return tags_->GetAllUsed(c).has_value(); }},
      {"tag GetByArticleID", [&](auto& c) { return tags_->GetByArticleID(c, 1).has_value(); }},
      {"tag GetAllByArticle", [&](auto& c) { return tags_->GetAllByArticle(c).has_value(); }},
      {"tag GetAllByPublishedArticle", [&](auto& c) { return tags_->GetAllByPublishedArticle(c).has_value(); }},
      {"tag GetByID", [&](auto& c) { return tags_->GetByID(c, 1).has_value(); }},
      {"tag GetByURL", [&](auto& c) { return tags_->GetByURL(c, "go").has_value(); }},
      {"tag IsUsed", [&](auto& c) { return tags_->IsUsed(c, 1).has_value(); }},
      {"tag Update", [&](auto& c) { return tags_->Update(c, tag).has_value(); }},
      {"tag Delete", [&](auto& c) { return tags_->Delete(c, 2).has_value(); }},
      {"link Add", [&](auto& c) { return links_->Add(c, 1, two).has_value(); }},
      {"link Delete", [&](auto& c) { return links_->Delete(c, 1, two).has_value(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CountingContext counting;
    const int64_t executed = Counter("Com_stmt_execute");
    EXPECT_TRUE(c.call(counting));
    EXPECT_EQ(Counter("Com_stmt_execute") - executed, 1);
    EXPECT_EQ(counting.calls, 1);
  }
}

}  // namespace

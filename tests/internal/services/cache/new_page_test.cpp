// The size a page's builder reports to the cache, against the heap its page
// data really holds, as the allocator counts it.
#include "internal/services/cache/new_page.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "internal/dto/view_fields.h"
#include "tests/internal/services/cache/heap_bytes.h"

namespace {

// Cyrillic text of about `bytes` bytes.
std::string Text(std::size_t bytes) {
  std::string text;
  while (text.size() < bytes) text += "Кварцель пишет о Go. ";
  return text;
}

dto::ArticlePreviewDTO Preview(int i) {
  return {.ID = i,
          .URL = "article-number-" + std::to_string(i),
          .Title = "Статья номер " + std::to_string(i),
          .PublishTime = "5 марта 2021",
          .PreviewText = Text(200),
          .Image = i % 2 ? "/img/pictures/" + std::to_string(i) + ".svg" : ""};
}

std::vector<dto::ArticlePreviewDTO> Previews(int count) {
  std::vector<dto::ArticlePreviewDTO> previews;
  for (int i = 0; i < count; ++i) previews.push_back(Preview(i));
  return previews;
}

cache::NewPage ArticlePage(std::size_t text_bytes, int tags) {
  dto::ArticleDTO article{.ID = 1,
                          .URL = "go",
                          .Title = "Конкурентность в Go",
                          .PublishTime = "9 января 2022",
                          .Text = Text(text_bytes),
                          .Image = "/img/go.svg",
                          .MetaKeywords = "go, горутины, каналы",
                          .MetaDescription = "Как устроены горутины"};
  std::vector<dto::TagDTO> sidebar_tags;
  for (int i = 0; i < tags; ++i) sidebar_tags.push_back({.ID = i, .URL = "tag" + std::to_string(i), .Tag = "Тег"});
  cache::NewPage page("articlego");
  page.Set("headTitle", "Кварцель - статьи про PHP, Go, алгоритмы")
      .Set("headDescription", article.MetaDescription)
      .Set("headKeywords", article.MetaKeywords)
      .Set("pageTitle", "Статья<br>" + article.Title)
      .Set("article", std::move(article))
      .Set("sidebarArticles", Previews(3))
      .Set("sidebarTags", std::move(sidebar_tags));
  return page;
}

cache::NewPage ListPage(int previews) {
  cache::NewPage page("all-preview-articles");
  page.Set("headTitle", "Кварцель - статьи про PHP, Go, алгоритмы")
      .Set("headDescription", "список статей")
      .Set("pageTitle", "Список статей")
      .Set("articles", Previews(previews));
  return page;
}

struct EstimateCase {
  const char* name;
  std::function<cache::NewPage()> build;
};

TEST(NewPage, EstimateIsCloseToTheHeapThePageDataHolds) {
  const EstimateCase cases[] = {
      {"an article page as the demo has them", [] { return ArticlePage(7000, 6); }},
      {"an article with a long text", [] { return ArticlePage(300000, 6); }},
      {"an article with a short text and no tags", [] { return ArticlePage(10, 0); }},
      {"a main page of fifty articles", [] { return ListPage(50); }},
      {"a tag page without articles", [] { return ListPage(0); }},
  };
  for (const EstimateCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t before = cache_test::HeapInUse();
    interfaces::CachePage page = c.build().Finish();
    std::size_t held = cache_test::HeapInUse() - before;
    ASSERT_NE(page.data, nullptr);
    EXPECT_GE(page.bytes * 5, held * 4) << "estimate " << page.bytes << ", held " << held;
    EXPECT_LE(page.bytes * 4, held * 5) << "estimate " << page.bytes << ", held " << held;
  }
}

TEST(NewPage, HoldsTheValuesItWasGiven) {
  interfaces::CachePage page = ArticlePage(100, 2).Finish();
  EXPECT_EQ(page.own_key, "articlego");
  ASSERT_NE(page.data, nullptr);
  const view::Value* title = page.data->Find("pageTitle");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->AsText(), "Статья<br>Конкурентность в Go");
  auto tags = page.data->Find("sidebarTags")->Length();
  ASSERT_TRUE(tags.has_value());
  EXPECT_EQ(*tags, 2);
}

}  // namespace

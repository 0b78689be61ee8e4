// The public pages and the error page: every value of their page data is
// shown, escaped unless it is meant as markup, in the public layout.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "internal/dto/view_fields.h"
#include "tests/internal/templates/html_probe.h"
#include "tests/internal/templates/pages_fixture.h"

namespace templates_test {
namespace {

constexpr char kHostileTitle[] = "Кварцель <script>alert(1)</script>";
constexpr char kHostileTitleShown[] = "Кварцель &lt;script&gt;alert(1)&lt;/script&gt;";

dto::ArticlePreviewDTO Preview(int64_t id) {
  const std::string n = std::to_string(id);
  return {id, "post-" + n, "Заголовок " + n, n + " марта 2021", "Короткий текст " + n, "/img/articles/p" + n + ".svg"};
}

std::vector<dto::ArticlePreviewDTO> Previews(int count) {
  std::vector<dto::ArticlePreviewDTO> list;
  for (int i = 1; i <= count; ++i) list.push_back(Preview(i));
  return list;
}

view::Map ListPage(std::string page_title, std::vector<dto::ArticlePreviewDTO> articles) {
  view::Map data;
  data.Set("headTitle", "Кварцель - статьи про PHP, Go, алгоритмы")
      .Set("headDescription", "список статей")
      .Set("headKeywords", "PHP, Go")
      .Set("pageTitle", std::move(page_title))
      .Set("articles", std::move(articles));
  return data;
}

// The cards and row separators of a list page in document order: "C" for a
// card, "|" for a separator.
std::string GridShape(std::string_view html) {
  std::string shape;
  for (std::size_t at = 0; at < html.size(); ++at) {
    std::string_view rest = html.substr(at);
    if (rest.starts_with("<article class=\"card")) shape += 'C';
    if (rest.starts_with("<hr class=\"gridsep")) shape += '|';
  }
  return shape;
}

using PublicTemplates = Pages;

TEST_F(PublicTemplates, LayoutPrintsTheHeadEscapedAndTheSiteFrame) {
  view::Map data = ListPage("Список статей", Previews(1));
  data.Set("headTitle", kHostileTitle)
      .Set("headDescription", "статьи \"с кавычками\" & <теги>")
      .Set("headKeywords", "Go, <b>PHP</b>");
  const std::string html = Render("index", data, "_layout");

  EXPECT_NE(html.find("<html lang=\"ru\">"), std::string::npos);
  EXPECT_NE(html.find(std::string("<title>") + kHostileTitleShown + "</title>"), std::string::npos) << html;
  EXPECT_EQ(html.find("<script>alert(1)"), std::string::npos);
  auto metas = StartTags(html, "meta");
  auto meta = [&](std::string_view name) -> std::string {
    for (std::string_view tag : metas) {
      if (Attr(tag, "name") == name) return std::string(Attr(tag, "content").value_or("(no content)"));
    }
    return "(missing)";
  };
  EXPECT_EQ(meta("description"), "статьи &#34;с кавычками&#34; &amp; &lt;теги&gt;");
  EXPECT_EQ(meta("keywords"), "Go, &lt;b&gt;PHP&lt;/b&gt;");
  EXPECT_EQ(meta("viewport"), "width=device-width, initial-scale=1");

  EXPECT_NE(html.find("href=\"/css/site.css?v=v7\""), std::string::npos);
  EXPECT_NE(html.find("href=\"/favicon.svg?v=v7\""), std::string::npos);
  EXPECT_NE(html.find("© " + CurrentYear() + " Кварцель"), std::string::npos);
}

TEST_F(PublicTemplates, AnalyticsOnlyWhenSwitchedOn) {
  const view::Map data = ListPage("Список статей", Previews(2));
  EXPECT_EQ(Render("index", data, "_layout").find("googletagmanager"), std::string::npos);
  UseSettings(testenv::Settings().Set("GA_ENABLED", "true"));
  const std::string html = Render("index", data, "_layout");
  EXPECT_EQ(Count(html, "googletagmanager.com/gtag/js"), 1u);
  EXPECT_NE(html.find("gtag('config'"), std::string::npos);
  EXPECT_LT(html.find("googletagmanager"), html.find("</head>"));
}

TEST_F(PublicTemplates, IndexShowsEveryFieldOfEveryPreview) {
  std::vector<dto::ArticlePreviewDTO> list = Previews(2);
  list.push_back({3, "bare", "Без <картинки> & текста", "1 января 2020", "", ""});
  const std::string html = Render("index", ListPage("Список статей", list), "_layout");

  EXPECT_NE(html.find(">Список статей</h1>"), std::string::npos);
  for (const auto& p : Previews(2)) {
    SCOPED_TRACE(p.Title);
    EXPECT_NE(html.find(">" + p.Title + "</a>"), std::string::npos);
    EXPECT_NE(html.find(">" + p.PublishTime + "<"), std::string::npos);
    EXPECT_NE(html.find(">" + p.PreviewText + "</p>"), std::string::npos);
    EXPECT_NE(html.find("src=\"" + p.Image + "\""), std::string::npos);
    EXPECT_GE(Count(html, "href=\"/article/" + p.URL + "\""), 1u);
  }
  // A preview without picture or text still links and is escaped.
  EXPECT_NE(html.find(">Без &lt;картинки&gt; &amp; текста</a>"), std::string::npos);
  EXPECT_NE(html.find("href=\"/article/bare\""), std::string::npos);
  EXPECT_EQ(Count(html, "class=\"card__text\""), 2u);
  EXPECT_EQ(Count(html, "src=\"/img/placeholder.svg\""), 1u);
}

TEST_F(PublicTemplates, GridSeparatorsFallBetweenRowsOfThree) {
  struct Case {
    int previews;
    const char* shape;
  };
  const Case cases[] = {
      {7, "CCC|CCC|C"}, {6, "CCC|CCC"}, {4, "CCC|C"}, {3, "CCC"}, {2, "CC"}, {1, "C"}, {0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.previews);
    const std::string html = Render("index", ListPage("Список статей", Previews(c.previews)), "_layout");
    EXPECT_EQ(GridShape(html), c.shape);
  }
}

TEST_F(PublicTemplates, EmptyListSaysSo) {
  const std::string html = Render("index", ListPage("Список статей", {}), "_layout");
  EXPECT_EQ(Count(html, "class=\"grid\""), 0u);
  EXPECT_NE(html.find("Здесь пока нет ни одной статьи"), std::string::npos);
}

TEST_F(PublicTemplates, TagPagePrintsItsTitleAsMarkup) {
  const std::string html = Render("tag", ListPage("Тег<br>PHP", Previews(4)), "_layout");
  EXPECT_NE(html.find(">Тег<br>PHP</h1>"), std::string::npos) << html;
  EXPECT_EQ(html.find("Тег&lt;br&gt;"), std::string::npos);
  EXPECT_EQ(GridShape(html), "CCC|C");
  EXPECT_NE(html.find(">Заголовок 4</a>"), std::string::npos);
}

view::Map ArticlePage(const dto::ArticleDTO& article, std::vector<dto::ArticlePreviewDTO> sidebar,
                      std::vector<dto::TagDTO> tags) {
  view::Map data;
  data.Set("headTitle", "Кварцель - статьи про PHP, Go, алгоритмы")
      .Set("headDescription", article.MetaDescription)
      .Set("headKeywords", article.MetaKeywords)
      .Set("pageTitle", "Статья<br>" + article.Title)
      .Set("article", std::cref(article))
      .Set("sidebarArticles", std::move(sidebar))
      .Set("sidebarTags", std::move(tags));
  return data;
}

const dto::ArticleDTO kArticle{
    42,
    "hello",
    "Привет, Go",
    "5 марта 2021",
    "<p>Текст с <b>разметкой</b></p>\n<pre><code>if a &lt; b {\n    return\n}</code></pre>",
    "/img/articles/hello.svg",
    "go, привет",
    "Статья о \"Go\"",
};

TEST_F(PublicTemplates, ArticlePageShowsTheArticleAndItsSidebar) {
  const std::vector<dto::TagDTO> tags{{1, "go", "Go"}, {2, "c-plus-plus", "C++ & <STL>"}};
  const std::string html = Render("article", ArticlePage(kArticle, Previews(3), tags), "_layout");

  EXPECT_NE(html.find(">Статья<br>Привет, Go</h1>"), std::string::npos);
  EXPECT_NE(html.find(kArticle.Text), std::string::npos) << "the body is the author's markup, printed as written";
  EXPECT_NE(html.find(">5 марта 2021<"), std::string::npos);
  EXPECT_NE(html.find("src=\"/img/articles/hello.svg\""), std::string::npos);
  EXPECT_NE(html.find("content=\"go, привет\""), std::string::npos);
  EXPECT_NE(html.find("content=\"Статья о &#34;Go&#34;\""), std::string::npos);

  for (const auto& p : Previews(3)) {
    SCOPED_TRACE(p.Title);
    EXPECT_NE(html.find("href=\"/article/" + p.URL + "\">" + p.Title + "</a>"), std::string::npos);
    EXPECT_NE(html.find(">" + p.PublishTime + "<"), std::string::npos);
    EXPECT_NE(html.find(">" + p.PreviewText + "</p>"), std::string::npos);
    EXPECT_NE(html.find("src=\"" + p.Image + "\""), std::string::npos);
  }
  EXPECT_NE(html.find("href=\"/tag/go\">Go</a>"), std::string::npos);
  EXPECT_NE(html.find("href=\"/tag/c-plus-plus\">C++ &amp; &lt;STL&gt;</a>"), std::string::npos);
  EXPECT_EQ(Count(html, "aria-current"), 0u) << "the shown article is not among the newest";
}

TEST_F(PublicTemplates, SidebarMarksTheShownArticle) {
  std::vector<dto::ArticlePreviewDTO> newest = Previews(3);
  newest[1].URL = kArticle.URL;
  const std::string html = Render("article", ArticlePage(kArticle, newest, {}), "_layout");
  EXPECT_EQ(Count(html, "aria-current"), 1u);
  EXPECT_NE(html.find("href=\"/article/hello\" aria-current=\"page\">Заголовок 2</a>"), std::string::npos) << html;
}

TEST_F(PublicTemplates, ArticlePageWithoutPictureMetaOrSidebar) {
  dto::ArticleDTO bare = kArticle;
  bare.Image.clear();
  bare.MetaDescription.clear();
  bare.MetaKeywords.clear();
  const std::string html = Render("article", ArticlePage(bare, {}, {}), "_layout");
  EXPECT_EQ(Count(html, "class=\"post__image\""), 0u);
  EXPECT_NE(html.find("<meta name=\"description\" content=\"\">"), std::string::npos);
  EXPECT_NE(html.find(bare.Text), std::string::npos);
  EXPECT_EQ(Count(html, "class=\"mini\""), 0u);
}

// An uploaded picture's own size replaces the usual one, on cards, on the
// article and in its sidebar; any other picture keeps the usual size.
TEST_F(PublicTemplates, UploadedPicturesCarryTheirOwnSize) {
  std::vector<dto::ArticlePreviewDTO> previews = Previews(2);
  previews[1].Image = "/media/ba7816bf8f01cfea414140de5dae2223.png";
  previews[1].ImageWidth = 300;
  previews[1].ImageHeight = 17;
  const std::string index = Render("index", ListPage("Список статей", previews), "_layout");
  EXPECT_NE(index.find("<img src=\"/img/articles/p1.svg\" alt=\"\" fetchpriority=\"high\" width=\"800\" height=\"450\">"),
            std::string::npos)
      << index;
  EXPECT_NE(index.find("<img src=\"/media/ba7816bf8f01cfea414140de5dae2223.png\" alt=\"\" loading=\"lazy\" "
                       "width=\"300\" height=\"17\">"),
            std::string::npos)
      << index;

  dto::ArticleDTO uploaded = kArticle;
  uploaded.Image = "/media/ba7816bf8f01cfea414140de5dae2223.avif";
  uploaded.ImageWidth = 1920;
  uploaded.ImageHeight = 1080;
  const std::string article = Render("article", ArticlePage(uploaded, previews, {}), "_layout");
  EXPECT_NE(article.find("<img class=\"post__image\" src=\"/media/ba7816bf8f01cfea414140de5dae2223.avif\" alt=\"\" "
                         "fetchpriority=\"high\" width=\"1920\" height=\"1080\">"),
            std::string::npos)
      << article;
  EXPECT_NE(article.find("<img src=\"/media/ba7816bf8f01cfea414140de5dae2223.png\" alt=\"\" loading=\"lazy\" "
                         "width=\"300\" height=\"17\">"),
            std::string::npos);
  EXPECT_NE(article.find("<img src=\"/img/articles/p1.svg\" alt=\"\" loading=\"lazy\" width=\"800\" height=\"450\">"),
            std::string::npos);

  const std::string usual = Render("article", ArticlePage(kArticle, {}, {}), "_layout");
  EXPECT_NE(usual.find("src=\"/img/articles/hello.svg\" alt=\"\" fetchpriority=\"high\" width=\"800\" height=\"400\">"),
            std::string::npos);
}

view::Map ErrorPage(int code) {
  view::Map data;
  if (code == 404) {
    data.Set("pageTitle", "Страница не найдена").Set("code", 404).Set("text", "Запрашиваемая вами страница не найдена");
  } else {
    data.Set("pageTitle", "Внутренняя ошибка").Set("code", 500).Set("text", "Внутренняя ошибка сервера, идем исправлять...");
  }
  data.Set("headTitle", "Кварцель - статьи про PHP, Go, алгоритмы");
  return data;
}

TEST_F(PublicTemplates, ErrorPageTellsNotFoundFromInternalFailure) {
  struct Case {
    int code;
    const char* title;
    const char* text;
    const char* picture;
    const char* other_picture;
  };
  const Case cases[] = {
      {404, "Страница не найдена", "Запрашиваемая вами страница не найдена", "/img/not-found.svg",
       "/img/server-error.svg"},
      {500, "Внутренняя ошибка", "Внутренняя ошибка сервера, идем исправлять...", "/img/server-error.svg",
       "/img/not-found.svg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const std::string html = Render("error", ErrorPage(c.code), "_layout");
    EXPECT_NE(html.find(">" + std::to_string(c.code) + "</p>"), std::string::npos);
    EXPECT_NE(html.find(std::string(">") + c.title + "</h1>"), std::string::npos);
    EXPECT_NE(html.find(std::string(">") + c.text + "</p>"), std::string::npos);
    EXPECT_NE(html.find(std::string("src=\"") + c.picture + "\""), std::string::npos);
    EXPECT_EQ(html.find(c.other_picture), std::string::npos);
    // The title says what failed before it names the site.
    EXPECT_NE(html.find(std::string("<title>") + c.title + " — Кварцель - статьи про PHP, Go, алгоритмы</title>"),
              std::string::npos);
  }
}

}  // namespace
}  // namespace templates_test

// What the public pages tell readers, feed readers and search engines beside
// their content: the title, canonical and share links, the feeds, the
// article's structured data, and machine-readable dates.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <string>
#include <vector>

#include "tests/app/parsed_document.h"
#include "tests/app/running_blog.h"
#include "tests/app/sql_bytes.h"

namespace {

using apptest::Attribute;
using apptest::Elements;

constexpr const char* kHeadTitle = "Кварцель - статьи про PHP, Go, алгоритмы";
constexpr const char* kSite = "http://blog.test:8080";

// Three published articles (newest first: a5, a2, a1) and a draft; php on
// a5 and the draft, go on a2.
constexpr const char* kSeed = R"sql(
INSERT INTO article (id, url, publish_time, title, image, text, preview_text, meta_keywords, meta_desc, is_active) VALUES
 (1, 'a1', '2020-12-31 23:59:59', 'Первая статья', NULL, '<p>один</p>', 'превью один', NULL, NULL, 1),
 (2, 'a2', '2021-03-05 14:07:09', 'Вторая статья', '/img/a2.svg', '<p>два</p>', 'превью два', 'k2', 'описание два', 1),
 (5, 'a5', '2023-02-28 10:00:00', 'Пятая <статья>', NULL, '<p>пять</p>', 'превью пять', 'k5', 'описание пять', 1),
 (6, 'draft', '2024-01-01 00:00:00', 'Черновик', NULL, '<p>скрыто</p>', NULL, NULL, NULL, 0);
INSERT INTO tag (id, url, tag) VALUES (1, 'php', 'PHP'), (2, 'go', 'Go');
INSERT INTO article_tag (article_id, tag_id) VALUES (5, 1), (6, 1), (2, 2);
)sql";

// The head of one page as a browser reads it.
struct Head {
  apptest::Document doc;
  std::string title;

  const xmlNode* Root() const { return xmlDocGetRootElement(doc.get()); }

  // The href of every <link> with this rel (and type, when given).
  std::vector<std::string> Links(std::string_view rel, std::string_view type = {}) const {
    std::vector<std::string> hrefs;
    for (const xmlNode* link : Elements(Root(), "link")) {
      if (Attribute(link, "rel") == rel && (type.empty() || Attribute(link, "type") == type)) {
        hrefs.push_back(Attribute(link, "href"));
      }
    }
    return hrefs;
  }

  // The content of the <meta> whose property (OpenGraph) or name is `key`.
  std::string Meta(std::string_view key) const {
    for (const xmlNode* meta : Elements(Root(), "meta")) {
      if (Attribute(meta, "property") == key || Attribute(meta, "name") == key) return Attribute(meta, "content");
    }
    return "(no meta " + std::string(key) + ")";
  }

  // The texts of the structured-data scripts.
  std::vector<std::string> StructuredData() const {
    std::vector<std::string> texts;
    for (const xmlNode* script : Elements(Root(), "script")) {
      if (Attribute(script, "type") == "application/ld+json") texts.push_back(apptest::Text(script));
    }
    return texts;
  }
};

class PageHeadTest : public apptest::RunningBlogTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(apptest::RunningBlogTest::SetUp());
    ASSERT_TRUE(database_->Exec(kSeed).has_value());
  }

  void StartWithSite() {
    extra_config_ = {"SITE_URL=" + std::string(kSite)};
    StartApp();
  }

  Head Read(const std::string& path, int status = 200) {
    testnet::Response page = Page(path);
    EXPECT_EQ(page.status, status) << path;
    Head head{apptest::ParseHtml(page.body), {}};
    auto titles = Elements(head.Root(), "title");
    // Appended: GCC 12 at -O3 takes "(" + a string for an overlapping copy (a
    // false -Wrestrict).
    head.title = titles.size() == 1 ? apptest::Text(titles[0])
                                    : std::string("(").append(std::to_string(titles.size())).append(" titles)");
    return head;
  }
};

TEST_F(PageHeadTest, TitleNamesThePageFirstThenTheSite) {
  StartWithSite();
  struct Case {
    const char* path;
    int status;
    std::string title;
  };
  const Case cases[] = {
      {"/", 200, kHeadTitle},
      {"/tag/php", 200, std::string("PHP — ") + kHeadTitle},
      {"/article/a5", 200, std::string("Пятая <статья> — ") + kHeadTitle},
      {"/article/nosuch", 404, std::string("Страница не найдена — ") + kHeadTitle},
      {"/no/such/page", 404, std::string("Страница не найдена — ") + kHeadTitle},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Read(c.path, c.status).title, c.title) << c.path;
  }
}

TEST_F(PageHeadTest, CanonicalAndShareLinksAreAbsoluteAndNameTheStoredAddress) {
  struct Case {
    const char* path;
    std::string canonical, type, title, description, image, card;
  };
  for (const std::string& site : {std::string(kSite), std::string("https://kvarcel.ru")}) {
    SCOPED_TRACE(site);
    if (site == kSite) {
      StartWithSite();
    } else {
      extra_config_.clear();
      StartApp();
    }
    const Case cases[] = {
        {"/", site + "/", "website", kHeadTitle, "список статей", "(no meta og:image)", "summary"},
        {"/TAG/PHP/", site + "/tag/php", "website", "PHP", "статьи с тегом PHP", "(no meta og:image)", "summary"},
        {"/article/A2", site + "/article/a2", "article", "Вторая статья", "описание два", site + "/img/a2.svg",
         "summary_large_image"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.path);
      Head head = Read(c.path);
      EXPECT_EQ(head.Links("canonical"), std::vector<std::string>{c.canonical});
      EXPECT_EQ(head.Meta("og:url"), c.canonical);
      EXPECT_EQ(head.Meta("og:type"), c.type);
      EXPECT_EQ(head.Meta("og:title"), c.title);
      EXPECT_EQ(head.Meta("og:description"), c.description);
      EXPECT_EQ(head.Meta("og:image"), c.image);
      EXPECT_EQ(head.Meta("twitter:card"), c.card);
      EXPECT_EQ(head.Meta("twitter:title"), c.title);
      EXPECT_EQ(head.Meta("twitter:description"), c.description);
    }
    EXPECT_EQ(Read("/article/a2").Meta("twitter:image"), site + "/img/a2.svg");
    EXPECT_EQ(Read("/article/a2").Meta("article:published_time"), "2021-03-05T14:07:09Z");
  }
}

TEST_F(PageHeadTest, EveryPageLinksTheMainFeedAndTagPagesTheirOwn) {
  StartWithSite();
  const std::string feed = std::string(kSite) + "/feed.xml";
  struct Case {
    const char* path;
    std::vector<std::string> feeds;
  };
  const Case cases[] = {
      {"/", {feed}},
      {"/article/a2", {feed}},
      {"/tag/PHP", {feed, std::string(kSite) + "/tag/php/feed.xml"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Read(c.path).Links("alternate", "application/atom+xml"), c.feeds) << c.path;
  }
  // The error page has no canonical address of its own.
  Head missing = Read("/article/nosuch", 404);
  EXPECT_TRUE(missing.Links("canonical").empty());
  EXPECT_EQ(missing.Links("alternate", "application/atom+xml").size(), 1u);
}

TEST_F(PageHeadTest, ArticlesCarryBlogPostingDataThatStaysJson) {
  // A title and description that try to leave the script and the string.
  const std::string hostile_title = "</script><script>alert(\"x\")</script> & 'q' \\ <!-- -->";
  const std::string hostile_description = "строка\nдругая\u2028третья\t\"кавычки\"";
  ASSERT_TRUE(database_->Exec("INSERT INTO article (id, url, publish_time, title, text, meta_desc, is_active) VALUES "
                              "(9, 'hostile', '2022-05-06 07:08:09', " + apptest::SqlBytes(hostile_title) + ", 'x', " +
                              apptest::SqlBytes(hostile_description) + ", 1)"));
  StartWithSite();

  struct Case {
    const char* path;
    std::string headline, description, published, url;
    const char* image;  // absent when null
  };
  const std::string site = kSite;
  const Case cases[] = {
      {"/article/a2", "Вторая статья", "описание два", "2021-03-05T14:07:09Z", site + "/article/a2",
       "http://blog.test:8080/img/a2.svg"},
      {"/article/hostile", hostile_title, hostile_description, "2022-05-06T07:08:09Z", site + "/article/hostile",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    testnet::Response page = Page(c.path);
    ASSERT_EQ(page.status, 200);
    // A browser ends the script at the first "</script", whatever stands before it.
    constexpr std::string_view kOpen = "<script type=\"application/ld+json\">";
    const size_t open = page.body.find(kOpen);
    ASSERT_NE(open, std::string::npos);
    EXPECT_EQ(page.body.find(kOpen, open + 1), std::string::npos) << "more than one";
    const size_t start = open + kOpen.size();
    const std::string script = page.body.substr(start, page.body.find("</script", start) - start);
    boost::system::error_code ec;
    boost::json::value parsed = boost::json::parse(script, ec);
    ASSERT_FALSE(ec) << ec.message() << "\n" << script;
    ASSERT_TRUE(parsed.is_object()) << script;
    const boost::json::object& post = parsed.as_object();
    auto in = [](const boost::json::value& outer, std::string_view key) -> const boost::json::value& {
      return outer.as_object().at(key);
    };
    EXPECT_EQ(post.at("@context"), "https://schema.org");
    EXPECT_EQ(post.at("@type"), "BlogPosting");
    EXPECT_EQ(post.at("headline"), c.headline.c_str());
    EXPECT_EQ(post.at("description"), c.description.c_str());
    EXPECT_EQ(post.at("datePublished"), c.published.c_str());
    EXPECT_EQ(post.at("dateModified"), c.published.c_str());
    EXPECT_EQ(post.at("url"), c.url.c_str());
    EXPECT_EQ(in(post.at("mainEntityOfPage"), "@id"), c.url.c_str());
    if (c.image) {
      EXPECT_EQ(post.at("image"), c.image);
    } else {
      EXPECT_FALSE(post.contains("image"));
    }
    EXPECT_EQ(in(post.at("author"), "name"), "Кварцель");
    EXPECT_EQ(in(post.at("publisher"), "@type"), "Organization");
    EXPECT_EQ(in(in(post.at("publisher"), "logo"), "url"), "http://blog.test:8080/img/logo.svg");
  }
  for (const char* path : {"/", "/tag/php"}) EXPECT_TRUE(Read(path).StructuredData().empty()) << path;
}

TEST_F(PageHeadTest, DatesCarryTheirMachineForm) {
  StartWithSite();
  // (datetime, shown text) of every <time> in document order.
  auto times = [&](const std::string& path) {
    Head head = Read(path);
    std::vector<std::pair<std::string, std::string>> found;
    for (const xmlNode* time : Elements(head.Root(), "time")) found.emplace_back(Attribute(time, "datetime"), apptest::Text(time));
    return found;
  };
  using Times = std::vector<std::pair<std::string, std::string>>;
  const Times newest_first = {
      {"2023-02-28", "28 февраля 2023"}, {"2021-03-05", "5 марта 2021"}, {"2020-12-31", "31 декабря 2020"}};
  EXPECT_EQ(times("/"), newest_first);
  EXPECT_EQ(times("/tag/go"), (Times{{"2021-03-05", "5 марта 2021"}}));
  // The article's own date, then the sidebar's: the three newest, the article among them.
  Times article = newest_first;
  article.insert(article.begin(), {"2021-03-05", "5 марта 2021"});
  EXPECT_EQ(times("/article/a2"), article);
}

}  // namespace

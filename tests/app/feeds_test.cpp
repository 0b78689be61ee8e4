// The Atom feeds, the sitemap and robots.txt of the running blog, read back
// by a real XML parser: content, order, absolute addresses, escaping, and the
// page cache that holds them until an administrative change.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/app/admin_blog.h"
#include "tests/app/parsed_document.h"
#include "tests/app/sql_bytes.h"

namespace {

using apptest::ChildText;
using apptest::Children;
using apptest::Elements;
using apptest::Has;

constexpr const char* kAtom = "http://www.w3.org/2005/Atom";
constexpr const char* kSite = "http://blog.test:8080";
constexpr const char* kHeadTitle = "Кварцель - статьи про PHP, Go, алгоритмы";

// Three published articles (newest first: a3, a2, a1) and a draft; php on
// a3, a1 and the draft, go on a2, draft-only on the draft, spare on none.
constexpr const char* kSeed = R"sql(
INSERT INTO article (id, url, publish_time, title, image, text, preview_text, meta_keywords, meta_desc, is_active) VALUES
 (1, 'a1', '2020-12-31 23:59:59', 'Первая статья', NULL, '<p>один</p>', 'превью один', NULL, NULL, 1),
 (2, 'a2', '2021-03-05 14:07:09', 'Вторая статья', '/img/a2.svg', '<p>два</p>', 'превью два', 'k2', 'описание два', 1),
 (3, 'a3', '2021-06-15 00:00:00', 'Третья статья', NULL, '<p>три <b>жирно</b></p>', NULL, NULL, NULL, 1),
 (6, 'draft', '2024-01-01 00:00:00', 'Черновик', NULL, '<p>скрыто</p>', 'превью черновика', NULL, NULL, 0);
INSERT INTO tag (id, url, tag) VALUES (1, 'php', 'PHP'), (2, 'go', 'Go'), (3, 'draft-only', 'Только черновик'), (4, 'spare', 'Запасной');
INSERT INTO article_tag (article_id, tag_id) VALUES (3, 1), (1, 1), (6, 1), (2, 2), (6, 3);
)sql";

class FeedsTest : public apptest::AdminBlogTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(apptest::AdminBlogTest::SetUp());
    ASSERT_TRUE(database_->Exec(kSeed).has_value());
  }

  void StartWithSite() {
    extra_config_.push_back("SITE_URL=" + std::string(kSite) + "/");
    StartApp();
  }

  // The document at `path`, checked to be well-formed XML of its type.
  apptest::Document Fetch(const std::string& path, std::string_view content_type) {
    testnet::Response answer = Page(path);
    EXPECT_EQ(answer.status, 200) << path;
    EXPECT_EQ(answer.Header("Content-Type"), content_type) << path;
    return apptest::ParseXml(answer.body);
  }

  // Statements the database ran while `path` was answered, whatever the answer.
  int64_t StatementsFor(const std::string& path) {
    auto before = database_->StatusCounter("Com_stmt_execute");
    Page(path);
    auto after = database_->StatusCounter("Com_stmt_execute");
    EXPECT_TRUE(before.has_value() && after.has_value());
    return *after - *before;
  }

  apptest::Document Feed(const std::string& path) { return Fetch(path, "application/atom+xml; charset=utf-8"); }
  apptest::Document Sitemap() { return Fetch("/sitemap.xml", "application/xml; charset=utf-8"); }
};

// The href of the feed element's or entry's link with this rel.
std::string Link(const xmlNode* node, std::string_view rel) {
  for (const xmlNode* link : Children(node, "link")) {
    if (apptest::Attribute(link, "rel") == rel) return apptest::Attribute(link, "href");
  }
  return "(no link rel=" + std::string(rel) + ")";
}

std::vector<std::string> EntryLinks(const xmlNode* feed) {
  std::vector<std::string> links;
  for (const xmlNode* entry : Children(feed, "entry")) links.push_back(Link(entry, "alternate"));
  return links;
}

TEST_F(FeedsTest, MainFeedCarriesThePublishedArticlesWhole) {
  StartWithSite();
  apptest::Document doc = Feed("/feed.xml");
  ASSERT_TRUE(doc);
  const xmlNode* feed = xmlDocGetRootElement(doc.get());
  EXPECT_EQ(apptest::Name(feed), "feed");
  EXPECT_EQ(apptest::Namespace(feed), kAtom);
  EXPECT_EQ(ChildText(feed, "title"), kHeadTitle);
  EXPECT_EQ(ChildText(feed, "id"), "tag:kvarcel.ru,2020:feed");
  EXPECT_EQ(ChildText(feed, "updated"), "2021-06-15T00:00:00Z");
  EXPECT_EQ(Link(feed, "self"), std::string(kSite) + "/feed.xml");
  EXPECT_EQ(Link(feed, "alternate"), std::string(kSite) + "/");
  EXPECT_EQ(ChildText(Children(feed, "author").at(0), "name"), "Кварцель");

  EXPECT_EQ(EntryLinks(feed), (std::vector<std::string>{std::string(kSite) + "/article/a3",
                                                        std::string(kSite) + "/article/a2",
                                                        std::string(kSite) + "/article/a1"}));
  const xmlNode* a2 = Children(feed, "entry").at(1);
  EXPECT_EQ(ChildText(a2, "id"), "tag:kvarcel.ru,2020:article/2");
  EXPECT_EQ(ChildText(a2, "title"), "Вторая статья");
  EXPECT_EQ(ChildText(a2, "published"), "2021-03-05T14:07:09Z");
  EXPECT_EQ(ChildText(a2, "updated"), "2021-03-05T14:07:09Z");
  EXPECT_EQ(ChildText(a2, "summary"), "превью два");
  ASSERT_EQ(Children(a2, "content").size(), 1u);
  EXPECT_EQ(apptest::Attribute(Children(a2, "content")[0], "type"), "html");
  EXPECT_EQ(ChildText(a2, "content"), "<p>два</p>");
  // An article without preview text has no summary.
  EXPECT_TRUE(Children(Children(feed, "entry").at(0), "summary").empty());
  EXPECT_EQ(ChildText(Children(feed, "entry").at(0), "content"), "<p>три <b>жирно</b></p>");
}

TEST_F(FeedsTest, MainFeedHoldsTheTwentyNewest) {
  std::string rows;
  for (int i = 10; i < 32; ++i) {
    rows += std::string(rows.empty() ? "" : ",") + "('n" + std::to_string(i) + "', '2022-01-" + std::to_string(i - 9) +
            " 00:00:00', 'Новая " + std::to_string(i) + "', 'x', 1)";
  }
  ASSERT_TRUE(database_->Exec("INSERT INTO article (url, publish_time, title, text, is_active) VALUES " + rows));
  StartWithSite();
  apptest::Document doc = Feed("/feed.xml");
  ASSERT_TRUE(doc);
  std::vector<std::string> links = EntryLinks(xmlDocGetRootElement(doc.get()));
  ASSERT_EQ(links.size(), 20u);
  EXPECT_EQ(links.front(), std::string(kSite) + "/article/n31");
  EXPECT_EQ(links.back(), std::string(kSite) + "/article/n12");
}

TEST_F(FeedsTest, TagFeedsFollowOneTag) {
  StartWithSite();
  for (const char* path : {"/tag/php/feed.xml", "/TAG/PHP/feed.xml/"}) {
    SCOPED_TRACE(path);
    apptest::Document doc = Feed(path);
    ASSERT_TRUE(doc);
    const xmlNode* feed = xmlDocGetRootElement(doc.get());
    EXPECT_EQ(ChildText(feed, "title"), std::string("PHP — ") + kHeadTitle);
    EXPECT_EQ(ChildText(feed, "id"), "tag:kvarcel.ru,2020:tag/1");
    EXPECT_EQ(ChildText(feed, "updated"), "2021-06-15T00:00:00Z");
    // The stored address, whatever spelling was asked for.
    EXPECT_EQ(Link(feed, "self"), std::string(kSite) + "/tag/php/feed.xml");
    EXPECT_EQ(Link(feed, "alternate"), std::string(kSite) + "/tag/php");
    EXPECT_EQ(EntryLinks(feed),
              (std::vector<std::string>{std::string(kSite) + "/article/a3", std::string(kSite) + "/article/a1"}));
  }

  // A tag whose only article is a draft still has a valid, empty feed.
  apptest::Document empty = Feed("/tag/draft-only/feed.xml");
  ASSERT_TRUE(empty);
  const xmlNode* feed = xmlDocGetRootElement(empty.get());
  EXPECT_TRUE(Children(feed, "entry").empty());
  EXPECT_EQ(ChildText(feed, "updated").size(), std::string_view("2021-06-15T00:00:00Z").size());

  testnet::Response missing = Page("/tag/nosuch/feed.xml");
  EXPECT_EQ(missing.status, 404);
  EXPECT_TRUE(Has(missing, "Страница не найдена"));
  EXPECT_GT(StatementsFor("/tag/nosuch/feed.xml"), 0) << "a missing tag was cached";
  EXPECT_FALSE(Mail().has_value());
}

// Titles, texts and previews read back exactly as stored, less the
// characters XML cannot hold; addresses read back percent-encoded.
TEST_F(FeedsTest, EveryTextSurvivesTheTripThroughXml) {
  using namespace std::string_literals;
  struct Case {
    std::string url, title, text, preview;
    std::string shown_url, shown_title, shown_text, shown_preview;
  };
  const Case cases[] = {
      {"q&a", "Кошки & собаки", "<p>a &amp; b & c</p>", "1 & 2",
       "q&a", "Кошки & собаки", "<p>a &amp; b & c</p>", "1 & 2"},
      {"ёж", "x < y > z", "<script>alert('x')</script>", "<b>",
       "%D1%91%D0%B6", "x < y > z", "<script>alert('x')</script>", "<b>"},
      {"cdata", "]]> конец", "<![CDATA[ x ]]> y ]]>", "]]>",
       "cdata", "]]> конец", "<![CDATA[ x ]]> y ]]>", "]]>"},
      {"quotes", "\"двойные\" и 'одинарные'", "<a href=\"/x?a=1&b='2'\">ссылка</a>", "'\"",
       "quotes", "\"двойные\" и 'одинарные'", "<a href=\"/x?a=1&b='2'\">ссылка</a>", "'\""},
      {"controls", "Упр\x01авл\x0B" "ение\x1F", "a\0b\x08" "c\xEF\xBF\xBE" "d\te\n"s, "x\x0Cy",
       "controls", "Управление", "abcd\te\n", "xy"},
  };
  int day = 1;
  for (const Case& c : cases) {
    ASSERT_TRUE(database_->Exec("INSERT INTO article (url, publish_time, title, text, preview_text, is_active) "
                                "VALUES (" + apptest::SqlBytes(c.url) + ", '2025-01-0" + std::to_string(day++) + " 00:00:00', " +
                                apptest::SqlBytes(c.title) + ", " + apptest::SqlBytes(c.text) + ", " + apptest::SqlBytes(c.preview) + ", 1)"));
  }
  StartWithSite();
  apptest::Document doc = Feed("/feed.xml");
  ASSERT_TRUE(doc);
  std::map<std::string, const xmlNode*> entries;
  for (const xmlNode* entry : Children(xmlDocGetRootElement(doc.get()), "entry")) entries[Link(entry, "alternate")] = entry;

  apptest::Document sitemap = Sitemap();
  ASSERT_TRUE(sitemap);
  std::vector<std::string> locs;
  for (const xmlNode* loc : Elements(xmlDocGetRootElement(sitemap.get()), "loc")) locs.push_back(apptest::Text(loc));

  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown_url);
    const std::string address = std::string(kSite) + "/article/" + c.shown_url;
    ASSERT_TRUE(entries.contains(address));
    const xmlNode* entry = entries[address];
    EXPECT_EQ(ChildText(entry, "title"), c.shown_title);
    EXPECT_EQ(ChildText(entry, "content"), c.shown_text);
    EXPECT_EQ(ChildText(entry, "summary"), c.shown_preview);
    EXPECT_NE(std::find(locs.begin(), locs.end(), address), locs.end());
  }
}

TEST_F(FeedsTest, SitemapListsThePublishedPagesWithTheirTimes) {
  StartWithSite();
  apptest::Document doc = Sitemap();
  ASSERT_TRUE(doc);
  const xmlNode* urlset = xmlDocGetRootElement(doc.get());
  EXPECT_EQ(apptest::Name(urlset), "urlset");
  EXPECT_EQ(apptest::Namespace(urlset), "http://www.sitemaps.org/schemas/sitemap/0.9");
  std::vector<std::pair<std::string, std::string>> listed;
  for (const xmlNode* url : Children(urlset, "url")) listed.emplace_back(ChildText(url, "loc"), ChildText(url, "lastmod"));
  const std::string site = kSite;
  EXPECT_EQ(listed, (std::vector<std::pair<std::string, std::string>>{
                        {site + "/", "2021-06-15T00:00:00Z"},
                        {site + "/article/a3", "2021-06-15T00:00:00Z"},
                        {site + "/article/a2", "2021-03-05T14:07:09Z"},
                        {site + "/article/a1", "2020-12-31T23:59:59Z"},
                        {site + "/tag/php", "2021-06-15T00:00:00Z"},
                        {site + "/tag/go", "2021-03-05T14:07:09Z"},
                    }));
}

TEST_F(FeedsTest, RobotsNameTheSitemapAndFaviconIsAnIcon) {
  StartWithSite();
  testnet::Response robots = Page("/robots.txt");
  EXPECT_EQ(robots.status, 200);
  EXPECT_EQ(robots.Header("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(robots.body, "User-agent: *\nDisallow: /admin\n\nSitemap: http://blog.test:8080/sitemap.xml\n");

  testnet::Response icon = Page("/favicon.ico");
  EXPECT_EQ(icon.status, 200);
  EXPECT_EQ(icon.Header("Content-Type"), "image/x-icon");
  // An ICO header: reserved 0, type 1, and at least one image.
  ASSERT_GE(icon.body.size(), 6u);
  EXPECT_EQ(icon.body.substr(0, 4), std::string("\0\0\1\0", 4));
  EXPECT_GE(static_cast<unsigned char>(icon.body[4]), 1);
}

TEST_F(FeedsTest, WithoutSiteURLAddressesAreTheSitesOwn) {
  StartApp();
  apptest::Document feed = Feed("/feed.xml");
  ASSERT_TRUE(feed);
  EXPECT_EQ(Link(xmlDocGetRootElement(feed.get()), "self"), "https://kvarcel.ru/feed.xml");
  EXPECT_EQ(EntryLinks(xmlDocGetRootElement(feed.get())).at(0), "https://kvarcel.ru/article/a3");
  apptest::Document sitemap = Sitemap();
  ASSERT_TRUE(sitemap);
  EXPECT_EQ(apptest::Text(Elements(xmlDocGetRootElement(sitemap.get()), "loc").at(0)), "https://kvarcel.ru/");
  EXPECT_TRUE(Has(Page("/robots.txt"), "Sitemap: https://kvarcel.ru/sitemap.xml\n"));
}

TEST_F(FeedsTest, DocumentsComeFromTheCacheUntilAnAdminChange) {
  StartWithSite();
  const char* paths[] = {"/feed.xml", "/tag/php/feed.xml", "/sitemap.xml"};
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    EXPECT_EQ(PublicStatements(path), 1) << "a miss costs one statement";
    EXPECT_EQ(PublicStatements(path), 0) << "a hit costs none";
  }

  const apptest::FormFields edit = {{"title", "Третья, правка"}, {"url", "a3"}, {"text", "<p>новый текст</p>"},
                                    {"image", "/img/3.svg"},     {"publish_time", "2021-07-01"},
                                    {"is_active", "on"},         {"tag", "1"}};
  ASSERT_EQ(AdminPost("/admin/article/edit/3", edit).status, 302);

  for (const char* path : paths) EXPECT_EQ(PublicStatements(path), 1) << path << ": the cache was not emptied";
  for (const char* path : {"/feed.xml", "/tag/php/feed.xml"}) {
    apptest::Document doc = Feed(path);
    ASSERT_TRUE(doc);
    const xmlNode* newest = Children(xmlDocGetRootElement(doc.get()), "entry").at(0);
    EXPECT_EQ(ChildText(newest, "title"), "Третья, правка") << path;
    EXPECT_EQ(ChildText(newest, "content"), "<p>новый текст</p>") << path;
    EXPECT_EQ(ChildText(newest, "published"), "2021-07-01T00:00:00Z") << path;
  }
  apptest::Document sitemap = Sitemap();
  ASSERT_TRUE(sitemap);
  EXPECT_EQ(ChildText(Children(xmlDocGetRootElement(sitemap.get()), "url").at(0), "lastmod"), "2021-07-01T00:00:00Z");
}

}  // namespace

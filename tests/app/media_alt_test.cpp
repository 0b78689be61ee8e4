// Pictures' alt texts over HTTP: set and changed on the media page (a text
// too long refused with its message), offered to the picker, shown as the
// article picture's alt once the change empties the page cache; and the
// sidebar's small pictures offered in their variants. Without the alt
// texts' table everything is as before.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "internal/services/media/stored_name.h"
#include "internal/services/media/variants.h"
#include "tests/app/admin_blog.h"
#include "tests/support/pictures/pictures.h"

namespace {

namespace fs = std::filesystem;
using apptest::Has;

constexpr std::string_view kBoundary = "----blogAltBoundary";

std::string RepoFile(const std::string& path) {
  std::ifstream in(fs::path(testnet::RequireEnv("TEST_REPO_ROOT")) / path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class MediaAltTest : public apptest::AdminBlogTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(apptest::AdminBlogTest::SetUp());
    own_web_ = true;
  }

  // Loads the alt texts' table (or not), starts the blog, uploads a picture
  // and makes two articles: "ours" shows the upload, "theirs" a picture of
  // the old folder and lists "ours" in its sidebar.
  void Start(bool with_table) {
    if (with_table) {
      ASSERT_TRUE(database_->Exec(RepoFile("sql/media_alt.sql")).has_value());
    }
    StartApp();
    const std::string jpeg = testpictures::Read("wide-progressive.jpg");  // 300 x 17
    name_ = *media::StoredName(jpeg, picture::Format::Jpeg);
    address_ = "/media/" + name_;
    std::string body = "--" + std::string(kBoundary) +
                       "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"p.jpg\"\r\n"
                       "Content-Type: image/jpeg\r\n\r\n" + jpeg + "\r\n--" + std::string(kBoundary) + "--\r\n";
    ASSERT_EQ(testnet::Request(port_, "POST", "/admin/media",
                               {Authorization(), "Content-Type: multipart/form-data; boundary=" + std::string(kBoundary)},
                               body)
                  .status,
              302);
    ASSERT_TRUE(database_->Exec(
        "INSERT INTO article (id, url, publish_time, title, image, text, preview_text, meta_keywords, meta_desc, "
        "is_active) VALUES (1, 'ours', '2024-05-02 10:00:00', 'Своя', '" + address_ + "', '<p>a</p>', NULL, NULL, "
        "NULL, 1), (2, 'theirs', '2024-05-01 10:00:00', 'Чужая', '/img/articles/go-context.svg', '<p>b</p>', NULL, "
        "NULL, NULL, 1)"));
  }

  testnet::Response PostAlt(const std::string& name, const std::string& alt) const {
    return AdminPost("/admin/media/alt/" + name, {{"alt", alt}});
  }

  // The <img> of the article picture on /article/ours, up to its end.
  std::string ArticleImage() const {
    testnet::Response page = Page("/article/ours");
    EXPECT_EQ(page.status, 200);
    const std::size_t at = page.body.find("<img class=\"post__image\"");
    if (at == std::string::npos) return "";
    return page.body.substr(at, page.body.find('>', at) + 1 - at);
  }

  std::string Stored(const std::string& query) const {
    auto value = database_->Scalar(query);
    EXPECT_TRUE(value.has_value());
    return value && *value ? **value : "NULL";
  }

  // The pictures' list of the picker's JSON.
  boost::json::array PickerList() const {
    testnet::Response json = AdminGet("/admin/media", {"Accept: application/json"});
    EXPECT_EQ(json.status, 200);
    return boost::json::parse(json.body).at("pictures").as_array();
  }

  std::string name_, address_;
};

TEST_F(MediaAltTest, TheAuthorSetsChangesAndClearsAnAltTextThePagesShow) {
  ASSERT_NO_FATAL_FAILURE(Start(true));
  const std::string size = " width=\"300\" height=\"17\">";
  const std::string empty_alt = "\" alt=\"\" fetchpriority=\"high\" decoding=\"async\"" + size;
  EXPECT_TRUE(ArticleImage().ends_with(empty_alt)) << ArticleImage();  // and now cached

  testnet::Response list = AdminGet("/admin/media");
  ASSERT_EQ(list.status, 200);
  EXPECT_TRUE(Has(list, "<form class=\"media-item__alt\" method=\"post\" action=\"/admin/media/alt/" + name_ + "\">"));
  EXPECT_TRUE(Has(list, "name=\"alt\" type=\"text\" value=\"\" maxlength=\"300\">"));
  EXPECT_FALSE(PickerList().at(0).as_object().contains("alt"));

  // Stored as typed but for the ends and the line break; escaped on the page.
  testnet::Response saved = PostAlt(name_, "  Закат над \"морем\"\r\n& <b>  ");
  ASSERT_EQ(saved.status, 302) << saved.body.substr(0, 500);
  EXPECT_EQ(saved.Header("Location"), "/admin/media?described=" + name_ + "#media-" + name_);
  EXPECT_EQ(Stored("SELECT alt FROM media_alt WHERE name = '" + name_ + "'"), "Закат над \"морем\"  & <b>");
  EXPECT_TRUE(ArticleImage().ends_with("\" alt=\"Закат над &#34;морем&#34;  &amp; &lt;b&gt;\" fetchpriority=\"high\" "
                                       "decoding=\"async\"" + size))
      << ArticleImage();
  testnet::Response after = AdminGet("/admin/media?described=" + name_);
  EXPECT_TRUE(Has(after, "Описание картинки <code>" + address_ + "</code> сохранено"));
  EXPECT_TRUE(Has(after, "value=\"Закат над &#34;морем&#34;  &amp; &lt;b&gt;\""));
  EXPECT_EQ(PickerList().at(0).at("alt").as_string(), "Закат над \"морем\"  & <b>");

  // 300 characters fit; 301 are refused with the message, nothing changes.
  const std::string limit = [] { std::string s; for (int i = 0; i < 300; ++i) s += "ж"; return s; }();
  ASSERT_EQ(PostAlt(name_, limit).status, 302);
  EXPECT_EQ(Stored("SELECT CHAR_LENGTH(alt) FROM media_alt"), "300");
  testnet::Response refused = PostAlt(name_, limit + "ы");
  EXPECT_EQ(refused.status, 400);
  EXPECT_TRUE(Has(refused, "Описание длиннее 300 символов (сейчас 301): сократите его."));
  EXPECT_TRUE(Has(refused, "value=\"" + limit + "ы\" maxlength=\"300\" aria-invalid=\"true\""))
      << "what was typed is kept for fixing";
  EXPECT_EQ(Stored("SELECT CHAR_LENGTH(alt) FROM media_alt"), "300");

  // Cleared: the row goes and the page's alt is empty again.
  ASSERT_EQ(PostAlt(name_, "   ").status, 302);
  EXPECT_EQ(Stored("SELECT COUNT(*) FROM media_alt"), "0");
  EXPECT_TRUE(ArticleImage().ends_with(empty_alt)) << ArticleImage();

  // Only stored pictures have alt texts.
  EXPECT_EQ(PostAlt(std::string(32, 'a') + ".png", "x").status, 404);
  EXPECT_EQ(PostAlt("passwd", "x").status, 404);
  EXPECT_EQ(Stored("SELECT COUNT(*) FROM media_alt"), "0");

  // A picture deleted takes its alt text along.
  ASSERT_EQ(PostAlt(name_, "Полоса").status, 302);
  ASSERT_EQ(AdminPost("/admin/media/delete/" + name_, {}).status, 302);
  EXPECT_EQ(Stored("SELECT COUNT(*) FROM media_alt"), "0");
}

// The alt text of a picture without variants, shown as a plain <img>.
TEST_F(MediaAltTest, APictureWithoutVariantsShowsItsAltTextToo) {
  ASSERT_NO_FATAL_FAILURE(Start(true));
  for (const auto& entry : fs::directory_iterator(app_->Root() / "web" / "media")) {
    if (media::IsVariantName(entry.path().filename().string())) fs::remove(entry.path());
  }
  ASSERT_EQ(PostAlt(name_, "Полоса").status, 302);
  EXPECT_EQ(ArticleImage(), "<img class=\"post__image\" src=\"" + address_ +
                                "\" alt=\"Полоса\" fetchpriority=\"high\" width=\"300\" height=\"17\">");
}

TEST_F(MediaAltTest, WithoutTheTableThePagesAreAsBefore) {
  ASSERT_NO_FATAL_FAILURE(Start(false));
  testnet::Response list = AdminGet("/admin/media");
  ASSERT_EQ(list.status, 200);
  EXPECT_FALSE(Has(list, "media-item__alt"));
  EXPECT_FALSE(Has(list, "alt/"));
  EXPECT_TRUE(Has(list, "<button class=\"button button--small\" type=\"button\" data-copy=\"" + address_ + "\">"));
  EXPECT_FALSE(PickerList().at(0).as_object().contains("alt"));
  EXPECT_EQ(PostAlt(name_, "x").status, 404);
  EXPECT_TRUE(ArticleImage().ends_with("\" alt=\"\" fetchpriority=\"high\" decoding=\"async\" width=\"300\" "
                                       "height=\"17\">"))
      << ArticleImage();
  EXPECT_TRUE(Has(Page("/article/theirs"), "<img class=\"post__image\" src=\"/img/articles/go-context.svg\" alt=\"\" "
                                           "fetchpriority=\"high\" width=\"800\" height=\"400\">"));
}

// The sidebar's small pictures: ours as a <picture> sized for the 72px
// column, lazy; others as they were.
TEST_F(MediaAltTest, TheSidebarOffersTheVariantsOfSmallPictures) {
  ASSERT_NO_FATAL_FAILURE(Start(false));
  const std::string hash = name_.substr(0, media::kHashDigits);
  testnet::Response page = Page("/article/theirs");
  ASSERT_EQ(page.status, 200);
  EXPECT_TRUE(Has(page, "<a class=\"mini__image\" href=\"/article/ours\" tabindex=\"-1\" aria-hidden=\"true\">\n"
                        "<picture><source type=\"image/avif\" srcset=\"/media/" + hash + "-300.avif 300w\" "
                        "sizes=\"72px\"><source type=\"image/webp\" srcset=\"/media/" + hash + "-300.webp 300w\" "
                        "sizes=\"72px\"><img src=\"" + address_ + "\" srcset=\"/media/" + hash + "-300.jpg 300w\" "
                        "sizes=\"72px\" alt=\"\" loading=\"lazy\" decoding=\"async\" width=\"300\" height=\"17\">"
                        "</picture>\n</a>"))
      << page.body;
  EXPECT_TRUE(Has(page, "<a class=\"mini__image\" href=\"/article/theirs\" tabindex=\"-1\" aria-hidden=\"true\">\n"
                        "<img src=\"/img/articles/go-context.svg\" alt=\"\" loading=\"lazy\" width=\"800\" "
                        "height=\"450\">\n</a>"));
}

}  // namespace

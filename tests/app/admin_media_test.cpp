// The administration's pictures over HTTP: uploads of every accepted format
// served back by the static files, refusals with their messages and nothing
// stored, one file per content, deletion after a confirmation, the password
// and the cross-site guard, the picker's JSON, and the uploaded pictures'
// own sizes on the public pages.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <filesystem>
#include <set>

#include "internal/services/media/stored_name.h"
#include "tests/app/admin_blog.h"
#include "tests/support/pictures/pictures.h"

namespace {

namespace fs = std::filesystem;
using apptest::Has;

constexpr std::string_view kBoundary = "----blogTestBoundary7MA4YWxkTrZu0gW";

struct Upload {
  std::string filename;
  std::string content;
  std::string content_type = "application/octet-stream";
};

std::string MultipartBody(const std::vector<Upload>& uploads) {
  std::string body;
  for (const Upload& upload : uploads) {
    body += "--" + std::string(kBoundary) + "\r\n";
    body += "Content-Disposition: form-data; name=\"file\"; filename=\"" + upload.filename + "\"\r\n";
    body += "Content-Type: " + upload.content_type + "\r\n\r\n";
    body += upload.content + "\r\n";
  }
  return body + "--" + std::string(kBoundary) + "--\r\n";
}

std::string NameOf(const std::string& bytes, picture::Format format) { return *media::StoredName(bytes, format); }

class AdminMediaTest : public apptest::AdminBlogTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(apptest::AdminBlogTest::SetUp());
    own_web_ = true;  // uploads land in the root's own web/media, served from there
    StartApp();
  }

  fs::path MediaFolder() const { return app_->Root() / "web" / "media"; }

  // Every name in the media folder, temporary files included.
  std::set<std::string> Stored() const {
    std::set<std::string> names;
    std::error_code missing;
    for (const auto& entry : fs::directory_iterator(MediaFolder(), missing)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  testnet::Response PostFiles(const std::vector<Upload>& uploads, std::vector<std::string> headers = {},
                              bool authorized = true) const {
    if (authorized) headers.push_back(Authorization());
    headers.push_back("Content-Type: multipart/form-data; boundary=" + std::string(kBoundary));
    return testnet::Request(port_, "POST", "/admin/media", headers, MultipartBody(uploads));
  }
};

TEST_F(AdminMediaTest, EachFormatIsStoredAndServedBackByteForByte) {
  struct Case {
    const char* fixture;
    picture::Format format;
    const char* content_type;
  } cases[] = {
      {"wide.png", picture::Format::Png, "image/png"},
      {"wide.jpg", picture::Format::Jpeg, "image/jpeg"},
      {"wide.gif", picture::Format::Gif, "image/gif"},
      {"wide-lossy.webp", picture::Format::Webp, "image/webp"},
      {"wide.avif", picture::Format::Avif, "image/avif"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    const std::string bytes = testpictures::Read(c.fixture);
    const std::string name = NameOf(bytes, c.format);
    // The sent name and type say nothing: the bytes decide.
    testnet::Response posted = PostFiles({{"picture.bin", bytes, "text/plain"}});
    ASSERT_EQ(posted.status, 302) << posted.body.substr(0, 500);
    EXPECT_EQ(posted.Header("Location"), "/admin/media?added=" + name);
    EXPECT_TRUE(Stored().contains(name));

    testnet::Response served = Page("/media/" + name);
    ASSERT_EQ(served.status, 200);
    EXPECT_TRUE(served.body == bytes) << "served bytes differ from the upload";
    EXPECT_EQ(served.Header("Content-Type"), c.content_type);
    EXPECT_EQ(served.Header("Cache-Control"), "public, max-age=300");

    testnet::Response list = AdminGet(posted.Header("Location"));
    ASSERT_EQ(list.status, 200);
    EXPECT_TRUE(Has(list, "<li class=\"media-item media-item--added\" id=\"media-" + name + "\">"));
    EXPECT_TRUE(Has(list, "<img src=\"/media/" + name + "\" alt=\"\" loading=\"lazy\" width=\"300\" height=\"17\">"));
    EXPECT_TRUE(Has(list, "data-copy=\"/media/" + name + "\""));
  }
  EXPECT_EQ(Stored().size(), std::size(cases));

  // Newest first, each with its size, in the list and in the picker's JSON.
  testnet::Response list = AdminGet("/admin/media");
  ASSERT_EQ(list.status, 200);
  EXPECT_TRUE(Has(list, "class=\"is-current\" aria-current=\"page\">Картинки</a>"));
  EXPECT_TRUE(Has(list, "enctype=\"multipart/form-data\""));
  EXPECT_TRUE(Has(list, "всего не больше 4 МБ за одну загрузку"));
  EXPECT_FALSE(Has(list, "media-item--added")) << "marks come only from the upload";
  testnet::Response json = AdminGet("/admin/media", {"Accept: application/json"});
  ASSERT_EQ(json.status, 200);
  EXPECT_EQ(json.Header("Content-Type"), "application/json");
  const boost::json::object answer = boost::json::parse(json.body).as_object();
  EXPECT_EQ(answer.at("limit").to_number<int64_t>(), 4 * 1024 * 1024);
  const boost::json::array& pictures = answer.at("pictures").as_array();
  ASSERT_EQ(pictures.size(), std::size(cases));
  for (const boost::json::value& item : pictures) {
    const boost::json::object& picture = item.as_object();
    EXPECT_EQ(picture.at("url").as_string(), "/media/" + std::string(picture.at("name").as_string()));
    EXPECT_EQ(picture.at("width").to_number<int64_t>(), 300);
    EXPECT_EQ(picture.at("height").to_number<int64_t>(), 17);
    EXPECT_TRUE(list.body.find(std::string(picture.at("name").as_string())) != std::string::npos);
  }
}

TEST_F(AdminMediaTest, RefusedFilesGetAMessageAndStoreNothing) {
  const std::string png = testpictures::Read("wide.png");
  struct Case {
    const char* name;
    Upload upload;
    std::string message;  // as the page shows it, escaped
  } cases[] = {
      {"SVG", {"logo.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"><script>alert(1)</script></svg>", "image/svg+xml"},
       "«logo.svg»: SVG не принимается — в нём может быть скрипт."},
      {"HTML named .png", {"page.png", "<!DOCTYPE html><html><script>alert(1)</script></html>", "image/png"},
       "«page.png»: это не картинка. Принимаются PNG, JPEG, GIF, WebP и AVIF."},
      {"empty part", {"empty.png", "", "image/png"}, "«empty.png»: файл пустой."},
      {"truncated PNG header", {"cut.png", png.substr(0, 24), "image/png"},
       "«cut.png»: файл начинается как PNG, но его заголовок повреждён или обрезан."},
      {"a name that climbs out", {"../../x.png", "<p>not a picture</p>", "image/png"},
       "«../../x.png»: это не картинка. Принимаются PNG, JPEG, GIF, WebP и AVIF."},
      {"markup in the name", {"<img src=x onerror=alert(1)>.png", "text", "image/png"},
       "«&lt;img src=x onerror=alert(1)&gt;.png»: это не картинка. Принимаются PNG, JPEG, GIF, WebP и AVIF."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testnet::Response page = PostFiles({c.upload});
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(Has(page, "<li>" + c.message + "</li>")) << page.body.substr(0, 3000);
    EXPECT_EQ(Stored(), std::set<std::string>{}) << "nothing stored, no temporary file";
  }
  EXPECT_FALSE(fs::exists(app_->Root() / "x.png"));
  EXPECT_FALSE(fs::exists(app_->Root() / "web" / "x.png"));

  testnet::Response nothing = PostFiles({{"", "", "application/octet-stream"}});  // the input with no file chosen
  EXPECT_EQ(nothing.status, 200);
  EXPECT_TRUE(Has(nothing, "<li>Выберите один или несколько файлов.</li>"));
}

// The sent name never reaches the file system: a picture sent as
// "../../x.png" is stored under its content's name only.
TEST_F(AdminMediaTest, TheSentNameIsNeverAPath) {
  const std::string png = testpictures::Read("wide.png");
  testnet::Response posted = PostFiles({{"../../x.png", png, "image/png"}, {"/etc/y.png", png, "image/png"}});
  ASSERT_EQ(posted.status, 302) << posted.body.substr(0, 500);
  const std::string name = NameOf(png, picture::Format::Png);
  EXPECT_EQ(Stored(), std::set<std::string>{name});
  for (const fs::path& around : {app_->Root() / "x.png", app_->Root() / "web" / "x.png", app_->Root() / "cmd" / "x.png"}) {
    EXPECT_FALSE(fs::exists(around)) << around;
  }
}

TEST_F(AdminMediaTest, SeveralFilesInOnePostAndTheSamePictureStoredOnce) {
  const std::string png = testpictures::Read("wide.png");
  const std::string gif = testpictures::Read("wide.gif");
  const std::string webp = testpictures::Read("wide-lossless.webp");
  const std::string png_name = NameOf(png, picture::Format::Png);
  const std::string gif_name = NameOf(gif, picture::Format::Gif);
  const std::string webp_name = NameOf(webp, picture::Format::Webp);

  testnet::Response posted = PostFiles({{"a.png", png}, {"b.gif", gif}, {"again.png", png}, {"c.webp", webp}});
  ASSERT_EQ(posted.status, 302) << posted.body.substr(0, 500);
  EXPECT_EQ(posted.Header("Location"),
            "/admin/media?added=" + png_name + "," + gif_name + "," + png_name + "," + webp_name);
  EXPECT_EQ(Stored(), (std::set<std::string>{png_name, gif_name, webp_name}));
  testnet::Response list = AdminGet(posted.Header("Location"));
  EXPECT_EQ(apptest::Has(list, "media-item--added"), true);
  size_t marked = 0;
  for (size_t at = list.body.find("media-item--added"); at != std::string::npos;
       at = list.body.find("media-item--added", at + 1)) {
    ++marked;
  }
  EXPECT_EQ(marked, 3u);

  // Sent again later: found, not written again.
  const auto written = fs::last_write_time(MediaFolder() / png_name);
  testnet::Response again = PostFiles({{"copy.png", png}});
  ASSERT_EQ(again.status, 302);
  EXPECT_EQ(again.Header("Location"), "/admin/media?added=" + png_name);
  EXPECT_EQ(Stored().size(), 3u);
  EXPECT_EQ(fs::last_write_time(MediaFolder() / png_name), written);

  // A post with good and bad files: the good ones are stored and marked, the
  // bad ones named, on the list shown at once.
  const std::string jpeg = testpictures::Read("wide.jpg");
  testnet::Response mixed = PostFiles({{"photo.jpg", jpeg}, {"notes.txt", "just text"}});
  EXPECT_EQ(mixed.status, 200);
  EXPECT_TRUE(Has(mixed, "<li>«notes.txt»: это не картинка. Принимаются PNG, JPEG, GIF, WebP и AVIF.</li>"));
  EXPECT_TRUE(Has(mixed, "id=\"media-" + NameOf(jpeg, picture::Format::Jpeg) + "\""));
  EXPECT_TRUE(Has(mixed, "<li class=\"media-item media-item--added\" id=\"media-" + NameOf(jpeg, picture::Format::Jpeg)));
  EXPECT_EQ(Stored().size(), 4u);
}

// The server refuses a body over 4 MiB before any handler runs.
TEST_F(AdminMediaTest, ABodyOverTheLimitIsRefusedWhole) {
  std::string big = testpictures::Read("wide.png");
  big.resize(4 * 1024 * 1024 + 1, '\0');  // a PNG whose bytes go on past the limit
  testnet::Response refused = PostFiles({{"big.png", big, "image/png"}});
  EXPECT_EQ(refused.status, 413);
  EXPECT_EQ(Stored(), std::set<std::string>{});
}

TEST_F(AdminMediaTest, DeletingAsksFirstThenRemovesThePicture) {
  const std::string gif = testpictures::Read("wide.gif");
  const std::string name = NameOf(gif, picture::Format::Gif);
  ASSERT_EQ(PostFiles({{"a.gif", gif}}).status, 302);

  testnet::Response asked = AdminGet("/admin/media/delete/" + name);
  ASSERT_EQ(asked.status, 200);
  EXPECT_TRUE(Has(asked, "<form class=\"form form--narrow panel\" method=\"post\">"));
  EXPECT_TRUE(Has(asked, "src=\"/media/" + name + "\" alt=\"\" width=\"300\" height=\"17\">"));
  EXPECT_TRUE(Stored().contains(name)) << "showing the question deletes nothing";

  const std::vector<std::string> bad_names = {"../" + name, name.substr(0, 10), "BA7816BF8F01CFEA414140DE5DAE2223.gif",
                                              "ba7816bf8f01cfea414140de5dae2223.gif",
                                              "ba7816bf8f01cfea414140de5dae2223.svg"};
  for (const std::string& bad : bad_names) {
    EXPECT_EQ(AdminGet("/admin/media/delete/" + bad).status, 404) << bad;
    EXPECT_EQ(AdminPost("/admin/media/delete/" + bad, {}).status, 404) << bad;
  }

  testnet::Response deleted = AdminPost("/admin/media/delete/" + name, {});
  ASSERT_EQ(deleted.status, 302);
  EXPECT_EQ(deleted.Header("Location"), "/admin/media?deleted=" + name);
  EXPECT_EQ(Stored(), std::set<std::string>{});
  EXPECT_EQ(Page("/media/" + name).status, 404);
  testnet::Response list = AdminGet(deleted.Header("Location"));
  EXPECT_TRUE(Has(list, "Картинка <code>/media/" + name + "</code> удалена"));
  EXPECT_TRUE(Has(list, "Картинок пока нет"));
  EXPECT_EQ(AdminPost("/admin/media/delete/" + name, {}).status, 404) << "deleted once";
}

TEST_F(AdminMediaTest, NothingWithoutThePasswordOrFromAnotherSite) {
  const std::string png = testpictures::Read("wide.png");
  const std::string name = NameOf(png, picture::Format::Png);
  EXPECT_EQ(Page("/admin/media").status, 401);
  EXPECT_EQ(Page("/admin/media/delete/" + name).status, 401);
  EXPECT_EQ(PostFiles({{"a.png", png}}, {}, false).status, 401);
  EXPECT_EQ(Stored(), std::set<std::string>{});

  EXPECT_EQ(PostFiles({{"a.png", png}}, {"Origin: https://evil.example"}).status, 403);
  EXPECT_EQ(PostFiles({{"a.png", png}}, {"Sec-Fetch-Site: cross-site"}).status, 403);
  EXPECT_EQ(Stored(), std::set<std::string>{});

  ASSERT_EQ(PostFiles({{"a.png", png}}, {"Origin: http://127.0.0.1"}).status, 302) << "the blog's own page may post";
  EXPECT_EQ(testnet::Request(port_, "POST", "/admin/media/delete/" + name, {}).status, 401);
  EXPECT_EQ(AdminPost("/admin/media/delete/" + name, {}, {"Origin: https://evil.example"}).status, 403);
  EXPECT_EQ(Stored(), std::set<std::string>{name});
}

// An article whose picture is an upload carries the picture's own size on
// every public page, once the upload empties the page cache; other pictures
// keep the templates' usual size.
TEST_F(AdminMediaTest, PublicPagesCarryTheUploadedPicturesSize) {
  const std::string jpeg = testpictures::Read("wide-progressive.jpg");
  const std::string address = "/media/" + NameOf(jpeg, picture::Format::Jpeg);
  ASSERT_TRUE(database_->Exec(
      "INSERT INTO article (id, url, publish_time, title, image, text, preview_text, meta_keywords, meta_desc, "
      "is_active) VALUES (1, 'ours', '2024-05-01 10:00:00', 'Своя', '" + address + "', '<p>a</p>', NULL, NULL, NULL, 1),"
      " (2, 'theirs', '2024-04-01 10:00:00', 'Чужая', '/img/articles/go-context.svg', '<p>b</p>', NULL, NULL, NULL, 1);"
      "INSERT INTO tag (id, url, tag) VALUES (1, 'go', 'Go');"
      "INSERT INTO article_tag (article_id, tag_id) VALUES (1, 1), (2, 1);"));
  const std::string usual_card = "<img src=\"" + address + "\" alt=\"\" fetchpriority=\"high\" width=\"800\" height=\"450\">";
  ASSERT_TRUE(Has(Page("/"), usual_card)) << "before the upload the picture is not one of ours";

  ASSERT_EQ(PostFiles({{"photo.jpg", jpeg}}).status, 302);
  const std::string own_card = "<img src=\"" + address + "\" alt=\"\" fetchpriority=\"high\" width=\"300\" height=\"17\">";
  const std::string other_card =
      "<img src=\"/img/articles/go-context.svg\" alt=\"\" loading=\"lazy\" width=\"800\" height=\"450\">";
  for (const std::string path : {"/", "/tag/go"}) {
    testnet::Response page = Page(path);
    EXPECT_TRUE(Has(page, own_card)) << path;
    EXPECT_TRUE(Has(page, other_card)) << path;
  }
  testnet::Response article = Page("/article/ours");
  EXPECT_TRUE(Has(article, "<img class=\"post__image\" src=\"" + address +
                               "\" alt=\"\" fetchpriority=\"high\" width=\"300\" height=\"17\">"));
  testnet::Response theirs = Page("/article/theirs");
  // The other article's sidebar lists this one (a sidebar leaves out the article being read).
  EXPECT_TRUE(Has(theirs, "<img src=\"" + address + "\" alt=\"\" loading=\"lazy\" width=\"300\" height=\"17\">"));
  EXPECT_TRUE(Has(theirs, "<img class=\"post__image\" src=\"/img/articles/go-context.svg\" alt=\"\" "
                          "fetchpriority=\"high\" width=\"800\" height=\"400\">"));
}

// A MEDIA_DIR the static files do not serve turns the pictures off, and the
// start-up says why.
class AdminMediaOffTest : public apptest::AdminBlogTest {};

TEST_F(AdminMediaOffTest, AFolderOutsideTheStaticFilesIsRefused) {
  extra_config_.push_back("MEDIA_DIR=/tmp");
  StartApp();
  EXPECT_EQ(AdminGet("/admin/media").status, 404);
  EXPECT_EQ(AdminGet("/admin").status, 200) << "the rest of the administration works";
  EXPECT_TRUE(app_->Stderr().find("MEDIA_DIR /tmp is not a folder inside ../../web") != std::string::npos)
      << app_->Stderr();
}

}  // namespace

// The administration's pictures over HTTP: uploads of every accepted format
// served back by the static files, refusals with their messages and nothing
// stored, one file per content, deletion after a confirmation, the password
// and the cross-site guard, the picker's JSON, and how the public pages show
// the uploaded pictures: their own sizes, and their variants.
#include <gtest/gtest.h>

#include <sys/mount.h>

#include <boost/json.hpp>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "internal/services/media/stored_name.h"
#include "internal/services/media/variants.h"
#include "lib/imaging/imaging.h"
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

  // Every name in the media folder but the variants', temporary files included.
  std::set<std::string> Stored() const {
    std::set<std::string> names;
    std::error_code missing;
    for (const auto& entry : fs::directory_iterator(MediaFolder(), missing)) {
      const std::string name = entry.path().filename().string();
      if (!media::IsVariantName(name)) names.insert(name);
    }
    return names;
  }

  // The variants' names in the media folder.
  std::set<std::string> Variants() const {
    std::set<std::string> names;
    std::error_code missing;
    for (const auto& entry : fs::directory_iterator(MediaFolder(), missing)) {
      const std::string name = entry.path().filename().string();
      if (media::IsVariantName(name)) names.insert(name);
    }
    return names;
  }

  // A camera JPEG made now by make_photo.py: EXIF orientation 6 and a GPS
  // position; `width` and `height` are its stored pixels, before turning.
  std::string CameraPhoto(int width, int height) const {
    const fs::path out = app_->Root() / ("photo-" + std::to_string(width) + ".jpg");
    const std::string command = "/usr/bin/python3 " + testnet::RequireEnv("TEST_REPO_ROOT") +
                                "/tests/support/pictures/make_photo.py " + out.string() + " " +
                                std::to_string(width) + " " + std::to_string(height) + " 3900000 >/dev/null";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("make_photo.py failed: " + command);
    std::ifstream in(out, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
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
    EXPECT_EQ(served.Header("X-Content-Type-Options"), "nosniff");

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

// A body the upload form cannot have sent, or a file name no file system
// gives: the list again with 400 and the form's message, nothing stored and
// nothing reported, since the fault is the client's.
TEST_F(AdminMediaTest, MalformedPostsAreRefusedAsTheClientsFault) {
  const std::string png = testpictures::Read("wide.png");
  const std::string boundary(kBoundary);
  const std::string type = "multipart/form-data; boundary=" + boundary;
  auto body = [&](const std::string& headers) {
    return "--" + boundary + "\r\n" + headers + "\r\n\r\n" + png + "\r\n--" + boundary + "--\r\n";
  };
  auto named = [&](const std::string& filename) {
    return body("Content-Disposition: form-data; name=\"file\"; filename=\"" + filename + "\"\r\nContent-Type: image/png");
  };
  const std::string broken = "Форма пришла повреждённой, и файлы не загружены. Выберите их и отправьте форму ещё раз.";
  const std::string bad_name =
      "Имя файла содержит недопустимые символы (нулевой байт или перевод строки), и файлы не загружены. "
      "Переименуйте файл и загрузите его ещё раз.";
  struct Case {
    const char* name;
    std::string content_type;
    std::string body;
    const std::string& message;
  } cases[] = {
      {"no boundary", "multipart/form-data", named("a.png"), broken},
      {"a boundary of forbidden characters", "multipart/form-data; boundary=\"a{b}\"", named("a.png"), broken},
      {"a boundary the body lacks", "multipart/form-data; boundary=elsewhere", named("a.png"), broken},
      {"no closing boundary", type, named("a.png").substr(0, 200), broken},
      {"a part without a disposition", type, body("Content-Type: image/png"), broken},
      {"a header line over 4 KiB", type,
       body("Content-Disposition: form-data; name=\"file\"; filename=\"a.png\"; note=\"" + std::string(5000, 'x') + "\""),
       broken},
      {"a 10,000-character name", type, named(std::string(10000, 'a') + ".png"), broken},
      {"a NUL in the name", type, named(std::string("a\0b.png", 7)), broken},
      {"CR LF in the name", type, named("a\r\nb.png"), broken},
      {"a NUL escaped in filename*", type,
       body("Content-Disposition: form-data; name=\"file\"; filename*=UTF-8''a%00b.png"), bad_name},
      {"CR LF escaped in filename*", type,
       body("Content-Disposition: form-data; name=\"file\"; filename*=UTF-8''a%0D%0Ab.png"), bad_name},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testnet::Response page = testnet::Request(port_, "POST", "/admin/media",
                                              {Authorization(), "Content-Type: " + c.content_type}, c.body);
    EXPECT_EQ(page.status, 400);
    EXPECT_TRUE(Has(page, "<li>" + c.message + "</li>")) << page.body.substr(0, 3000);
    EXPECT_TRUE(Has(page, "enctype=\"multipart/form-data\"")) << "the form is there to try again";
    EXPECT_EQ(Stored(), std::set<std::string>{});
  }
  EXPECT_FALSE(Mail().has_value()) << "a refusal reports nothing";
}

// A full disk: the form says so, the log names the folder (never a
// temporary file, so that such lines read alike), and nothing half-written
// stays behind.
TEST_F(AdminMediaTest, AFullDiskIsToldOnTheForm) {
  fs::create_directories(MediaFolder());
  if (::mount("tmpfs", MediaFolder().c_str(), "tmpfs", 0, "size=16k") != 0) {
    GTEST_SKIP() << "no tmpfs can be mounted here (it needs root)";
  }
  struct Unmount {
    fs::path at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{MediaFolder()};
  const std::string png = testpictures::Read("wide.png");
  std::string big = png;
  big.resize(64 * 1024, '\0');  // a PNG whose bytes go on past the disk's room

  testnet::Response page = PostFiles({{"small.png", png}, {"big.png", big}, {"after.png", testpictures::Read("dot.png")}});
  EXPECT_EQ(page.status, 507);
  EXPECT_TRUE(Has(page, "<li>На диске не хватает места: «big.png» и следующие файлы не загружены.</li>"))
      << page.body.substr(0, 3000);
  EXPECT_TRUE(Has(page, "id=\"media-" + NameOf(png, picture::Format::Png) + "\"")) << "what was stored is listed";
  EXPECT_EQ(Stored(), std::set<std::string>{NameOf(png, picture::Format::Png)}) << "no temporary file stays";
  const std::string told = app_->Stderr();
  EXPECT_TRUE(told.find("media: no space left on the disk of " + MediaFolder().string()) != std::string::npos)
      << told;
  EXPECT_TRUE(told.find(".upload-") == std::string::npos) << told;
  EXPECT_FALSE(Mail().has_value());
}

// Whether `bytes` carry EXIF (and with it a GPS position) or XMP, in any of
// the five formats: JPEG's "Exif" segment, WebP's "EXIF" chunk, AVIF's
// "Exif" item, PNG's "eXIf" chunk; XMP by its namespace.
bool CarriesMetadata(const std::string& bytes) {
  std::string lower = bytes;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find("exif") != std::string::npos || lower.find("ns.adobe.com/xap") != std::string::npos;
}

// A camera photo, 3000 x 2000 pixels stored sideways (orientation 6) with a
// GPS position: variants at each width in AVIF, WebP and JPEG, upright,
// with no metadata, and the upload itself kept byte for byte.
TEST_F(AdminMediaTest, AnUploadGetsUprightVariantsWithoutMetadata) {
  const std::string photo = CameraPhoto(3000, 2000);
  ASSERT_TRUE(CarriesMetadata(photo)) << "the fixture has its EXIF";
  const std::string name = NameOf(photo, picture::Format::Jpeg);
  const std::string hash = name.substr(0, 32);
  testnet::Response posted = PostFiles({{"camera.jpg", photo, "image/jpeg"}});
  ASSERT_EQ(posted.status, 302) << posted.body.substr(0, 2000);

  struct Expected {
    uint32_t width, height;
  } sizes[] = {{480, 720}, {960, 1440}, {1600, 2400}};
  std::set<std::string> expected;
  for (const Expected& size : sizes) {
    for (picture::Format format : {picture::Format::Avif, picture::Format::Webp, picture::Format::Jpeg}) {
      const std::string variant = hash + "-" + std::to_string(size.width) + "." + std::string(picture::Extension(format));
      SCOPED_TRACE(variant);
      expected.insert(variant);
      testnet::Response served = Page("/media/" + variant);
      ASSERT_EQ(served.status, 200);
      EXPECT_EQ(served.Header("Content-Type"), picture::MediaType(format));
      std::optional<picture::Picture> found = picture::Inspect(served.body);
      ASSERT_TRUE(found.has_value());
      EXPECT_EQ(found->format, format);
      EXPECT_EQ(found->size, (picture::Size{size.width, size.height})) << "turned upright, never enlarged";
      EXPECT_FALSE(CarriesMetadata(served.body)) << "no EXIF, no GPS, no XMP";
    }
  }
  EXPECT_EQ(Variants(), expected);
  EXPECT_EQ(Stored(), std::set<std::string>{name}) << "no temporary file stays";
  EXPECT_TRUE(Page("/media/" + name).body == photo) << "the upload is kept as sent";
  const std::size_t phone = Page("/media/" + hash + "-480.avif").body.size();
  EXPECT_LE(phone * 8, photo.size()) << "the phone's picture is at most an eighth of the upload";

  // The list shows each variant with its size, narrowest first.
  testnet::Response list = AdminGet("/admin/media");
  for (const char* variant : {"-480.avif\" target=\"_blank\" rel=\"noopener\">AVIF 480 × 720</a> · ",
                              "-960.webp\" target=\"_blank\" rel=\"noopener\">WebP 960 × 1440</a> · ",
                              "-1600.jpg\" target=\"_blank\" rel=\"noopener\">JPEG 1600 × 2400</a> · "}) {
    EXPECT_TRUE(Has(list, "<li><a href=\"/media/" + hash + variant)) << variant;
  }
  EXPECT_LT(list.body.find(hash + "-480.avif"), list.body.find(hash + "-960.avif"));
  EXPECT_LT(list.body.find(hash + "-960.jpg"), list.body.find(hash + "-1600.avif"));

  // Sent again: found, nothing encoded or written anew.
  const auto written = fs::last_write_time(MediaFolder() / (hash + "-1600.avif"));
  ASSERT_EQ(PostFiles({{"again.jpg", photo}}).status, 302);
  EXPECT_EQ(fs::last_write_time(MediaFolder() / (hash + "-1600.avif")), written);
}

// A picture narrower than the smallest width gets its own width alone; a
// transparent PNG keeps its alpha in every variant; a picture libvips
// cannot decode is refused with nothing stored.
TEST_F(AdminMediaTest, SmallPicturesTransparencyAndUndecodableOnes) {
  ASSERT_TRUE(imaging::Start().has_value());
  const std::string small = CameraPhoto(120, 200);  // 200 x 120 once upright
  const std::string small_hash = NameOf(small, picture::Format::Jpeg).substr(0, 32);
  const std::string alpha = testpictures::Read("wide-alpha.png");
  const std::string alpha_hash = NameOf(alpha, picture::Format::Png).substr(0, 32);
  ASSERT_EQ(PostFiles({{"small.jpg", small}, {"alpha.png", alpha}}).status, 302);
  EXPECT_EQ(Variants(), (std::set<std::string>{small_hash + "-200.avif", small_hash + "-200.webp",
                                               small_hash + "-200.jpg", alpha_hash + "-300.avif",
                                               alpha_hash + "-300.webp", alpha_hash + "-300.png"}));
  for (const char* extension : {"avif", "webp", "png"}) {
    SCOPED_TRACE(extension);
    testnet::Response served = Page("/media/" + alpha_hash + "-300." + extension);
    ASSERT_EQ(served.status, 200);
    auto decoded = imaging::DecodeUpright(served.body, 10000);
    ASSERT_TRUE(decoded.has_value()) << decoded.error().Message();
    EXPECT_TRUE(decoded->HasAlpha());
    EXPECT_EQ(decoded->Size(), (picture::Size{300, 17}));
  }
  for (const auto& variant : Variants()) fs::remove(MediaFolder() / variant);
  for (const auto& stored : Stored()) fs::remove(MediaFolder() / stored);

  // A JPEG whose header is whole but whose picture data is none.
  std::string broken = small.substr(0, small.find("\xFF\xDA"));
  broken += "\xFF\xD9";
  ASSERT_TRUE(picture::Inspect(broken).has_value()) << "the header alone passes the first check";
  testnet::Response refused = PostFiles({{"broken.jpg", broken}});
  EXPECT_EQ(refused.status, 200);
  EXPECT_TRUE(Has(refused, "<li>«broken.jpg»: картинку не удалось прочесть — она повреждена или обрезана.</li>"))
      << refused.body.substr(0, 3000);
  EXPECT_EQ(Stored(), std::set<std::string>{});
  EXPECT_EQ(Variants(), std::set<std::string>{});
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
    // A dot segment is refused before any route.
    const int status = bad.starts_with("../") ? 400 : 404;
    EXPECT_EQ(AdminGet("/admin/media/delete/" + bad).status, status) << bad;
    EXPECT_EQ(AdminPost("/admin/media/delete/" + bad, {}).status, status) << bad;
  }

  ASSERT_FALSE(Variants().empty());
  testnet::Response deleted = AdminPost("/admin/media/delete/" + name, {});
  ASSERT_EQ(deleted.status, 302);
  EXPECT_EQ(deleted.Header("Location"), "/admin/media?deleted=" + name);
  EXPECT_EQ(Stored(), std::set<std::string>{});
  EXPECT_EQ(Variants(), std::set<std::string>{}) << "its variants go with it";
  testnet::Response gone = Page("/media/" + name);
  EXPECT_EQ(gone.status, 404);
  EXPECT_EQ(gone.Header("X-Content-Type-Options"), "nosniff") << "on every answer below /media/";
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
  // Without its variants an uploaded picture is shown as it always was.
  for (const std::string& variant : Variants()) fs::remove(MediaFolder() / variant);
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
  // The other article's sidebar lists this one.
  EXPECT_TRUE(Has(theirs, "<img src=\"" + address + "\" alt=\"\" loading=\"lazy\" width=\"300\" height=\"17\">"));
  EXPECT_TRUE(Has(theirs, "<img class=\"post__image\" src=\"/img/articles/go-context.svg\" alt=\"\" "
                          "fetchpriority=\"high\" width=\"800\" height=\"400\">"));
}

// An uploaded picture with variants is offered in them: as the article's
// picture, on the cards and inside the text, each a <picture> of AVIF and
// WebP sources and an <img> of its own format; share cards and feeds take
// its 1600 variant. Pictures of other hosts and old paths stay as written.
TEST_F(AdminMediaTest, PagesOfferTheVariantsOfUploadedPictures) {
  const std::string photo = CameraPhoto(1000, 1700);  // 1700 x 1000 once upright
  const std::string name = NameOf(photo, picture::Format::Jpeg);
  const std::string hash = name.substr(0, 32);
  const std::string address = "/media/" + name;
  const std::string text = "<p>Снимок:</p><p><img src=\"" + address + "\" alt=\"вид\"></p>"
                           "<p><img src=\"https://example.org/x.jpg\" alt=\"\"></p>"
                           "<p><img src=\"/img/articles/go-context.svg\" alt=\"\"></p>";
  ASSERT_TRUE(database_->Exec(
      "INSERT INTO article (id, url, publish_time, title, image, text, preview_text, meta_keywords, meta_desc, "
      "is_active) VALUES (1, 'ours', '2024-05-04 10:00:00', 'Своя', '" + address + "', '" + text +
      "', NULL, NULL, NULL, 1),"
      " (2, 'second', '2024-05-03 10:00:00', 'Вторая', NULL, '<p>b</p>', NULL, NULL, NULL, 1),"
      " (3, 'third', '2024-05-02 10:00:00', 'Третья', NULL, '<p>c</p>', NULL, NULL, NULL, 1),"
      " (4, 'fourth', '2024-05-01 10:00:00', 'Четвёртая', '" + address + "', '<p>d</p>', NULL, NULL, NULL, 1);"));
  ASSERT_EQ(PostFiles({{"camera.jpg", photo, "image/jpeg"}}).status, 302);

  std::optional<picture::Picture> widest = picture::Inspect(Page("/media/" + hash + "-1600.jpg").body);
  ASSERT_TRUE(widest.has_value());
  ASSERT_EQ(widest->size.width, 1600u);
  const std::string size = "width=\"1600\" height=\"" + std::to_string(widest->size.height) + "\"";
  auto srcset = [&](const char* extension) {
    std::string candidates;
    for (const char* width : {"480", "960", "1600"}) {
      if (!candidates.empty()) candidates += ", ";
      candidates += "/media/" + hash + "-" + width + "." + extension + " " + width + "w";
    }
    return candidates;
  };
  auto sources = [&](const std::string& sizes) {
    return "<picture><source type=\"image/avif\" srcset=\"" + srcset("avif") + "\" sizes=\"" + sizes +
           "\"><source type=\"image/webp\" srcset=\"" + srcset("webp") + "\" sizes=\"" + sizes + "\">";
  };
  const std::string column = "(max-width: 719px) calc(100vw - 40px), 680px";
  const std::string cards =
      "(max-width: 639px) 88px, (max-width: 999px) calc(50vw - 32px), (max-width: 1199px) calc(33vw - 32px), 368px";

  testnet::Response article = Page("/article/ours");
  ASSERT_EQ(article.status, 200);
  EXPECT_TRUE(Has(article, sources(column) + "<img class=\"post__image\" src=\"" + address + "\" srcset=\"" +
                               srcset("jpg") + "\" sizes=\"" + column +
                               "\" alt=\"\" fetchpriority=\"high\" decoding=\"async\" " + size + "></picture>"))
      << article.body.substr(0, 6000);
  EXPECT_TRUE(Has(article, "<p>" + sources(column) + "<img src=\"" + address + "\" alt=\"вид\" srcset=\"" +
                               srcset("jpg") + "\" sizes=\"" + column + "\" " + size +
                               " loading=\"lazy\" decoding=\"async\"></picture></p>"))
      << "the picture inside the text";
  EXPECT_TRUE(Has(article, "</picture></p><p><img src=\"https://example.org/x.jpg\" alt=\"\"></p>"
                           "<p><img src=\"/img/articles/go-context.svg\" alt=\"\"></p>"))
      << "pictures that are not ours stay as written";
  EXPECT_TRUE(Has(article, "<meta property=\"og:image\" content=\"")) << "a share card";
  const std::size_t og = article.body.find("<meta property=\"og:image\" content=\"");
  EXPECT_NE(article.body.substr(og, article.body.find('>', og) - og).find("/media/" + hash + "-1600.jpg\""),
            std::string::npos)
      << "the share card shows the 1600 variant";

  testnet::Response main = Page("/");
  ASSERT_EQ(main.status, 200);
  const std::string card = sources(cards) + "<img src=\"" + address + "\" srcset=\"" + srcset("jpg") +
                           "\" sizes=\"" + cards + "\" alt=\"\"";
  EXPECT_TRUE(Has(main, card + " fetchpriority=\"high\" decoding=\"async\" " + size + "></picture>"))
      << "the first card, on the first screen";
  EXPECT_TRUE(Has(main, card + " loading=\"lazy\" decoding=\"async\" " + size + "></picture>"))
      << "the fourth card, below it";

  testnet::Response feed = Page("/feed.xml");
  ASSERT_EQ(feed.status, 200);
  EXPECT_TRUE(Has(feed, "/media/" + hash + "-1600.jpg")) << "the feed shows the 1600 variant";
  EXPECT_FALSE(Has(feed, address)) << "and not the upload itself";
  EXPECT_TRUE(Has(feed, "https://example.org/x.jpg"));
}

// A MEDIA_DIR the static files do not serve turns the pictures off, and the
// start-up says why.
class AdminMediaOffTest : public apptest::AdminBlogTest {};

TEST_F(AdminMediaOffTest, AFolderOutsideTheStaticFilesIsRefused) {
  extra_config_.push_back("MEDIA_DIR=/tmp");
  StartApp();
  EXPECT_EQ(AdminGet("/admin/media").status, 404);
  EXPECT_EQ(AdminGet("/admin").status, 200) << "the rest of the administration works";
  EXPECT_TRUE(app_->StderrShows("MEDIA_DIR /tmp is not a folder inside ../../web"))
      << app_->Stderr();
}

}  // namespace

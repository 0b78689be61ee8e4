// Uploads asked for JSON, as the article form's script sends them: the
// stored pictures with their addresses and sizes, or the refusals in the
// words the page would show, under the page's status.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <filesystem>

#include "internal/services/media/stored_name.h"
#include "tests/app/admin_blog.h"
#include "tests/support/pictures/pictures.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kBoundary = "----blogJsonUploadBoundary";

struct Part {
  std::string filename;
  std::string content;
};

std::string MultipartBody(const std::vector<Part>& parts) {
  std::string body;
  for (const Part& part : parts) {
    body += "--" + std::string(kBoundary) + "\r\n";
    body += "Content-Disposition: form-data; name=\"file\"; filename=\"" + part.filename + "\"\r\n";
    body += "Content-Type: application/octet-stream\r\n\r\n" + part.content + "\r\n";
  }
  return body + "--" + std::string(kBoundary) + "--\r\n";
}

class AdminMediaJsonUploadTest : public apptest::AdminBlogTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(apptest::AdminBlogTest::SetUp());
    own_web_ = true;
    StartApp();
  }
};

TEST_F(AdminMediaJsonUploadTest, AnswersTheStoredPicturesOrTheRefusals) {
  const std::string png = testpictures::Read("wide.png");
  const std::string jpeg = testpictures::Read("wide.jpg");
  const std::string png_url = "/media/" + *media::StoredName(png, picture::Format::Png);
  const std::string jpeg_url = "/media/" + *media::StoredName(jpeg, picture::Format::Jpeg);
  const std::string multipart = "multipart/form-data; boundary=" + std::string(kBoundary);
  struct Case {
    const char* name;
    std::string content_type;
    std::string body;
    int status;
    std::vector<std::string> urls;  // each 300 x 17
    std::vector<std::string> refused;
  } cases[] = {
      {"one picture", multipart, MultipartBody({{"a.png", png}}), 200, {png_url}, {}},
      {"a picture and a text", multipart, MultipartBody({{"b.jpg", jpeg}, {"notes.txt", "just text"}}), 200,
       {jpeg_url},
       {"«notes.txt»: это не картинка. Принимаются PNG, JPEG, GIF, WebP и AVIF."}},
      {"the input with nothing chosen", multipart, MultipartBody({{"", ""}}), 200, {},
       {"Выберите один или несколько файлов."}},
      {"a body without its boundary", "multipart/form-data", MultipartBody({{"a.png", png}}), 400, {},
       {"Форма пришла повреждённой, и файлы не загружены. Выберите их и отправьте форму ещё раз."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testnet::Response answer = testnet::Request(
        port_, "POST", "/admin/media",
        {Authorization(), "Accept: application/json", "Content-Type: " + c.content_type}, c.body);
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.Header("Content-Type"), "application/json");
    boost::system::error_code failed;
    const boost::json::value parsed = boost::json::parse(answer.body, failed);
    ASSERT_FALSE(failed) << answer.body.substr(0, 500);
    const boost::json::array& pictures = parsed.at("pictures").as_array();
    ASSERT_EQ(pictures.size(), c.urls.size()) << answer.body;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
      const boost::json::object& picture = pictures[i].as_object();
      EXPECT_EQ(picture.at("url").as_string(), c.urls[i]);
      EXPECT_EQ(picture.at("width").to_number<int64_t>(), 300);
      EXPECT_EQ(picture.at("height").to_number<int64_t>(), 17);
      EXPECT_TRUE(fs::exists(app_->Root() / "web" / c.urls[i].substr(1))) << "stored and served from there";
    }
    const boost::json::array& refused = parsed.at("refused").as_array();
    ASSERT_EQ(refused.size(), c.refused.size()) << answer.body;
    for (std::size_t i = 0; i < refused.size(); ++i) EXPECT_EQ(refused[i].as_string(), c.refused[i]);
  }

  // Without the JSON request the same post still goes back to the list.
  testnet::Response page = testnet::Request(port_, "POST", "/admin/media", {Authorization(), "Content-Type: " + multipart},
                                            MultipartBody({{"a.png", png}}));
  EXPECT_EQ(page.status, 302);
}

}  // namespace

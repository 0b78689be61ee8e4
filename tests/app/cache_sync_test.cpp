// Two blog processes on one database: with CACHE_SYNC=true a change made
// through one is served by the other within about a second; without the
// setting, or without its table, each keeps to itself and nothing more is
// sent to the database.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "internal/services/media/stored_name.h"
#include "tests/app/admin_blog.h"
#include "tests/support/pictures/pictures.h"

namespace {

using apptest::Has;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr const char* kSeed = R"sql(
INSERT INTO article (id, url, publish_time, title, image, text, preview_text, meta_keywords, meta_desc, is_active) VALUES
 (1, 'first', '2021-03-05 14:30:00', 'Первая', NULL, '<p>один</p>', NULL, NULL, NULL, 1);
INSERT INTO tag (id, url, tag) VALUES (1, 'go', 'Go');
INSERT INTO article_tag (article_id, tag_id) VALUES (1, 1);
)sql";

std::string RepoFile(const std::string& path) {
  std::ifstream in(std::filesystem::path(testnet::RequireEnv("TEST_REPO_ROOT")) / path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class CacheSyncTest : public apptest::AdminBlogTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(apptest::AdminBlogTest::SetUp());
    ASSERT_TRUE(database_->Exec(kSeed).has_value());
  }

  // A second process on the same database, with the same settings.
  void StartSecond() {
    second_port_ = testnet::FreePort();
    auto lines = Config(servers.plainPort);
    lines.push_back("APP_PORT=" + std::to_string(second_port_));  // the later line wins
    testnet::AppOptions options = testnet::AppOptions::WithConfig(lines);
    options.own_web = own_web_;
    second_ = std::make_unique<testnet::AppProcess>(options);
    ASSERT_TRUE(second_->WaitListening(second_port_)) << second_->Stderr();
  }

  testnet::Response RenameTag(const std::string& name) {
    return AdminPost("/admin/tag/edit/1", {{"tag", name}, {"url", "go"}});
  }

  // How long after the change the second process first shows `name`; none
  // when it does not within `limit`.
  std::optional<milliseconds> SeenOnSecond(const std::string& name, milliseconds limit,
                                           const std::string& path = "/tag/go") {
    const auto start = Clock::now();
    while (Clock::now() - start < limit) {
      if (Has(testnet::Get(second_port_, path), name)) {
        return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
      }
      std::this_thread::sleep_for(milliseconds(20));
    }
    return std::nullopt;
  }

  std::unique_ptr<testnet::AppProcess> second_;
  uint16_t second_port_ = 0;
};

TEST_F(CacheSyncTest, AChangeThroughOneProcessIsServedByTheOtherWithinASecond) {
  ASSERT_TRUE(database_->Exec(RepoFile("sql/cache_sync.sql")).has_value());
  extra_config_.push_back("CACHE_SYNC=true");
  StartApp();
  StartSecond();
  milliseconds slowest{0};
  for (int i = 0; i < 5; ++i) {
    const std::string name = "Go " + std::to_string(i);
    EXPECT_FALSE(Has(testnet::Get(second_port_, "/tag/go"), name));  // cached there now
    ASSERT_EQ(RenameTag(name).status, 302);
    EXPECT_TRUE(Has(Page("/tag/go"), name));  // the first process at once
    auto seen = SeenOnSecond(name, milliseconds(3000));
    ASSERT_TRUE(seen.has_value()) << "the second process still serves the old page";
    slowest = std::max(slowest, *seen);
  }
  EXPECT_LE(slowest, milliseconds(1500));
  EXPECT_EQ(testnet::WithoutStartLine(app_->Stderr()), "");
  EXPECT_EQ(testnet::WithoutStartLine(second_->Stderr()), "");
}

// An uploaded picture's size comes from its file, which both processes read
// from one folder: uploading or deleting it through one changes the pages of
// the other within the sync's time.
TEST_F(CacheSyncTest, APictureUploadedOrDeletedThroughOneProcessResizesThePagesOfTheOther) {
  const std::string jpeg = testpictures::Read("wide-progressive.jpg");
  const std::string name = *media::StoredName(jpeg, picture::Format::Jpeg);
  ASSERT_TRUE(database_->Exec(RepoFile("sql/cache_sync.sql")).has_value());
  ASSERT_TRUE(database_->Exec("UPDATE article SET image = '/media/" + name + "' WHERE id = 1").has_value());
  extra_config_.push_back("CACHE_SYNC=true");
  own_web_ = true;
  StartApp();
  StartSecond();
  const std::filesystem::path shared = app_->Root() / "web" / "media";
  std::filesystem::create_directories(shared);
  std::filesystem::create_symlink(shared, second_->Root() / "web" / "media");

  const std::string usual = "src=\"/media/" + name + "\" alt=\"\" fetchpriority=\"high\" width=\"800\" height=\"450\"";
  // Uploaded, the picture is offered in its variants (one width: its own).
  const std::string own = "<img src=\"/media/" + name + "\" srcset=\"/media/" + name.substr(0, 32) + "-300.jpg 300w\"";
  ASSERT_TRUE(Has(testnet::Get(second_port_, "/"), usual)) << "cached there before the upload";

  const std::string boundary = "----blogTestBoundary";
  const std::string body = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.jpg\"\r\n"
                           "Content-Type: image/jpeg\r\n\r\n" + jpeg + "\r\n--" + boundary + "--\r\n";
  testnet::Response uploaded = testnet::Request(
      port_, "POST", "/admin/media", {Authorization(), "Content-Type: multipart/form-data; boundary=" + boundary}, body);
  ASSERT_EQ(uploaded.status, 302) << uploaded.body;
  auto seen = SeenOnSecond(own, milliseconds(3000), "/");
  ASSERT_TRUE(seen.has_value()) << "the second process still serves the page without the picture's variants";
  EXPECT_LE(*seen, milliseconds(1500));

  ASSERT_EQ(AdminPost("/admin/media/delete/" + name, {}).status, 302);
  seen = SeenOnSecond(usual, milliseconds(3000), "/");
  ASSERT_TRUE(seen.has_value()) << "the second process still serves the size of a picture that is gone";
  EXPECT_LE(*seen, milliseconds(1500));
  EXPECT_EQ(testnet::WithoutStartLine(app_->Stderr()), "");
  EXPECT_EQ(testnet::WithoutStartLine(second_->Stderr()), "");
}

// A moment set through one process is kept by the other, which learns of it
// from the moved generation: here the first is gone before the moment.
TEST_F(CacheSyncTest, AMomentSetThroughOneProcessIsKeptByTheOther) {
  ASSERT_TRUE(database_->Exec(RepoFile("sql/cache_sync.sql")).has_value());
  ASSERT_TRUE(database_->Exec(RepoFile("sql/article_schedule.sql")).has_value());
  ASSERT_TRUE(database_->Exec("INSERT INTO article (id, url, publish_time, title, text, is_active) "
                              "VALUES (7, 'later', '2031-03-01 09:00:00', 'Позже', '<p>x</p>', 0)")
                  .has_value());
  extra_config_.push_back("CACHE_SYNC=true");
  StartApp();
  StartSecond();
  // Set with the database's clock, as a save would, and told by a change
  // through the first process.
  ASSERT_TRUE(database_->Exec("INSERT INTO article_schedule (article_id, publish_at) "
                              "VALUES (7, NOW() + INTERVAL 4 SECOND)")
                  .has_value());
  ASSERT_EQ(RenameTag("Go 1").status, 302);
  app_.reset();
  auto seen = SeenOnSecond("/article/later", milliseconds(8000), "/");
  ASSERT_TRUE(seen.has_value()) << second_->Stderr();
  EXPECT_EQ(database_->Scalar("SELECT CONCAT(a.is_active, '|', (SELECT COUNT(*) FROM article_schedule)) "
                              "FROM article a WHERE a.id = 7")
                ->value_or(""),
            "1|0");
  EXPECT_EQ(testnet::WithoutStartLine(second_->Stderr()), "");
}

// Off, or without its table: a change is seen only by the process that made
// it, until the other's cache is emptied otherwise; with the setting off no
// statement reaches the database while nobody asks.
TEST_F(CacheSyncTest, OffOrWithoutItsTableEachProcessKeepsItsOwnCache) {
  struct Case {
    const char* name;
    bool setting;
    const char* said;  // on standard error at start-up
  };
  const Case cases[] = {
      {"setting off", false, ""},
      {"no table", true, "cache sync: off, the table cache_generation cannot be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    extra_config_ = {std::string("ADMIN_USER=") + apptest::kAdminUser,
                     std::string("ADMIN_PASSWORD=") + apptest::kAdminPassword};
    if (c.setting) extra_config_.push_back("CACHE_SYNC=true");
    StartApp();
    StartSecond();
    EXPECT_TRUE(Has(testnet::Get(second_port_, "/tag/go"), "Go"));
    auto before = database_->StatusCounter("Questions");
    std::this_thread::sleep_for(milliseconds(1500));
    auto after = database_->StatusCounter("Questions");
    ASSERT_TRUE(before && after);
    EXPECT_EQ(*after - *before, 0) << "neither blog polls";
    const std::string name = std::string("Переименован ") + (c.setting ? "1" : "0");
    ASSERT_EQ(RenameTag(name).status, 302);
    EXPECT_FALSE(SeenOnSecond(name, milliseconds(1500)).has_value());
    EXPECT_TRUE(second_->StderrShows(c.said)) << second_->Stderr();
  }
}

}  // namespace

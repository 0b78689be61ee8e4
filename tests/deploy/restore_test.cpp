// deploy/backup and deploy/restore against the real database server: a
// blog's database and media folder, backed up and restored into a fresh
// database and folder, serve the very same pages; targets that hold
// something are refused unless forced; a failed backup leaves no archive.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/deploy/blog_pair.h"
#include "tests/deploy/command.h"
#include "tests/support/db/database.h"
#include "tests/support/net/app_process.h"
#include "tests/support/net/http_client.h"

namespace deploytest {
namespace {

namespace fs = std::filesystem;

// Everything a password can hold that an option file or a shell would
// misread: a leading space, quotes, a backslash, "#", ";" and "$".
constexpr const char* kPassword = R"( sp#1"2\3'4;5$6)";

std::string SqlText(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\\' || c == '\'') quoted.push_back('\\');
    quoted.push_back(c);
  }
  return quoted + "'";
}

// SQL run as the database server's administrator, over its socket.
CommandResult AsAdministrator(const std::string& sql) {
  const passwd* user = ::getpwuid(::geteuid());
  return RunCommand({"mariadb", "--no-defaults", "-S", testnet::RequireEnv("TEST_DB_DATADIR") + "/mysqld.sock",
                     std::string("-u") + (user != nullptr ? user->pw_name : "root"), "-e", sql});
}

// Every file under `root` by its relative path, with its bytes.
std::map<std::string, std::string> FilesUnder(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) files[fs::relative(entry.path(), root).string()] = ReadFile(entry.path());
  }
  return files;
}

std::string Script(const char* name) {
  return (fs::path(testnet::RequireEnv("TEST_REPO_ROOT")) / "deploy" / name).string();
}

class RestoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto original = testdb::Database::Create();
    ASSERT_TRUE(original.has_value()) << original.error().Message();
    original_ = std::move(*original);
    ASSERT_TRUE(original_->Exec(RepoFile("sql/demo.sql")).has_value());
    auto restored = testdb::Database::CreateEmpty();
    ASSERT_TRUE(restored.has_value()) << restored.error().Message();
    restored_ = std::move(*restored);

    // A user of their own, whose password the scripts must carry intact.
    user_ = "bk_" + original_->Name().substr(original_->Name().size() - 8);
    std::string sql;
    for (const char* host : {"127.0.0.1", "localhost"}) {
      const std::string account = SqlText(user_) + "@" + SqlText(host);
      sql += "CREATE USER " + account + " IDENTIFIED BY " + SqlText(kPassword) + ";";
      for (const auto* database : {original_.get(), restored_.get()}) {
        sql += "GRANT ALL PRIVILEGES ON `" + database->Name() + "`.* TO " + account + ";";
      }
    }
    const CommandResult made = AsAdministrator(sql);
    ASSERT_EQ(made.status, 0) << made.err;

    media_ = dir_.Path() / "media";
    fs::create_directories(media_ / "2024");
    WriteFile(media_ / "cover.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    WriteFile(media_ / "2024" / "фото 1.jpg", "jpeg bytes");
    WriteFile(media_ / ".kept", "");
    restored_media_ = dir_.Path() / "restored-media";
    backups_ = dir_.Path() / "backups";
    fs::create_directories(dir_.Path() / "tmp");
  }

  void TearDown() override {
    AsAdministrator("DROP USER IF EXISTS " + SqlText(user_) + "@'127.0.0.1'; DROP USER IF EXISTS " + SqlText(user_) +
                    "@'localhost'");
  }

  // The blog's configuration for `database`, written the way people do:
  // Windows line ends, comments, a key given twice, a stray key with a space.
  std::vector<std::string> Config(const testdb::Database& database, uint16_t port) const {
    return {"# the blog\r",
            "DB_HOST=" + testnet::RequireEnv("TEST_DB_HOST") + "\r",
            "DB_PORT=" + testnet::RequireEnv("TEST_DB_PORT") + "\r",
            "DB_USER=somebody-else\r",
            "DB_USER=" + user_ + "\r",
            "DB_NAME=" + database.Name() + "\r",
            "DB_NAME =not-this-one\r",
            std::string("DB_PASSWORD=") + kPassword + "=dropped after a second equals sign\r",
            "APP_PORT=" + std::to_string(port) + "\r",
            "SITE_URL=https://blog.example\r"};
  }

  // The command with TMPDIR pointing into the test's folder, which must be empty afterwards.
  CommandResult RunScript(std::vector<std::string> argv) const {
    argv.insert(argv.begin(), {"env", "TMPDIR=" + (dir_.Path() / "tmp").string()});
    CommandResult run = RunCommand(argv, 60000);
    EXPECT_TRUE(fs::is_empty(dir_.Path() / "tmp")) << "the script left its temporary files";
    return run;
  }

  // The configuration of `database` written to `name` in the test's folder,
  // followed by `extra` lines.
  fs::path WriteConfig(const testdb::Database& database, const char* name, const std::string& extra = "") const {
    std::string text;
    for (const std::string& line : Config(database, 1)) text += line + "\n";
    const fs::path path = dir_.Path() / name;
    WriteFile(path, text + extra);
    return path;
  }

  // deploy/backup of the media folder and the database `config` names.
  CommandResult Backup(const fs::path& config) const {
    return RunScript(
        {Script("backup"), "--config", config.string(), "--media", media_.string(), "--to", backups_.string()});
  }

  CommandResult Restore(const fs::path& config, const fs::path& media, const std::string& archive, bool force) const {
    std::vector<std::string> argv = {Script("restore"), "--config", config.string(), "--media", media.string()};
    if (force) argv.push_back("--force");
    argv.push_back(archive);
    return RunScript(argv);
  }

  std::string Scalar(testdb::Database& database, const std::string& query) const {
    auto value = database.Scalar(query);
    EXPECT_TRUE(value.has_value()) << query;
    return value && *value ? **value : "NULL";
  }

  TempDir dir_;
  std::unique_ptr<testdb::Database> original_;
  std::unique_ptr<testdb::Database> restored_;
  std::string user_;
  fs::path media_, restored_media_, backups_;
};

constexpr const char* kPages[] = {"/", "/article/go-concurrency", "/feed.xml", "/tag/go", "/sitemap.xml"};

TEST_F(RestoreTest, ARestoredBlogServesTheSameBytesAndTheSameMedia) {
  const uint16_t original_port = testnet::FreePort();
  testnet::AppProcess original(testnet::AppOptions::WithConfig(Config(*original_, original_port)));
  ASSERT_TRUE(original.WaitListening(original_port)) << original.Stderr();

  // Two older archives; with --keep 2 the older one goes.
  fs::create_directories(backups_);
  WriteFile(backups_ / "blog-20200101-000000.tar.gz", "old");
  WriteFile(backups_ / "blog-20200102-000000.tar.gz", "less old");
  const CommandResult backup = RunScript({Script("backup"), "--config", original.ConfigPath().string(), "--media",
                                          media_.string(), "--to", backups_.string(), "--keep", "2"});
  ASSERT_EQ(backup.status, 0) << backup.err;
  const fs::path archive = backup.out.substr(0, backup.out.find('\n'));
  EXPECT_TRUE(std::regex_match(archive.filename().string(), std::regex(R"(blog-\d{8}-\d{6}\.tar\.gz)")))
      << archive;
  EXPECT_EQ(fs::status(archive).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  std::vector<std::string> kept;
  for (const auto& entry : fs::directory_iterator(backups_)) kept.push_back(entry.path().filename().string());
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<std::string>{"blog-20200102-000000.tar.gz", archive.filename().string()}));

  const uint16_t restored_port = testnet::FreePort();
  const std::vector<std::string> restored_config = Config(*restored_, restored_port);
  std::string config_text;
  for (const std::string& line : restored_config) config_text += line + "\n";
  WriteFile(dir_.Path() / "restored.env", config_text);
  const CommandResult restore = Restore(dir_.Path() / "restored.env", restored_media_, archive, false);
  ASSERT_EQ(restore.status, 0) << restore.err;

  EXPECT_EQ(FilesUnder(restored_media_), FilesUnder(media_));
  testnet::AppProcess restored(testnet::AppOptions::WithConfig(restored_config));
  ASSERT_TRUE(restored.WaitListening(restored_port)) << restored.Stderr();
  for (const char* path : kPages) {
    const testnet::Response before = testnet::Get(original_port, path);
    const testnet::Response after = testnet::Get(restored_port, path);
    EXPECT_EQ(before.status, 200) << path;
    EXPECT_EQ(after.status, 200) << path;
    EXPECT_EQ(after.body, before.body) << path;
  }
  EXPECT_EQ(Scalar(*restored_, "SELECT COUNT(*) FROM article"), Scalar(*original_, "SELECT COUNT(*) FROM article"));
}

TEST_F(RestoreTest, RefusesTargetsThatHoldSomethingUnlessForced) {
  const fs::path config = WriteConfig(*original_, "original.env");
  const CommandResult backup = Backup(config);
  ASSERT_EQ(backup.status, 0) << backup.err;
  const std::string archive = backup.out.substr(0, backup.out.find('\n'));

  // After the backup: a tag the archive does not have, a stray media file.
  ASSERT_TRUE(original_->Exec("INSERT INTO tag (url, tag) VALUES ('later', 'Later')").has_value());
  fs::create_directories(restored_media_);
  WriteFile(restored_media_ / "stray.txt", "stray");
  const fs::path empty_media = dir_.Path() / "empty-media";

  struct Case {
    const char* name;
    bool into_original;  // else into the empty database
    const fs::path* media;
    bool force;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {"database with tables", true, &empty_media, false, 1, "the database "},
      {"media folder with files", false, &restored_media_, false, 1, "the media folder "},
      {"both, forced", true, &restored_media_, true, 0, "restored"},
  };
  const fs::path restored_config = WriteConfig(*restored_, "restored.env");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CommandResult run = Restore(c.into_original ? config : restored_config, *c.media, archive, c.force);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE((run.out + run.err).find(c.says), std::string::npos) << run.out << run.err;
  }
  // Refused: nothing changed. Forced: the archive's state exactly.
  EXPECT_EQ(Scalar(*restored_, "SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE()"), "0");
  EXPECT_FALSE(fs::exists(empty_media)) << "made before the refusal";
  EXPECT_EQ(Scalar(*original_, "SELECT COUNT(*) FROM tag WHERE url = 'later'"), "0");
  EXPECT_EQ(FilesUnder(restored_media_), FilesUnder(media_));
}

// An archive whose listing is longer than a pipe holds: the check for its
// database dump must read past the first match without failing the restore.
TEST_F(RestoreTest, AnArchiveOfThousandsOfPicturesRestores) {
  for (int i = 0; i < 3000; ++i) WriteFile(media_ / "2024" / ("picture-" + std::to_string(i) + ".jpg"), "x");
  const CommandResult backup = Backup(WriteConfig(*original_, "original.env"));
  ASSERT_EQ(backup.status, 0) << backup.err;

  const CommandResult restore = Restore(WriteConfig(*restored_, "restored.env"), restored_media_,
                                        backup.out.substr(0, backup.out.find('\n')), false);
  ASSERT_EQ(restore.status, 0) << restore.err;
  EXPECT_EQ(FilesUnder(restored_media_).size(), FilesUnder(media_).size());
  EXPECT_EQ(Scalar(*restored_, "SELECT COUNT(*) FROM article"), Scalar(*original_, "SELECT COUNT(*) FROM article"));
}

TEST_F(RestoreTest, AFailedBackupLeavesNoArchive) {
  const CommandResult backup = Backup(WriteConfig(*original_, "wrong.env", "DB_PASSWORD=not-the-password\n"));
  EXPECT_NE(backup.status, 0);
  EXPECT_NE(backup.err.find("Access denied"), std::string::npos) << backup.err;
  EXPECT_TRUE(!fs::exists(backups_) || fs::is_empty(backups_)) << "an archive was left behind";
}

}  // namespace
}  // namespace deploytest

// deploy/backup and deploy/restore against the real database server: a
// blog's database and media folder, backed up and restored into a fresh
// database and folder, serve the very same pages; targets that hold
// something are refused unless forced; a failed backup leaves no archive;
// a restore that cannot finish leaves the live blog exactly as it was.
#include <pwd.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <thread>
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
CommandResult AsAdministrator(const std::string& sql, const std::vector<std::string>& options = {}) {
  const passwd* user = ::getpwuid(::geteuid());
  std::vector<std::string> argv = {"mariadb", "--no-defaults", "-S",
                                   testnet::RequireEnv("TEST_DB_DATADIR") + "/mysqld.sock",
                                   std::string("-u") + (user != nullptr ? user->pw_name : "root")};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.insert(argv.end(), {"-e", sql});
  return RunCommand(argv);
}

// `name` with LIKE's wildcards escaped.
std::string LikePattern(const std::string& name) {
  std::string pattern;
  for (char c : name) {
    if (c == '_' || c == '%') pattern += "\\";
    pattern += c;
  }
  return pattern;
}

// The databases the restore makes beside `name`: NAME_restore, NAME_old_...
std::vector<std::string> DatabasesBeside(const std::string& name) {
  const CommandResult listed =
      AsAdministrator("SHOW DATABASES LIKE " + SqlText(LikePattern(name) + "\\_%"), {"--batch", "-N"});
  std::vector<std::string> names;
  size_t start = 0;
  for (size_t end; (end = listed.out.find('\n', start)) != std::string::npos; start = end + 1) {
    names.push_back(listed.out.substr(start, end - start));
  }
  return names;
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
        // The scratch database NAME_restore and the kept NAME_old_STAMP.
        sql += "GRANT ALL PRIVILEGES ON `" + LikePattern(database->Name()) + "\\_%`.* TO " + account + ";";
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
    for (const auto* database : {original_.get(), restored_.get()}) {
      for (const std::string& name : DatabasesBeside(database->Name())) AsAdministrator("DROP DATABASE `" + name + "`");
    }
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
    // As root the media go to a user; "nobody" is on every machine.
    std::vector<std::string> argv = {Script("restore"), "--config", config.string(), "--media", media.string(),
                                     "--user", "nobody"};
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

// Pages by path, each its status and body; the paths that differ on failure.
using Pages = std::map<std::string, std::string>;
::testing::AssertionResult SamePages(const Pages& actual, const Pages& expected) {
  std::string differ;
  for (const char* path : kPages) {
    const auto a = actual.find(path);
    const auto e = expected.find(path);
    if (a == actual.end() || e == expected.end() || a->second != e->second) {
      differ += std::string(" ") + path + " (" + (a == actual.end() ? "none" : a->second.substr(0, 3)) + ")";
    }
  }
  if (differ.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "these pages differ:" << differ;
}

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
  EXPECT_TRUE(std::regex_match(archive.filename().string(), std::regex(R"(blog-\d{8}-\d{6}-\d{2}\.tar\.gz)")))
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

// Backups started in the same second each get an archive of their own.
TEST_F(RestoreTest, BackupsInOneSecondGetArchivesOfTheirOwn) {
  const fs::path config = WriteConfig(*original_, "original.env");
  std::vector<std::unique_ptr<Child>> backups;
  for (int i = 0; i < 3; ++i) {
    backups.push_back(std::make_unique<Child>(
        std::vector<std::string>{"env", "TMPDIR=" + (dir_.Path() / "tmp").string(), Script("backup"), "--config",
                                 config.string(), "--media", media_.string(), "--to", backups_.string()},
        dir_.Path() / ("backup-" + std::to_string(i) + ".log")));
  }
  for (size_t i = 0; i < backups.size(); ++i) {
    EXPECT_EQ(backups[i]->Wait(60000), 0) << ReadFile(dir_.Path() / ("backup-" + std::to_string(i) + ".log"));
  }
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(backups_)) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names.size(), 3u);
  for (const std::string& name : names) {
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(blog-\d{8}-\d{6}-\d{2}\.tar\.gz)"))) << name;
  }
}

// A tmpfs of its own under `path`, unmounted when the object goes; small, so
// that a restore into it runs out of space.
class SmallDisk {
 public:
  explicit SmallDisk(const fs::path& path) : path_(path) {
    fs::create_directories(path_);
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=256k") == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool Mounted() const { return mounted_; }

 private:
  fs::path path_;
  bool mounted_ = false;
};

// A restore that cannot finish, for whatever reason, changes nothing: the
// live database and media folder stay as they were and a fresh blog on them
// serves the same bytes. A good archive then restores over the live blog,
// keeps what it replaced until the next restore, and cleans up after the
// failed ones.
TEST_F(RestoreTest, ARestoreThatCannotFinishLeavesTheLiveBlogAsItWas) {
  const fs::path config = WriteConfig(*original_, "original.env");
  // The live media on a small disk of their own.
  SmallDisk disk(dir_.Path() / "disk");
  if (!disk.Mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
  const fs::path live_media = dir_.Path() / "disk" / "media";
  fs::copy(media_, live_media, fs::copy_options::recursive);

  // Pages of a blog freshly started on the live database: no page cache
  // can hide what its tables hold.
  const auto pages = [&] {
    const uint16_t port = testnet::FreePort();
    testnet::AppProcess blog(testnet::AppOptions::WithConfig(Config(*original_, port)));
    Pages bodies;
    if (!blog.WaitListening(port)) {
      ADD_FAILURE() << blog.Stderr();
      return bodies;
    }
    for (const char* path : kPages) {
      const testnet::Response page = testnet::Get(port, path);
      bodies[path] = std::to_string(page.status) + "\n" + page.body;
    }
    return bodies;
  };
  const auto backup = [&](const fs::path& media) {
    const CommandResult made = RunScript(
        {Script("backup"), "--config", config.string(), "--media", media.string(), "--to", backups_.string()});
    EXPECT_EQ(made.status, 0) << made.err;
    return fs::path(made.out.substr(0, made.out.find('\n')));
  };
  const Pages archived_pages = pages();
  const fs::path good = backup(live_media);
  // Archives of the same blog that restores cannot finish: one with a
  // large table, which takes a while to load, one with more media than the
  // disk holds.
  ASSERT_TRUE(original_->Exec("CREATE TABLE filler (id INT PRIMARY KEY, pad CHAR(200) NOT NULL);"
                              "INSERT INTO filler SELECT seq, REPEAT('x', 200) FROM seq_1_to_200000")
                  .has_value());
  const fs::path slow = backup(live_media);
  ASSERT_TRUE(original_->Exec("DROP TABLE filler").has_value());
  const fs::path big_media = dir_.Path() / "big-media";
  fs::copy(media_, big_media, fs::copy_options::recursive);
  WriteFile(big_media / "poster.png", std::string(300 * 1024, 'p'));
  const fs::path too_big = backup(big_media);

  // The good archive with its dump changed: cut in a statement, or only
  // its closing line gone.
  const auto with_dump = [&](const char* name, auto change) {
    const fs::path unpacked = dir_.Path() / name;
    fs::create_directories(unpacked);
    EXPECT_EQ(RunCommand({"tar", "-xzf", good.string(), "-C", unpacked.string()}).status, 0);
    std::string dump = ReadFile(unpacked / "database.sql");
    change(dump);
    WriteFile(unpacked / "database.sql", dump);
    const fs::path archive = dir_.Path() / (std::string(name) + ".tar.gz");
    EXPECT_EQ(RunCommand({"tar", "-czf", archive.string(), "-C", unpacked.string(), "database.sql", "media"}).status,
              0);
    return archive;
  };
  const fs::path cut = with_dump("cut", [](std::string& dump) { dump.resize(dump.size() / 2); });
  const fs::path unfinished = with_dump("unfinished", [](std::string& dump) {
    dump.erase(dump.rfind("-- Dump completed"));
  });
  const fs::path cut_archive = dir_.Path() / "cut-archive.tar.gz";
  const std::string good_bytes = ReadFile(good);
  WriteFile(cut_archive, good_bytes.substr(0, good_bytes.size() * 2 / 3));

  // What the live blog holds now, different from every archive.
  ASSERT_TRUE(original_->Exec("UPDATE article SET title = CONCAT(title, ' (later)')").has_value());
  WriteFile(live_media / "later.txt", "after the backup");
  const Pages live_pages = pages();
  ASSERT_FALSE(SamePages(live_pages, archived_pages));
  const std::map<std::string, std::string> live_files = FilesUnder(live_media);
  const fs::path new_media = dir_.Path() / "new-media";
  const fs::path empty_config = WriteConfig(*restored_, "empty.env");

  struct Case {
    const char* name;
    const fs::path* archive;
    bool into_live;  // --force over the live blog; else into the empty database and a new folder
    const char* says;
    bool killed_while_loading = false;
  };
  const Case cases[] = {
      {"a cut dump", &cut, false, "incomplete"},
      {"a dump without its closing line", &unfinished, true, "incomplete"},
      {"a cut dump over the live blog", &cut, true, "incomplete"},
      {"a cut archive", &cut_archive, true, "not a readable gzip tar archive"},
      {"a full disk", &too_big, true, "nothing was changed"},
      {"killed while loading", &slow, true, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> argv = {Script("restore"), "--config", (c.into_live ? config : empty_config).string(),
                                     "--media", (c.into_live ? live_media : new_media).string(), "--user", "nobody"};
    if (c.into_live) argv.push_back("--force");
    argv.push_back(c.archive->string());
    if (c.killed_while_loading) {
      // Its temporary files, which a killed script cannot remove, apart.
      fs::create_directories(dir_.Path() / "killed-tmp");
      argv.insert(argv.begin(), {"env", "TMPDIR=" + (dir_.Path() / "killed-tmp").string()});
      Child restore(argv, dir_.Path() / "killed.log");
      const std::string scratch = original_->Name() + "_restore";
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      bool loading = false;
      while (!loading && restore.Running() && std::chrono::steady_clock::now() < deadline) {
        loading = Scalar(*original_, "SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = " +
                                         SqlText(scratch)) != "0";
        if (!loading) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      ASSERT_TRUE(loading) << ReadFile(dir_.Path() / "killed.log");
      restore.Signal(SIGKILL);
      EXPECT_EQ(restore.Wait(10000), 128 + SIGKILL);
    } else {
      const CommandResult run = RunScript(argv);
      EXPECT_EQ(run.status, 1) << run.out << run.err;
      EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
    EXPECT_EQ(FilesUnder(live_media), live_files);
    EXPECT_TRUE(SamePages(pages(), live_pages));
    EXPECT_EQ(Scalar(*original_, "SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE()"),
              "3");
    EXPECT_FALSE(fs::exists(new_media));
    EXPECT_EQ(Scalar(*restored_, "SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE()"),
              "0");
    EXPECT_TRUE(DatabasesBeside(restored_->Name()).empty());
  }

  // The good archive over the live blog: its pages and media, the replaced
  // ones kept; the killed restore's leftovers gone.
  const CommandResult restored = RunScript({Script("restore"), "--config", config.string(), "--media",
                                            live_media.string(), "--user", "nobody", "--force", good.string()});
  ASSERT_EQ(restored.status, 0) << restored.err;
  EXPECT_TRUE(SamePages(pages(), archived_pages));
  EXPECT_EQ(FilesUnder(live_media), FilesUnder(media_));
  const std::vector<std::string> kept = DatabasesBeside(original_->Name());
  ASSERT_EQ(kept.size(), 1u) << "the scratch database is left, or nothing was kept";
  EXPECT_NE(restored.out.find(kept[0]), std::string::npos) << restored.out;
  EXPECT_EQ(Scalar(*original_, "SELECT COUNT(*) FROM `" + kept[0] + "`.article WHERE title LIKE '% (later)'"),
            Scalar(*original_, "SELECT COUNT(*) FROM article"));
  std::vector<std::string> beside;
  for (const auto& entry : fs::directory_iterator(live_media.parent_path())) {
    beside.push_back(entry.path().filename().string());
  }
  ASSERT_EQ(beside.size(), 2u) << "a folder of the killed restore is left";
  const fs::path old_media = live_media.parent_path() / (beside[0] == "media" ? beside[1] : beside[0]);
  EXPECT_EQ(FilesUnder(old_media), live_files);

  // Once more, with --drop-old: nothing is kept, and the earlier keeps go.
  const CommandResult again = RunScript({Script("restore"), "--config", config.string(), "--media",
                                         live_media.string(), "--user", "nobody", "--force", "--drop-old",
                                         good.string()});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_TRUE(DatabasesBeside(original_->Name()).empty());
  EXPECT_EQ(std::distance(fs::directory_iterator(live_media.parent_path()), fs::directory_iterator()), 1);
  EXPECT_TRUE(SamePages(pages(), archived_pages));
}

// Run as root into a media folder that does not exist yet, the restore
// gives the media to the blog's user, who can then write uploads there.
TEST_F(RestoreTest, MediaRestoredByRootBelongToTheBlogsUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root gives files away";
  const CommandResult backup = Backup(WriteConfig(*original_, "original.env"));
  ASSERT_EQ(backup.status, 0) << backup.err;
  const fs::path media = dir_.Path() / "var" / "lib" / "blog" / "media";
  const CommandResult restore =
      RunScript({Script("restore"), "--config", WriteConfig(*restored_, "restored.env").string(), "--media",
                 media.string(), "--user", "nobody", backup.out.substr(0, backup.out.find('\n'))});
  ASSERT_EQ(restore.status, 0) << restore.err;

  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  EXPECT_EQ(FilesUnder(media), FilesUnder(media_));
  for (const auto& entry : fs::recursive_directory_iterator(media)) {
    struct stat info {};
    ASSERT_EQ(::lstat(entry.path().c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, nobody->pw_uid) << entry.path();
    EXPECT_EQ(info.st_gid, nobody->pw_gid) << entry.path();
    EXPECT_EQ(info.st_mode & 07777, entry.is_directory() ? 0755u : 0644u) << entry.path();
  }
  struct stat folder {};
  ASSERT_EQ(::stat(media.c_str(), &folder), 0);
  EXPECT_EQ(folder.st_uid, nobody->pw_uid);
  // The blog's user writes an upload into the restored folder.
  for (fs::path up = media.parent_path(); up != dir_.Path().parent_path(); up = up.parent_path()) {
    fs::permissions(up, fs::perms::others_exec, fs::perm_options::add);
  }
  const CommandResult upload = RunCommand({"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "sh",
                                           "-c", "echo upload >'" + (media / "2024" / "upload.png").string() + "'"});
  EXPECT_EQ(upload.status, 0) << upload.err;
}

}  // namespace
}  // namespace deploytest

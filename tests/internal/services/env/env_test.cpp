#include "internal/services/env/env.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "internal/services/env/command_line.h"

namespace env {
namespace {

namespace fs = std::filesystem;

// Every getter with its key, so a table can check any field by key.
std::string Field(const interfaces::IEnv& e, std::string_view key) {
  if (key == "APP_PORT") return e.GetAppPort();
  if (key == "DB_HOST") return e.GetDBHost();
  if (key == "DB_PORT") return e.GetDBPort();
  if (key == "DB_NAME") return e.GetDBName();
  if (key == "DB_USER") return e.GetDBUser();
  if (key == "DB_PASSWORD") return e.GetDBPassword();
  if (key == "SMTP_HOST") return e.GetSMTPHost();
  if (key == "SMTP_PORT") return e.GetSMTPPort();
  if (key == "SMTP_USER") return e.GetSMTPUser();
  if (key == "SMTP_PASSWORD") return e.GetSMTPPassword();
  if (key == "STATIC_VERSION") return e.GetStaticVersion();
  if (key == "GA_ENABLED") return e.IsGAEnabled() ? "true" : "false";
  if (key == "ADMIN_EMAIL") return e.GetAdminEmail();
  if (key == "ADMIN_USER") return e.GetAdminUser();
  if (key == "ADMIN_PASSWORD") return e.GetAdminPassword();
  ADD_FAILURE() << "unknown key " << key;
  return {};
}

constexpr const char* kKeys[] = {"APP_PORT",  "DB_HOST",       "DB_PORT",        "DB_NAME",     "DB_USER",
                                 "DB_PASSWORD", "SMTP_HOST",   "SMTP_PORT",      "SMTP_USER",   "SMTP_PASSWORD",
                                 "STATIC_VERSION", "GA_ENABLED", "ADMIN_EMAIL", "ADMIN_USER", "ADMIN_PASSWORD"};

TEST(EnvParse, EveryKeyIsRead) {
  std::string text;
  for (const char* key : kKeys) {
    text += std::string(key) + "=" + (std::string_view(key) == "GA_ENABLED" ? "true" : std::string("v_") + key) + "\n";
  }
  auto e = Parse(text);
  for (const char* key : kKeys) {
    std::string want = std::string_view(key) == "GA_ENABLED" ? "true" : std::string("v_") + key;
    EXPECT_EQ(Field(*e, key), want) << key;
  }
}

TEST(EnvParse, EmptyAndCommentOnlyFilesGiveEmptySettings) {
  for (const char* text : {"", "# only a comment\n\n   \n\t# indented comment\n"}) {
    auto e = Parse(text);
    for (const char* key : kKeys) {
      EXPECT_EQ(Field(*e, key), std::string_view(key) == "GA_ENABLED" ? "false" : "") << key;
    }
  }
}

struct LineCase {
  const char* text;
  const char* key;
  const char* value;
};

TEST(EnvParse, LineRules) {
  const LineCase cases[] = {
      {"DB_PASSWORD=ab=cd", "DB_PASSWORD", "ab"},
      {"DB_NAME=blog # primary", "DB_NAME", "blog # primary"},
      {"   # DB_NAME=commented", "DB_NAME", ""},
      {"DB_NAME=blog   \t", "DB_NAME", "blog"},
      {"   DB_NAME=blog", "DB_NAME", "blog"},
      {"DB_NAME= blog", "DB_NAME", " blog"},
      {"DB_NAME =blog", "DB_NAME", ""},
      {"db_name=blog", "DB_NAME", ""},
      {"DB_NAME", "DB_NAME", ""},
      {"=blog", "DB_NAME", ""},
      {"DB_NAME=first\nDB_NAME=second", "DB_NAME", "second"},
      {"DB_NAME=first\nDB_NAME=", "DB_NAME", ""},
      {"DB_NAME=blog\r\nDB_USER=me\r\n", "DB_USER", "me"},
      {"DB_NAME=blog\r\nDB_USER=me\r\n", "DB_NAME", "blog"},
      {"DB_NAME=\xC2\xA0" "blog\xC2\xA0", "DB_NAME", "\xC2\xA0" "blog"},  // Unicode space trimmed at the line's end only
      {"DB_NAME=last line without end", "DB_NAME", "last line without end"},
      {"GA_ENABLED=true", "GA_ENABLED", "true"},
      {"GA_ENABLED=True", "GA_ENABLED", "false"},
      {"GA_ENABLED=1", "GA_ENABLED", "false"},
      {"GA_ENABLED= true", "GA_ENABLED", "false"},
      {"GA_ENABLED=", "GA_ENABLED", "false"},
      {"GA_ENABLED=true\nGA_ENABLED=yes", "GA_ENABLED", "false"},
      {"GA_ENABLED=true   ", "GA_ENABLED", "true"},
  };
  for (const LineCase& c : cases) {
    auto e = Parse(c.text);
    EXPECT_EQ(Field(*e, c.key), c.value) << "text: " << c.text;
  }
}

class EnvFileTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/env-test.XXXXXX";
    dir_ = ::mkdtemp(pattern);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string WriteFile(const std::string& content) {
    std::string path = (dir_ / "config.env").string();
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  fs::path dir_;
};

TEST_F(EnvFileTest, LineLengthLimit) {
  const std::string prefix = "DB_NAME=";
  for (size_t length : {size_t{65535}, size_t{65536}}) {
    std::string line = prefix + std::string(length - prefix.size(), 'n');
    for (const char* ending : {"\n", "\r\n", ""}) {
      // A carriage return counts towards the limit.
      size_t counted = length + (std::string_view(ending) == "\r\n" ? 1 : 0);
      // A line without an ending is the file's last.
      std::string after = std::string_view(ending).empty() ? "" : "DB_USER=after\n";
      auto e = Load(WriteFile(line + ending + after));
      if (counted <= 65535) {
        ASSERT_TRUE(e.has_value()) << length << " " << std::string_view(ending).size();
        EXPECT_EQ((*e)->GetDBName().size(), length - prefix.size());
      } else {
        ASSERT_FALSE(e.has_value()) << length << " " << std::string_view(ending).size();
        EXPECT_EQ(e.error().Message(), "token too long");
      }
    }
  }
}

TEST_F(EnvFileTest, MissingFileNamesThePath) {
  auto e = Load((dir_ / "absent.env").string());
  ASSERT_FALSE(e.has_value());
  EXPECT_EQ(e.error().Message(), "open " + (dir_ / "absent.env").string() + ": No such file or directory");
}

TEST_F(EnvFileTest, InitReadsTheConfigOption) {
  std::string path = WriteFile("APP_PORT=8123\n");
  const std::vector<std::vector<std::string>> command_lines = {
      {"app", "-config", path},     {"app", "--config", path}, {"app", "-config=" + path},
      {"app", "--config=" + path},  {"app", "-config", "/nowhere", "-config", path},
      {"app", "-config", path, "stray", "-bogus"},
  };
  for (const auto& args : command_lines) {
    auto e = Init(args);
    ASSERT_TRUE(e.has_value()) << args[1];
    EXPECT_EQ((*e)->GetAppPort(), "8123");
  }
}

// FEDERATION turns on only with exactly "true", and a file that turns it on
// must name the site and a handle that can stand in @HANDLE@host.
TEST_F(EnvFileTest, FederationNeedsTheSiteAndASafeHandle) {
  const struct {
    const char* text;
    bool on;
    const char* handle;
    const char* fault;  // empty: the file loads
  } cases[] = {
      {"", false, "blog", ""},
      {"FEDERATION=TRUE\nFEDERATION_HANDLE=Bad Name", false, "Bad Name", ""},
      {"FEDERATION=true\nSITE_URL=https://blog.example/", true, "blog", ""},
      {"FEDERATION=true\nSITE_URL=https://blog.example\nFEDERATION_HANDLE=notes_2", true, "notes_2", ""},
      {"FEDERATION=true\nFEDERATION_HANDLE=notes_2\nSITE_URL=https://b.example\nFEDERATION_HANDLE=",
       true, "blog", ""},
      {"FEDERATION=true", true, "blog", "FEDERATION=true needs SITE_URL"},
      {"FEDERATION=true\nSITE_URL=/", true, "blog", "FEDERATION=true needs SITE_URL"},
      {"FEDERATION=true\nSITE_URL=https://b.example\nFEDERATION_HANDLE=Blog", true, "Blog",
       "FEDERATION_HANDLE may hold only"},
      {"FEDERATION=true\nSITE_URL=https://b.example\nFEDERATION_HANDLE=a@b", true, "a@b",
       "FEDERATION_HANDLE may hold only"},
  };
  for (const auto& c : cases) {
    auto parsed = Parse(c.text);
    EXPECT_EQ(parsed->IsFederationEnabled(), c.on) << c.text;
    EXPECT_EQ(parsed->GetFederationHandle(), c.handle) << c.text;
    const std::string path = WriteFile(c.text);
    auto loaded = Load(path);
    if (std::string_view(c.fault).empty()) {
      EXPECT_TRUE(loaded.has_value()) << c.text << ": " << (loaded ? "" : loaded.error().Message());
    } else {
      ASSERT_FALSE(loaded.has_value()) << c.text;
      EXPECT_EQ(loaded.error().Message().rfind(path + ": " + c.fault, 0), 0u) << loaded.error().Message();
    }
  }
  EXPECT_EQ(Parse("FEDERATION_KEY_PASSPHRASE=long phrase")->GetFederationKeyPassphrase(), "long phrase");
  EXPECT_FALSE(Parse("")->IsFederationPrivateFetchAllowed());
  EXPECT_FALSE(Parse("FEDERATION_ALLOW_PRIVATE=yes")->IsFederationPrivateFetchAllowed());
  EXPECT_TRUE(Parse("FEDERATION_ALLOW_PRIVATE=true")->IsFederationPrivateFetchAllowed());
}

TEST(EnvParse, SiteURLDefaultsToTheSiteAndLosesTrailingSlashes) {
  const LineCase cases[] = {
      {"", "SITE_URL", "https://kvarcel.ru"},
      {"SITE_URL=", "SITE_URL", "https://kvarcel.ru"},
      {"SITE_URL=/", "SITE_URL", "https://kvarcel.ru"},
      {"SITE_URL=http://127.0.0.1:8080", "SITE_URL", "http://127.0.0.1:8080"},
      {"SITE_URL=https://blog.example/", "SITE_URL", "https://blog.example"},
      {"SITE_URL=https://example.org/blog//", "SITE_URL", "https://example.org/blog"},
      {"SITE_URL=https://a.example\nSITE_URL=https://b.example/", "SITE_URL", "https://b.example"},
  };
  for (const LineCase& c : cases) {
    EXPECT_EQ(Parse(c.text)->GetSiteURL(), c.value) << c.text;
  }
}

TEST(EnvParse, MediaDirDefaultsToTheStaticMediaFolder) {
  const LineCase cases[] = {
      {"", "MEDIA_DIR", "../../web/media"},
      {"MEDIA_DIR=", "MEDIA_DIR", "../../web/media"},
      {"MEDIA_DIR=/srv/blog/web/pictures", "MEDIA_DIR", "/srv/blog/web/pictures"},
      {"MEDIA_DIR=a\nMEDIA_DIR=b", "MEDIA_DIR", "b"},
      {"MEDIA_DIR=x\nMEDIA_DIR=", "MEDIA_DIR", "../../web/media"},
  };
  for (const LineCase& c : cases) {
    EXPECT_EQ(Parse(c.text)->GetMediaDir(), c.value) << c.text;
  }
}

TEST(EnvParse, LoginFailuresDefaultToThirtyAndTrustedProxiesToNone) {
  const struct {
    const char* text;
    int failures;
    std::vector<std::string> proxies;
  } cases[] = {
      {"", 30, {}},
      {"LOGIN_FAILURES_PER_MINUTE=\nTRUSTED_PROXIES=", 30, {}},
      {"LOGIN_FAILURES_PER_MINUTE=0", 0, {}},
      {"LOGIN_FAILURES_PER_MINUTE=5 ", 5, {}},
      // Anything that is not a count keeps the limit on.
      {"LOGIN_FAILURES_PER_MINUTE=-1", 30, {}},
      {"LOGIN_FAILURES_PER_MINUTE=many", 30, {}},
      {"TRUSTED_PROXIES=127.0.0.1", 30, {"127.0.0.1"}},
      {"TRUSTED_PROXIES=127.0.0.1, 10.0.0.2 10.0.0.3,", 30, {"127.0.0.1", "10.0.0.2", "10.0.0.3"}},
  };
  for (const auto& c : cases) {
    auto settings = Parse(c.text);
    EXPECT_EQ(settings->GetLoginFailuresPerMinute(), c.failures) << c.text;
    EXPECT_EQ(settings->GetTrustedProxies(), c.proxies) << c.text;
  }
}

TEST(CommandLine, Outcomes) {
  using Args = std::vector<std::string>;
  auto path_of = [](const Args& args) { return std::get<ConfigPath>(ParseCommandLine(args)).path; };
  EXPECT_EQ(path_of({}), "../../config/.env");
  EXPECT_EQ(path_of({"stray", "-config", "x"}), "../../config/.env");
  EXPECT_EQ(path_of({"--", "-config", "x"}), "../../config/.env");
  EXPECT_EQ(path_of({"-config", "-h"}), "-h");
  EXPECT_EQ(path_of({"-config="}), "");

  for (const Args& args : {Args{"-h"}, Args{"-help"}, Args{"--help"}, Args{"-config", "x", "-h"}}) {
    EXPECT_TRUE(std::holds_alternative<HelpRequested>(ParseCommandLine(args))) << args[0];
  }
  for (const Args& args : {Args{"-port", "1"}, Args{"-config"}, Args{"---config", "x"}, Args{"-=x"}}) {
    EXPECT_TRUE(std::holds_alternative<BadCommandLine>(ParseCommandLine(args))) << args[0];
  }
  EXPECT_EQ(std::get<BadCommandLine>(ParseCommandLine(Args{"-port"})).message, "flag provided but not defined: -port");
  EXPECT_EQ(std::get<BadCommandLine>(ParseCommandLine(Args{"-config"})).message, "flag needs an argument: -config");
}

}  // namespace
}  // namespace env

namespace env {
namespace {

// What start-up warns of: a known key's second "=" (naming the key, never
// the value) and a number setting that is no whole number of seconds.
TEST(EnvParse, WarningsNameTheKeyAndNumbersFallBackToZero) {
  struct Case {
    const char* text;
    int grace, wait;
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      {"STOP_GRACE_SECONDS=10\nDB_WAIT_SECONDS=600\n", 10, 600, {}},
      {"", 0, 0, {}},
      {"ADMIN_PASSWORD=Secret=Pass\nUNKNOWN=a=b\n",
       0,
       0,
       {"the line of ADMIN_PASSWORD holds a second \"=\": its value is taken up to it"}},
      {"STOP_GRACE_SECONDS=ten\nDB_WAIT_SECONDS=-1\n",
       0,
       0,
       {"STOP_GRACE_SECONDS is not a whole number of seconds: taken as 0",
        "DB_WAIT_SECONDS is not a whole number of seconds: taken as 0"}},
      {"STOP_GRACE_SECONDS= 5\nDB_WAIT_SECONDS=86401\n",
       0,
       0,
       {"STOP_GRACE_SECONDS is not a whole number of seconds: taken as 0",
        "DB_WAIT_SECONDS is not a whole number of seconds: taken as 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto e = Parse(c.text);
    EXPECT_EQ(e->GetStopGraceSeconds(), c.grace);
    EXPECT_EQ(e->GetDBWaitSeconds(), c.wait);
    EXPECT_EQ(e->GetWarnings(), c.warnings);
  }
  EXPECT_EQ(Parse("ADMIN_PASSWORD=Secret=Pass\n")->GetAdminPassword(), "Secret");
  EXPECT_EQ(Parse("LISTEN_ADDRESS=127.0.0.1\n")->GetListenAddress(), "127.0.0.1");
  EXPECT_EQ(Parse("")->GetListenAddress(), "");
}

TEST(EnvLoad, RemembersTheFileItRead) {
  const fs::path path = fs::temp_directory_path() / ("env-path-" + std::to_string(::getpid()) + ".env");
  std::ofstream(path) << "APP_PORT=1\n";
  auto e = Load(path.string());
  ASSERT_TRUE(e) << e.error().Message();
  EXPECT_EQ((*e)->GetConfigPath(), path.string());
  EXPECT_EQ(Parse("APP_PORT=1\n")->GetConfigPath(), "");
  fs::remove(path);
}

}  // namespace
}  // namespace env

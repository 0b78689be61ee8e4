// The blog's view engine: where it reads templates and its five functions.

#include "internal/services/config/engine.h"
#include "tests/support/env/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "lib/view/value.h"

namespace {

namespace fs = std::filesystem;

// A working directory two levels below a folder holding
// internal/templates, as the server runs from cmd/app; restored afterwards.
class ConfigEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "config_engine_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    fs::create_directories(root_ / "cmd" / "app");
    fs::create_directories(root_ / "internal" / "templates");
    previous_ = fs::current_path();
    fs::current_path(root_ / "cmd" / "app");
  }
  void TearDown() override {
    fs::current_path(previous_);
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  void Template(const std::string& name, const std::string& text) {
    std::ofstream(root_ / "internal" / "templates" / (name + ".html")) << text;
  }

  std::string Render(const view::Engine& engine, const std::string& name, const view::Map& data = {}) {
    std::string out;
    auto r = engine.Render(out, name, data);
    if (!r) return "ERROR: " + r.error().Message();
    return out;
  }

  const std::unique_ptr<interfaces::IEnv> env_ = testenv::Settings().Read();
  fs::path root_;
  fs::path previous_;
};

TEST_F(ConfigEngine, ReadsTemplatesFromTheBlogFolderWithLayouts) {
  Template("_layout", "<main>{{ embed }}</main>");
  Template("index", "<p>{{ .s }}</p>");
  auto engine = config::initEngine(*env_);
  ASSERT_TRUE(engine->Load());
  view::Map data;
  data.Set("s", "hi");
  std::string out;
  ASSERT_TRUE(engine->Render(out, "index", data, "_layout"));
  EXPECT_EQ(out, "<main><p>hi</p></main>");
}

TEST_F(ConfigEngine, GridSep) {
  struct Case {
    int64_t i, l;
    bool want;
  };
  const Case cases[] = {{2, 9, true},  {8, 9, false}, {5, 6, false}, {5, 7, true},
                        {0, 1, false}, {1, 9, false}, {11, 20, true}, {INT64_MAX, INT64_MAX, false}};
  Template("t", "{{ gridsep .i .l }}");
  auto engine = config::initEngine(*env_);
  for (const Case& c : cases) {
    view::Map data;
    data.Set("i", c.i).Set("l", c.l);
    EXPECT_EQ(Render(*engine, "t", data), c.want ? "true" : "false") << c.i << ", " << c.l;
  }
}

TEST_F(ConfigEngine, GridSepSeparatesRowsOfThree) {
  Template("t", "{{ range $i, $a := .items }}{{ $a }}{{ if gridsep $i (len $.items) }}|{{ end }}{{ end }}");
  auto engine = config::initEngine(*env_);
  view::Map data;
  data.Set("items", std::vector<std::string>{"1", "2", "3", "4", "5", "6"});
  EXPECT_EQ(Render(*engine, "t", data), "123|456");
  data.Set("items", std::vector<std::string>{"1", "2", "3", "4"});
  EXPECT_EQ(Render(*engine, "t", data), "123|4");
}

TEST_F(ConfigEngine, GridSepWantsIntegers) {
  Template("t", "{{ gridsep \"2\" 9 }}");
  auto engine = config::initEngine(*env_);
  EXPECT_EQ(Render(*engine, "t"), "ERROR: gridsep: takes two integers");
}

TEST_F(ConfigEngine, NoEscapePrintsMarkupDirectPrintEscapesIt) {
  Template("t", "<h1>{{ noescape .pageTitle }}</h1><h2>{{ .pageTitle }}</h2><p title=\"{{ noescape .pageTitle }}\"></p>");
  auto engine = config::initEngine(*env_);
  view::Map data;
  data.Set("pageTitle", "Статьи<br>по тегу");
  EXPECT_EQ(Render(*engine, "t", data),
            "<h1>Статьи<br>по тегу</h1><h2>Статьи&lt;br&gt;по тегу</h2><p title=\"Статьи&lt;br&gt;по тегу\"></p>");
}

TEST_F(ConfigEngine, NoEscapeOfAnAbsentKeyPrintsNothingAndOfANumberFails) {
  Template("absent", "<h1>{{ noescape .missing }}</h1>");
  Template("number", "<h1>{{ noescape 5 }}</h1>");
  auto engine = config::initEngine(*env_);
  EXPECT_EQ(Render(*engine, "absent"), "<h1></h1>");
  EXPECT_EQ(Render(*engine, "number"), "ERROR: noescape: takes one text");
}

TEST_F(ConfigEngine, VersionAndGaComeFromTheSettings) {
  Template("t", "<link href=\"/css/main.css?v={{ version }}\">{{ if ga }}GA{{ else }}no{{ end }}");
  struct Case {
    const char* version;
    const char* ga;
    const char* want;
  };
  const Case cases[] = {
      {"", "", "<link href=\"/css/main.css?v=\">no"},
      {"42 a", "true", "<link href=\"/css/main.css?v=42%20a\">GA"},
      {"42 a", "yes", "<link href=\"/css/main.css?v=42%20a\">no"},
  };
  for (const Case& c : cases) {
    const auto settings = testenv::Settings().Set("STATIC_VERSION", c.version).Set("GA_ENABLED", c.ga).Read();
    auto engine = config::initEngine(*settings);
    EXPECT_EQ(Render(*engine, "t"), c.want) << c.version << ", " << c.ga;
  }
}

TEST_F(ConfigEngine, NowGivesTheLocalDateAndTime) {
  Template("t", "{{ (now).Year }}-{{ (now).Month }}-{{ (now).Day }} {{ (now).Hour }}:{{ (now).Minute }}");
  auto engine = config::initEngine(*env_);
  auto stamp = [] {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return std::to_string(tm.tm_year + 1900) + "-" + std::to_string(tm.tm_mon + 1) + "-" + std::to_string(tm.tm_mday) +
           " " + std::to_string(tm.tm_hour) + ":" + std::to_string(tm.tm_min);
  };
  // The minute may turn during the render: accept the one before or after.
  std::string before = stamp();
  std::string got = Render(*engine, "t");
  std::string after = stamp();
  EXPECT_TRUE(got == before || got == after) << got;
}

TEST_F(ConfigEngine, NowReadsTheClockItIsGiven) {
  Template("t",
           "{{ (now).Year }}-{{ (now).Month }}-{{ (now).Day }} {{ (now).Hour }}:{{ (now).Minute }}:{{ (now).Second }}");
  std::tm local{};
  local.tm_year = 2030 - 1900;
  local.tm_mon = 11;
  local.tm_mday = 31;
  local.tm_hour = 23;
  local.tm_min = 59;
  local.tm_sec = 59;
  local.tm_isdst = -1;
  std::time_t now = std::mktime(&local);
  auto engine = config::initEngine(*env_, [&] { return now; });
  EXPECT_EQ(Render(*engine, "t"), "2030-12-31 23:59:59");
  ++now;  // read at each render
  EXPECT_EQ(Render(*engine, "t"), "2031-1-1 0:0:0");
}

TEST_F(ConfigEngine, MissingTemplateFolderFailsToLoad) {
  fs::remove_all(root_ / "internal" / "templates");
  auto engine = config::initEngine(*env_);
  auto r = engine->Load();
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().Message().find("./../../internal/templates"), std::string::npos) << r.error().Message();
}

}  // namespace

// Cached pages are sent as rendered for the whole local year of the render.
// That holds only while the public templates print nothing of the time but
// the year: these tests fail as soon as one prints more.
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "internal/services/config/engine.h"
#include "lib/view/engine.h"
#include "lib/view/value.h"
#include "tests/support/env/settings.h"
#include "tests/support/clock/local_time.h"

namespace {

namespace fs = std::filesystem;

fs::path RepoRoot() {
  const char* root = std::getenv("TEST_REPO_ROOT");
  return root ? fs::path(root) : fs::path();
}

// The templates of the public pages: all but the administration's.
std::vector<fs::path> PublicTemplates(const fs::path& dir) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    fs::path relative = fs::relative(entry.path(), dir);
    if (*relative.begin() == "admin") continue;
    found.push_back(entry.path());
  }
  return found;
}

bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Every use of `now` inside the actions of `text` that is not `(now).Year`,
// as the action it stands in.
std::vector<std::string> OtherUsesOfNow(std::string_view text) {
  std::vector<std::string> uses;
  for (std::size_t open = text.find("{{"); open != std::string_view::npos; open = text.find("{{", open + 2)) {
    std::size_t close = text.find("}}", open + 2);
    if (close == std::string_view::npos) break;
    std::string_view action = text.substr(open + 2, close - open - 2);
    for (std::size_t at = action.find("now"); at != std::string_view::npos; at = action.find("now", at + 3)) {
      bool starts_name = at == 0 || (!IsNameChar(action[at - 1]) && action[at - 1] != '.' && action[at - 1] != '$');
      bool ends_name = at + 3 == action.size() || !IsNameChar(action[at + 3]);
      if (!starts_name || !ends_name) continue;  // part of another name
      constexpr std::string_view kYear = "(now).Year";
      bool year = at >= 1 && action.substr(at - 1, kYear.size()) == kYear &&
                  (at - 1 + kYear.size() == action.size() || !IsNameChar(action[at - 1 + kYear.size()]));
      if (!year) uses.emplace_back(action);
    }
  }
  return uses;
}

TEST(PageYear, TheRuleCatchesEveryOtherUseOfNow) {
  const std::vector<std::pair<std::string_view, bool>> cases = {
      {"© {{ (now).Year }}", true},
      {"{{- (now).Year -}}", true},
      {"{{ .now }} {{ $.known }} {{ nowrap }} {{ .snow }}", true},  // other names
      {"{{ (now).Month }}", false},
      {"{{ (now).YearDay }}", false},
      {"{{ now }}", false},
      {"{{ $t := now }}{{ $t.Year }}", false},
      {"{{ with now }}{{ .Year }}{{ end }}", false},
      {"{{ (now).Year }} {{ (now).Day }}", false},
  };
  for (auto [text, allowed] : cases) EXPECT_EQ(OtherUsesOfNow(text).empty(), allowed) << text;
}

TEST(PageYear, PublicTemplatesPrintNoTimeButTheYear) {
  fs::path root = RepoRoot();
  ASSERT_FALSE(root.empty()) << "TEST_REPO_ROOT is unset: run the suite through scripts/test";
  std::vector<fs::path> templates = PublicTemplates(root / "internal" / "templates");
  ASSERT_FALSE(templates.empty());
  bool layout_prints_year = false;
  for (const fs::path& path : templates) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    for (const std::string& use : OtherUsesOfNow(text.str())) {
      ADD_FAILURE() << path << " uses `now` for more than the year: {{" << use << "}}. Cached pages would "
                    << "show a stale time: make the rendered bytes' span in ServeCached as short as that.";
    }
    if (path.filename() == "_layout.html") layout_prints_year = text.str().find("(now).Year") != std::string::npos;
  }
  // The rule above would hold trivially if the templates moved away.
  EXPECT_TRUE(layout_prints_year) << "the public layout no longer prints the year";
}

using testclock::LocalTime;

// Public pages rendered through the blog's engine, as the server does, at
// the first and the last second of a year and the first of the next. (The
// article page needs an article: the pages over HTTP show it.)
TEST(PageYear, PublicPagesRenderTheSameAllYearAndChangeWithIt) {
  fs::path root = RepoRoot();
  ASSERT_FALSE(root.empty()) << "TEST_REPO_ROOT is unset: run the suite through scripts/test";
  fs::path previous = fs::current_path();
  fs::current_path(root / "cmd" / "app");  // where the templates resolve
  const auto env = testenv::Settings().Read();
  std::atomic<std::time_t> now{0};
  auto engine = config::initEngine(*env, [&] { return now.load(); });
  auto loaded = engine->Load();
  fs::current_path(previous);
  ASSERT_TRUE(loaded) << loaded.error().Message();

  auto render = [&](std::string_view page, std::time_t at) {
    now = at;
    view::Map data;
    data.Set("title", "Заголовок").Set("pageTitle", "Страница");
    std::string out;
    auto rendered = engine->Render(out, page, data, "_layout");
    EXPECT_TRUE(rendered) << page << ": " << (rendered ? "" : rendered.error().Message());
    return out;
  };
  for (std::string_view page : {"index", "tag"}) {
    SCOPED_TRACE(page);
    std::string first_second = render(page, LocalTime(2030, 1, 1, 0, 0, 0));
    std::string last_second = render(page, LocalTime(2030, 12, 31, 23, 59, 59));
    std::string next_year = render(page, LocalTime(2031, 1, 1, 0, 0, 0));
    EXPECT_EQ(first_second, last_second);
    EXPECT_NE(first_second.find("© 2030"), std::string::npos);
    EXPECT_NE(next_year.find("© 2031"), std::string::npos);
  }
}

}  // namespace

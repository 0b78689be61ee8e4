#include "lib/metrics/dashboard.h"

#include <gtest/gtest.h>

namespace metrics {
namespace {

struct DashboardCase {
  const char* name;
  PageSettings settings;
  std::vector<std::string> contains;
};

PageSettings Unusual() {
  PageSettings settings;
  settings.title = "Метрики <b>& co</b>";
  settings.chart_script = "/x/chart.js?a=1&b=\"2\"";
  settings.links = {{"/a?x=1&y=2", "Статьи & теги"}};
  settings.period = std::chrono::milliseconds(1000);
  return settings;
}

TEST(DashboardTest, SettingsReachThePage) {
  const DashboardCase cases[] = {
      {"defaults",
       PageSettings{},
       {"<script src=\"/admin/metrics/chart.js\"></script>", "<a href=\"/admin\">Статьи</a>",
        "<a href=\"/admin/tag\">Теги</a>", "<title>Метрики · Управление</title>", "const DELAY_MS = 2800;",
        "<html lang=\"ru\">"}},
      {"escaped",
       Unusual(),
       {"<script src=\"/x/chart.js?a=1&amp;b=&#34;2&#34;\"></script>",
        "<a href=\"/a?x=1&amp;y=2\">Статьи &amp; теги</a>",
        "<h1 class=\"page-title\">Метрики &lt;b&gt;&amp; co&lt;/b&gt;</h1>", "const DELAY_MS = 800;"}},
  };
  for (const DashboardCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string page = DashboardHtml(c.settings);
    for (const std::string& part : c.contains) EXPECT_NE(page.find(part), std::string::npos) << part;
    for (const char* marker : {"@title@", "@links@", "@chart_script@", "@delay_ms@"}) {
      EXPECT_EQ(page.find(marker), std::string::npos) << marker;
    }
  }
}

// Everything the page needs besides its data and the chart script is inside
// it: no address of another host, no style sheet or font to fetch.
TEST(DashboardTest, LoadsNothingFromElsewhere) {
  const std::string page = DashboardHtml(PageSettings{});
  for (const char* outside : {"http:", "https:", "src=\"//", "href=\"//", "rel=\"stylesheet\"", "@import", "@font-face", "url("}) {
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
  }
}

}  // namespace
}  // namespace metrics

// Loading the template set from a directory tree.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/lib/view/template_dir.h"

namespace {

using view_test::RenderText;
using view_test::TemplateDir;

TEST(ViewLoad, NamesAreRelativePathsWithoutExtension) {
  TemplateDir dir;
  dir.Add("admin/article.html", "admin article")
      .Add("admin/deep/er/page.html", "deep page")
      .Add("_layout.html", "[{{ embed }}]")
      .Add("notes.txt", "not a template")
      .Add("old.html.bak", "not a template either");
  view::Engine engine(dir.path().string(), ".html");
  auto r = engine.Load();
  ASSERT_TRUE(r) << r.error().Message();
  view::Map data;
  EXPECT_EQ(RenderText(engine, "admin/article", data), "admin article");
  EXPECT_EQ(RenderText(engine, "admin/deep/er/page", data, "_layout"), "[deep page]");
  EXPECT_EQ(RenderText(engine, "notes", data), "ERROR: render: template notes does not exist");
  EXPECT_EQ(RenderText(engine, "notes.txt", data), "ERROR: render: template notes.txt does not exist");
  EXPECT_EQ(RenderText(engine, "old", data), "ERROR: render: template old does not exist");
  EXPECT_EQ(RenderText(engine, "admin/article.html", data),
            "ERROR: render: template admin/article.html does not exist");
}

TEST(ViewLoad, MissingTemplateAndLayoutErrors) {
  TemplateDir dir;
  dir.Add("index.html", "page");
  view::Engine engine(dir.path().string(), ".html");
  ASSERT_TRUE(engine.Load());
  view::Map data;
  EXPECT_EQ(RenderText(engine, "index", data, "_layout"), "ERROR: render: layout _layout does not exist");
  EXPECT_EQ(RenderText(engine, "article", data, "_layout"), "ERROR: render: template article does not exist");
  EXPECT_EQ(RenderText(engine, "index", data), "page");
}

TEST(ViewLoad, MissingDirectoryFailsLoadAndEveryRender) {
  TemplateDir dir;
  const std::string missing = (dir.path() / "no-such-dir").string();
  view::Engine engine(missing, ".html");
  auto r = engine.Load();
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().Message().find(missing), std::string::npos) << r.error().Message();
  // Marked loaded: the load is not tried again, even once the folder exists.
  dir.Add("no-such-dir/index.html", "page");
  EXPECT_TRUE(engine.Load());
  EXPECT_EQ(RenderText(engine, "index", view::Map{}), "ERROR: render: template index does not exist");
}

TEST(ViewLoad, FirstParseErrorStopsTheWalkAndEarlierTemplatesStay) {
  TemplateDir dir;
  dir.Add("a/first.html", "first")
      .Add("b.html", "fine\nstill fine\n<a href={{ .x }}>")
      .Add("c.html", "never read");
  view::Engine engine(dir.path().string(), ".html");
  auto r = engine.Load();
  ASSERT_FALSE(r);
  const std::string& m = r.error().Message();
  EXPECT_NE(m.find((dir.path() / "b.html").string() + ":3: "), std::string::npos) << m;
  EXPECT_EQ(RenderText(engine, "a/first", view::Map{}), "first");
  EXPECT_EQ(RenderText(engine, "c", view::Map{}), "ERROR: render: template c does not exist");
}

TEST(ViewLoad, RenderLoadsOnFirstUse) {
  TemplateDir dir;
  dir.Add("index.html", "{{ .s }}");
  view::Engine engine(dir.path().string(), ".html");
  view::Map data;
  data.Set("s", "lazy");
  EXPECT_EQ(RenderText(engine, "index", data), "lazy");
}

TEST(ViewLoad, RenderOnFirstUseFromManyThreadsLoadsOnce) {
  TemplateDir dir;
  for (int i = 0; i < 50; ++i) {
    // Appended: "p" + a string is a false -Wrestrict of GCC 12 at -O3.
    dir.Add(std::string("p").append(std::to_string(i)).append(".html"), std::string("page ").append(std::to_string(i)));
  }
  view::Engine engine(dir.path().string(), ".html");
  std::vector<std::string> got(8);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < got.size(); ++t) {
    threads.emplace_back([&, t] { got[t] = RenderText(engine, "p49", view::Map{}); });
  }
  for (auto& th : threads) th.join();
  for (const auto& g : got) EXPECT_EQ(g, "page 49");
}

TEST(ViewLoad, UnreadableFileIsAnError) {
  TemplateDir dir;
  dir.Add("a.html", "a");
  // A dangling link named like a template cannot be read.
  std::filesystem::create_symlink(dir.path() / "nowhere", dir.path() / "b.html");
  view::Engine engine(dir.path().string(), ".html");
  auto r = engine.Load();
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().Message().find("b.html"), std::string::npos) << r.error().Message();
  EXPECT_EQ(RenderText(engine, "a", view::Map{}), "a");
}

TEST(ViewLoad, OtherDelimitersAndLayoutFunction) {
  TemplateDir dir;
  dir.Add("page.html", "<p>[[ .s ]] {{ .s }}</p>").Add("frame.html", "<main>[[ yield ]]</main>");
  view::Engine engine(dir.path().string(), ".html", "[[", "]]", "yield");
  view::Map data;
  data.Set("s", "<x>");
  EXPECT_EQ(RenderText(engine, "page", data, "frame"), "<main><p>&lt;x&gt; {{ .s }}</p></main>");
}

}  // namespace

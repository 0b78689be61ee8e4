// Rendering: layouts and embed, the output buffer, concurrent renders.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/lib/view/template_dir.h"

namespace {

using view_test::RenderText;
using view_test::TemplateDir;

class ViewLayouts : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Add("_layout.html", "<html><title>{{ .title }}</title><main>{{ embed }}</main></html>")
        .Add("bare.html", "<html>no page here</html>")
        .Add("twice.html", "{{ embed }}|{{ embed }}")
        .Add("index.html", "<h1>{{ .title }}</h1>{{ template \"part\" . }}")
        .Add("part.html", "<p>{{ $.title }}</p>")
        .Add("embeds.html", "a{{ embed }}b")
        .Add("broken.html", "<p>before</p>{{ .missing.Field }}<p>after</p>");
    data_.Set("title", "T&T");
  }
  TemplateDir dir_;
  view::Map data_;
};

TEST_F(ViewLayouts, PageIsPlacedWhereTheLayoutEmbedsIt) {
  view::Engine engine(dir_.path().string(), ".html");
  EXPECT_EQ(RenderText(engine, "index", data_, "_layout"),
            "<html><title>T&amp;T</title><main><h1>T&amp;T</h1><p>T&amp;T</p></main></html>");
  EXPECT_EQ(RenderText(engine, "index", data_, "twice"), "<h1>T&amp;T</h1><p>T&amp;T</p>|<h1>T&amp;T</h1><p>T&amp;T</p>");
}

TEST_F(ViewLayouts, LayoutWithoutEmbedRendersWithoutThePage) {
  view::Engine engine(dir_.path().string(), ".html");
  EXPECT_EQ(RenderText(engine, "index", data_, "bare"), "<html>no page here</html>");
}

TEST_F(ViewLayouts, EmbedWithoutLayoutIsAnError) {
  view::Engine engine(dir_.path().string(), ".html");
  EXPECT_EQ(RenderText(engine, "embeds", data_), "ERROR: template: embeds:1: embed outside a layout");
}

TEST_F(ViewLayouts, LayoutEmbeddingItselfStopsAtTheNestingLimit) {
  view::Engine engine(dir_.path().string(), ".html");
  std::string got = RenderText(engine, "embeds", data_, "embeds");
  EXPECT_TRUE(got.starts_with("ERROR: template: embeds: templates nested deeper than")) << got;
}

TEST_F(ViewLayouts, FailedRenderLeavesTheBufferAsItWas) {
  view::Engine engine(dir_.path().string(), ".html");
  std::string out = "kept";
  auto r = engine.Render(out, "broken", data_, "_layout");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Message(), "template: broken:1: field Field read through an absent reference");
  EXPECT_EQ(out, "kept");
  ASSERT_FALSE(engine.Render(out, "nope", data_, "_layout"));
  ASSERT_FALSE(engine.Render(out, "index", data_, "nope"));
  EXPECT_EQ(out, "kept");
  ASSERT_TRUE(engine.Render(out, "part", data_));
  EXPECT_EQ(out, "kept<p>T&amp;T</p>");
}

TEST_F(ViewLayouts, ErrorsAreNotRemembered) {
  view::Engine engine(dir_.path().string(), ".html");
  view::Map good;
  good.Set("missing", view::Map{});
  ASSERT_TRUE(RenderText(engine, "broken", data_).starts_with("ERROR: "));
  // A map has no fields that are not set: the read is absent, not an error.
  EXPECT_EQ(RenderText(engine, "broken", good), "<p>before</p><p>after</p>");
}

// Two threads render different pages through the same layout, many times:
// each output must be exactly its own page.
TEST(ViewConcurrency, RendersNeverMix) {
  TemplateDir dir;
  dir.Add("_layout.html", "<main>{{ embed }}</main><footer>{{ .who }}</footer>")
      .Add("a.html", "{{ range .items }}<a>{{ . }}</a>{{ end }}")
      .Add("b.html", "{{ range .items }}<b>{{ . }}</b>{{ end }}");
  view::Engine engine(dir.path().string(), ".html");
  ASSERT_TRUE(engine.Load());

  auto make = [](const char* who, const char* tag) {
    view::Map m;
    std::vector<std::string> items;
    std::string expected = "<main>";
    for (int i = 0; i < 50; ++i) {
      items.push_back(std::string(who) + std::to_string(i));
      expected += std::string("<") + tag + ">" + items.back() + "</" + tag + ">";
    }
    m.Set("who", who).Set("items", std::move(items));
    return std::pair{std::move(m), expected + "</main><footer>" + who + "</footer>"};
  };
  auto [data_a, want_a] = make("alpha", "a");
  auto [data_b, want_b] = make("beta", "b");

  auto worker = [&engine](const char* page, const view::Map& data, const std::string& want, int& bad) {
    for (int i = 0; i < 3000; ++i) {
      std::string out;
      if (!engine.Render(out, page, data, "_layout") || out != want) ++bad;
    }
  };
  int bad_a = 0, bad_b = 0;
  std::thread ta(worker, "a", std::cref(data_a), std::cref(want_a), std::ref(bad_a));
  std::thread tb(worker, "b", std::cref(data_b), std::cref(want_b), std::ref(bad_b));
  ta.join();
  tb.join();
  EXPECT_EQ(bad_a, 0);
  EXPECT_EQ(bad_b, 0);
}

}  // namespace

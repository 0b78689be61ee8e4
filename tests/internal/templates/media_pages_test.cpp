// The administration's picture pages and the picture picker's partial.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "internal/dto/view_fields.h"
#include "internal/services/config/engine.h"
#include "tests/internal/templates/pages_fixture.h"

namespace templates_test {
namespace {

namespace fs = std::filesystem;

using MediaTemplates = Pages;

dto::MediaPictureDTO Picture(std::string name, int64_t width, int64_t height, bool added) {
  return {.Name = name,
          .URL = "/media/" + name,
          .Width = width,
          .Height = height,
          .Bytes = 34816,
          .SizeText = "34 КБ",
          .Added = added,
          .Variants = {}};
}

view::Map ListPage(std::vector<dto::MediaPictureDTO> pictures, std::vector<std::string> refused) {
  view::Map data;
  data.Set("section", "media")
      .Set("title", "Картинки")
      .Set("pictures", std::move(pictures))
      .Set("refused", std::move(refused))
      .Set("limit", "4 МБ")
      .Set("limitBytes", int64_t{4194304});
  return data;
}

TEST_F(MediaTemplates, ListShowsEachPictureWithItsSizeAndMarks) {
  const std::string sized = "ba7816bf8f01cfea414140de5dae2223.png";
  const std::string unreadable = "00000000000000000000000000000000.gif";
  const std::string html =
      Render("admin/media",
             ListPage({Picture(sized, 300, 17, true), Picture(unreadable, 0, 0, false)},
                      {"«<b>x</b>.svg»: SVG не принимается — в нём может быть скрипт."}),
             "admin/_layout");
  EXPECT_NE(html.find("<title>Картинки · Управление · Кварцель</title>"), std::string::npos);
  EXPECT_NE(html.find("<a href=\"/admin/media\" class=\"is-current\" aria-current=\"page\">Картинки</a>"),
            std::string::npos);
  EXPECT_NE(html.find("<link rel=\"stylesheet\" href=\"/css/media.css?v=v7\">"), std::string::npos);
  EXPECT_NE(html.find("<script src=\"/js/media.js?v=v7\" defer></script>"), std::string::npos);
  EXPECT_NE(html.find("<form class=\"panel media-upload\" method=\"post\" action=\"/admin/media\" "
                      "enctype=\"multipart/form-data\" data-limit=\"4194304\">"),
            std::string::npos);
  EXPECT_NE(html.find("name=\"file\" type=\"file\" multiple"), std::string::npos);
  EXPECT_NE(html.find("всего не больше 4 МБ за одну загрузку"), std::string::npos);
  EXPECT_NE(html.find("<li>«&lt;b&gt;x&lt;/b&gt;.svg»: SVG не принимается — в нём может быть скрипт.</li>"),
            std::string::npos);

  EXPECT_NE(html.find("<li class=\"media-item media-item--added\" id=\"media-" + sized + "\">"), std::string::npos);
  EXPECT_NE(html.find("<img src=\"/media/" + sized + "\" alt=\"\" loading=\"lazy\" width=\"300\" height=\"17\">"),
            std::string::npos);
  EXPECT_NE(html.find("300 × 17 · 34 КБ · <span class=\"media-item__added\">"), std::string::npos);
  EXPECT_NE(html.find("data-copy=\"/media/" + sized + "\""), std::string::npos);
  EXPECT_NE(html.find("href=\"/admin/media/delete/" + sized + "\""), std::string::npos);
  // A picture whose size is unknown gets no made-up one.
  EXPECT_NE(html.find("<li class=\"media-item\" id=\"media-" + unreadable + "\">"), std::string::npos);
  EXPECT_NE(html.find("<img src=\"/media/" + unreadable + "\" alt=\"\" loading=\"lazy\">"), std::string::npos);
  EXPECT_EQ(html.find("media-item__variants"), std::string::npos) << "no variants, no list of them";
}

TEST_F(MediaTemplates, ListShowsTheVariantsOfAPicture) {
  dto::MediaPictureDTO picture = Picture("ba7816bf8f01cfea414140de5dae2223.jpg", 3000, 2000, false);
  picture.Variants = {
      {.URL = "/media/ba7816bf8f01cfea414140de5dae2223-480.avif", .Format = "AVIF", .Width = 480, .Height = 320,
       .SizeText = "9 КБ"},
      {.URL = "/media/ba7816bf8f01cfea414140de5dae2223-480.jpg", .Format = "JPEG", .Width = 480, .Height = 320,
       .SizeText = "31 КБ"},
  };
  const std::string html = Render("admin/media", ListPage({picture}, {}), "admin/_layout");
  EXPECT_NE(html.find("<ul class=\"media-item__variants\" aria-label=\"Варианты для читателей\">\n"
                      "        <li><a href=\"/media/ba7816bf8f01cfea414140de5dae2223-480.avif\" target=\"_blank\" "
                      "rel=\"noopener\">AVIF 480 × 320</a> · 9 КБ</li>\n"
                      "        <li><a href=\"/media/ba7816bf8f01cfea414140de5dae2223-480.jpg\" target=\"_blank\" "
                      "rel=\"noopener\">JPEG 480 × 320</a> · 31 КБ</li>\n"
                      "      </ul>"),
            std::string::npos)
      << html;
}

TEST_F(MediaTemplates, EmptyListSaysSo) {
  const std::string html = Render("admin/media", ListPage({}, {}), "admin/_layout");
  EXPECT_NE(html.find("Картинок пока нет"), std::string::npos);
  EXPECT_EQ(html.find("media-refused"), std::string::npos) << "no refusals shown";
}

TEST_F(MediaTemplates, DeletionAsksAboutThePicture) {
  view::Map data;
  data.Set("section", "media").Set("title", "Удаление картинки")
      .Set("picture", Picture("ba7816bf8f01cfea414140de5dae2223.webp", 640, 480, false));
  const std::string html = Render("admin/media_delete", data, "admin/_layout");
  EXPECT_NE(html.find("<form class=\"form form--narrow panel\" method=\"post\">"), std::string::npos);
  EXPECT_NE(html.find("src=\"/media/ba7816bf8f01cfea414140de5dae2223.webp\" alt=\"\" width=\"640\" height=\"480\">"),
            std::string::npos);
  EXPECT_NE(html.find("<button class=\"button button--danger\" type=\"submit\">Да, удалить</button>"),
            std::string::npos);
}

// The picker partial as a page includes it: given the id of its field as a
// text ({{ template "admin/partials/media_picker" "image" }}).
TEST(MediaPickerPartial, NamesItsFieldAndLoadsItsScript) {
  const char* root = std::getenv("TEST_REPO_ROOT");
  ASSERT_NE(root, nullptr) << "TEST_REPO_ROOT is unset: run the suite through scripts/test";
  char pattern[] = "/tmp/blog-picker-test.XXXXXX";
  const fs::path temp = ::mkdtemp(pattern);
  fs::create_directories(temp / "cmd" / "app");
  fs::create_directories(temp / "internal" / "templates" / "admin" / "partials");
  fs::copy_file(fs::path(root) / "internal/templates/admin/partials/media_picker.html",
                temp / "internal/templates/admin/partials/media_picker.html");
  std::ofstream(temp / "internal/templates/form.html")
      << "<input id=\"image\">{{ template \"admin/partials/media_picker\" \"image\" }}"
         "<input id=\"a&quot;b\">{{ template \"admin/partials/media_picker\" .odd }}";

  const fs::path previous = fs::current_path();
  fs::current_path(temp / "cmd" / "app");
  const auto env = testenv::Settings().Set("STATIC_VERSION", "v7").Read();
  auto engine = config::initEngine(*env);
  auto loaded = engine->Load();
  std::string out;
  view::Map data;
  data.Set("odd", "a\"b");
  auto rendered = loaded ? engine->Render(out, "form", data, "") : errors::Result<>(loaded);
  fs::current_path(previous);
  fs::remove_all(temp);

  ASSERT_TRUE(rendered) << rendered.error().Message();
  EXPECT_NE(out.find("<button class=\"button button--small button--ghost media-picker__open\" type=\"button\" "
                     "data-media-picker=\"image\" aria-haspopup=\"dialog\">Выбрать</button>"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("data-media-picker=\"a&#34;b\""), std::string::npos) << out;
  EXPECT_NE(out.find("<script src=\"/js/media-picker.js?v=v7\" defer></script>"), std::string::npos);
  EXPECT_NE(out.find("<link rel=\"stylesheet\" href=\"/css/media.css?v=v7\">"), std::string::npos);
}

}  // namespace
}  // namespace templates_test

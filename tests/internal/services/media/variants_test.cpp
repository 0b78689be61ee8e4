// The variants' widths and names, and the pass that gives stored pictures
// the variants they lack.
#include "internal/services/media/variants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>

#include "internal/services/media/library.h"
#include "internal/services/media/missing_variants.h"
#include "internal/services/media/stored_name.h"
#include "tests/internal/services/media/temp_folder.h"
#include "tests/support/pictures/pictures.h"

namespace {

namespace fs = std::filesystem;

TEST(MediaVariants, WidthsNeverExceedThePicture) {
  struct Case {
    uint32_t width;
    std::vector<uint32_t> widths;
  } cases[] = {
      {4000, {480, 960, 1600}}, {1600, {480, 960, 1600}}, {1601, {480, 960, 1600}}, {1200, {480, 960, 1200}},
      {960, {480, 960}},        {961, {480, 960, 961}},    {480, {480}},             {200, {200}},
      {1, {1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(media::VariantWidths(c.width), c.widths) << c.width;
    // The widest variant, decoded again, plans the same widths.
    EXPECT_EQ(media::VariantWidths(c.widths.back()), c.widths) << c.width;
  }
}

TEST(MediaVariants, NamesAndTheirShape) {
  const std::string stored = "0123456789abcdef0123456789abcdef.jpg";
  EXPECT_EQ(media::VariantName(stored, 960, picture::Format::Avif), "0123456789abcdef0123456789abcdef-960.avif");
  EXPECT_EQ(media::VariantFormats(picture::Format::Jpeg),
            (std::vector<picture::Format>{picture::Format::Avif, picture::Format::Webp, picture::Format::Jpeg}));
  EXPECT_EQ(media::VariantFormats(picture::Format::Webp),
            (std::vector<picture::Format>{picture::Format::Avif, picture::Format::Webp}));
  struct Case {
    std::string name;
    bool variant;
  } cases[] = {
      {"0123456789abcdef0123456789abcdef-960.avif", true},
      {"0123456789abcdef0123456789abcdef-1.png", true},
      {"0123456789abcdef0123456789abcdef-12345.gif", true},
      {"0123456789abcdef0123456789abcdef-123456.gif", false},
      {"0123456789abcdef0123456789abcdef-0960.webp", false},
      {"0123456789abcdef0123456789abcdef-.webp", false},
      {"0123456789abcdef0123456789abcdef-960.svg", false},
      {"0123456789ABCDEF0123456789abcdef-960.avif", false},
      {"0123456789abcdef0123456789abcde-960.avif", false},
      {"0123456789abcdef0123456789abcdef.jpg", false},
      {"../3456789abcdef0123456789abcdef-960.avif", false},
  };
  for (const Case& c : cases) EXPECT_EQ(media::IsVariantName(c.name), c.variant) << c.name;
  EXPECT_TRUE(media::IsVariantOf("0123456789abcdef0123456789abcdef-960.avif", stored));
  EXPECT_FALSE(media::IsVariantOf("1123456789abcdef0123456789abcdef-960.avif", stored));
}

// Pictures stored before variants existed get them in one pass; a second
// pass decodes and writes nothing; a picture libvips cannot decode is told
// and left alone.
TEST(MediaVariants, MissingVariantsAreMadeOnceAndOnlyOnce) {
  media_test::TempFolder temp;
  const fs::path folder = temp.Path() / "media";
  const media::Library library(folder.string(), "/media/");
  const std::string jpeg = testpictures::Read("wide.jpg");
  const std::string png = testpictures::Read("wide-alpha.png");
  std::string broken = jpeg.substr(0, jpeg.find("\xFF\xDA"));
  broken += "\xFF\xD9";
  for (const std::string& bytes : {jpeg, png, broken}) ASSERT_TRUE(library.Save(bytes, picture::Inspect(bytes)->format));
  const std::string jpeg_hash = media::StoredName(jpeg, picture::Format::Jpeg)->substr(0, 32);
  const std::string png_hash = media::StoredName(png, picture::Format::Png)->substr(0, 32);
  const std::string broken_name = *media::StoredName(broken, picture::Format::Jpeg);

  const media::VariantMaker maker;
  std::vector<std::string> lines;
  auto told = [&](std::string_view line) { lines.emplace_back(line); };
  auto first = media::MakeMissingVariants(library, maker, told);
  ASSERT_TRUE(first) << first.error().Message();
  EXPECT_EQ(first->pictures, 3);
  EXPECT_EQ(first->completed, 2);
  EXPECT_EQ(first->undecodable, 1);
  std::set<std::string> variants;
  for (const std::string& name : media_test::Names(folder)) {
    if (media::IsVariantName(name)) variants.insert(name);
  }
  EXPECT_EQ(variants, (std::set<std::string>{jpeg_hash + "-300.avif", jpeg_hash + "-300.webp", jpeg_hash + "-300.jpg",
                                             png_hash + "-300.avif", png_hash + "-300.webp", png_hash + "-300.png"}));
  for (const std::string& name : variants) {
    std::ifstream in(folder / name, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    const auto found = picture::Inspect(bytes);
    ASSERT_TRUE(found.has_value()) << name;
    EXPECT_EQ(found->size, (picture::Size{300, 17})) << name;
  }
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [&](const std::string& line) { return line.starts_with(broken_name + ": not decoded"); }));

  const auto written = fs::last_write_time(folder / (jpeg_hash + "-300.avif"));
  auto second = media::MakeMissingVariants(library, maker, told);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->completed, 0);
  EXPECT_EQ(fs::last_write_time(folder / (jpeg_hash + "-300.avif")), written);

  // Removing a picture removes its variants, and only its own.
  ASSERT_TRUE(library.Remove(jpeg_hash + ".jpg").value_or(false));
  for (const std::string& name : media_test::Names(folder)) EXPECT_FALSE(name.starts_with(jpeg_hash)) << name;
  EXPECT_TRUE(fs::exists(folder / (png_hash + "-300.png")));
}

}  // namespace

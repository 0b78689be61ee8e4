#include "lib/picture/picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/pictures/pictures.h"

namespace {

using picture::Format;
using picture::Picture;
using picture::Size;

std::string Be32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
std::string Be16(uint32_t v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }
std::string Le16(uint32_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }
std::string Le32(uint32_t v) { return Le16(v) + Le16(v >> 16); }
std::string Bytes(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes) out.push_back(static_cast<char>(b));
  return out;
}

// A PNG up to the end of IHDR with its CRC (the CRC is not checked).
std::string Png(uint32_t width, uint32_t height, int depth = 8, int color = 6, uint32_t ihdr_length = 13,
                std::string_view type = "IHDR") {
  return std::string("\x89PNG\r\n\x1a\n", 8) + Be32(ihdr_length) + std::string(type) + Be32(width) + Be32(height) +
         Bytes({depth, color, 0, 0, 0}) + Be32(0);
}

std::string Gif(uint32_t width, uint32_t height) { return "GIF89a" + Le16(width) + Le16(height) + Bytes({0, 0, 0}); }

// A JPEG segment: marker and content, the length counting itself.
std::string Segment(int marker, const std::string& content) {
  return Bytes({0xFF, marker}) + Be16(static_cast<uint32_t>(content.size() + 2)) + content;
}
std::string Sof(int marker, uint32_t width, uint32_t height) {
  return Segment(marker, Bytes({8}) + Be16(height) + Be16(width) + Bytes({1, 1, 0x11, 0}));
}
const std::string kSoi = Bytes({0xFF, 0xD8});
const std::string kApp0 = Segment(0xE0, std::string("JFIF\0\1\1\0\0\1\0\1\0\0", 14));

std::string Riff(std::string_view fourcc, const std::string& payload) {
  std::string chunk = std::string(fourcc) + Le32(static_cast<uint32_t>(payload.size())) + payload;
  return "RIFF" + Le32(static_cast<uint32_t>(chunk.size() + 4)) + "WEBP" + chunk;
}

std::string Box(std::string_view type, const std::string& content) {
  return Be32(static_cast<uint32_t>(content.size() + 8)) + std::string(type) + content;
}
std::string FullBox(std::string_view type, int version, uint32_t flags, const std::string& content) {
  return Box(type, Bytes({version}) + Be32(flags).substr(1) + content);
}
std::string Ispe(uint32_t width, uint32_t height) { return FullBox("ispe", 0, 0, Be32(width) + Be32(height)); }
const std::string kFtyp = Box("ftyp", "avif" + Be32(0) + "avifmif1miaf");

// An AVIF head whose primary item 2 is associated (ipma version 0, 8-bit
// indices) with `associated`, 1-based indices into `properties`.
std::string Avif(const std::string& properties, const std::vector<int>& associated) {
  std::string entries = Be32(1) + Be16(2) + Bytes({static_cast<int>(associated.size())});
  for (int index : associated) entries += Bytes({0x80 | index});  // marked essential
  std::string iprp = Box("iprp", Box("ipco", properties) + FullBox("ipma", 0, 0, entries));
  return kFtyp + FullBox("meta", 0, 0, FullBox("pitm", 0, 0, Be16(2)) + iprp);
}

TEST(Picture, ReadsFixturesMadeByRealEncoders) {
  struct Case {
    const char* file;
    Picture want;
  } cases[] = {
      {"wide.png", {Format::Png, {300, 17}}},
      {"wide-alpha.png", {Format::Png, {300, 17}}},
      {"dot.png", {Format::Png, {1, 1}}},
      {"wide.jpg", {Format::Jpeg, {300, 17}}},
      {"wide-progressive.jpg", {Format::Jpeg, {300, 17}}},
      {"wide.gif", {Format::Gif, {300, 17}}},
      {"wide-lossy.webp", {Format::Webp, {300, 17}}},
      {"wide-lossless.webp", {Format::Webp, {300, 17}}},
      {"wide-alpha.webp", {Format::Webp, {300, 17}}},
      {"long-lossless.webp", {Format::Webp, {16383, 2}}},
      {"wide.avif", {Format::Avif, {300, 17}}},
      {"wide-alpha.avif", {Format::Avif, {300, 17}}},
      {"grid.avif", {Format::Avif, {256, 128}}},
  };
  for (const Case& c : cases) {
    const std::string bytes = testpictures::Read(c.file);
    EXPECT_EQ(picture::Sniff(bytes), c.want.format) << c.file;
    EXPECT_EQ(picture::Inspect(bytes), c.want) << c.file;
  }
}

// A caller that read only the start of a file may ask again with more: a
// prefix gives the right answer or none, never a wrong one.
TEST(Picture, PrefixesGiveTheSizeOrNoneNeverAnother) {
  for (const char* file : {"wide.png", "wide.jpg", "wide-progressive.jpg", "wide.gif", "wide-lossy.webp",
                           "wide-lossless.webp", "wide-alpha.webp", "wide.avif", "wide-alpha.avif", "grid.avif"}) {
    const std::string bytes = testpictures::Read(file);
    const std::optional<Picture> whole = picture::Inspect(bytes);
    ASSERT_TRUE(whole) << file;
    std::size_t first_known = bytes.size();
    for (std::size_t n = 0; n < bytes.size(); ++n) {
      std::optional<Picture> part = picture::Inspect(std::string_view(bytes).substr(0, n));
      if (!part) continue;
      EXPECT_EQ(*part, *whole) << file << " cut to " << n;
      first_known = std::min(first_known, n);
    }
    // Headers sit before the picture data: a prefix is enough.
    EXPECT_LT(first_known, bytes.size()) << file;
  }
}

TEST(Picture, ReadsHeadersBuiltByHand) {
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<Picture> want;
  } cases[] = {
      {"PNG at its side limit", Png(0x7FFFFFFF, 70000), Picture{Format::Png, {0x7FFFFFFF, 70000}}},
      {"PNG grey 16-bit", Png(3, 2, 16, 0), Picture{Format::Png, {3, 2}}},
      {"GIF87a", "GIF87a" + Gif(640, 480).substr(6), Picture{Format::Gif, {640, 480}}},
      {"JPEG frame after other segments and fill bytes",
       kSoi + kApp0 + Bytes({0xFF, 0xFF}) + Segment(0xDB, std::string(65, '\1')) + Segment(0xC4, "x") +
           Sof(0xC0, 1024, 768),
       Picture{Format::Jpeg, {1024, 768}}},
      {"JPEG extended sequential SOF1", kSoi + Sof(0xC1, 5, 6), Picture{Format::Jpeg, {5, 6}}},
      {"JPEG lossless arithmetic SOF15", kSoi + Sof(0xCF, 65535, 1), Picture{Format::Jpeg, {65535, 1}}},
      {"JPEG restart markers stand alone", kSoi + Bytes({0xFF, 0xD0}) + Sof(0xC2, 7, 8), Picture{Format::Jpeg, {7, 8}}},
      {"WebP extended at its 24-bit limit",
       Riff("VP8X", Bytes({0x10, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x00, 0x01, 0x00})),
       Picture{Format::Webp, {1 << 24, 257}}},
      {"AVIF with the primary item's ispe second", Avif(Ispe(64, 64) + Ispe(300, 200), {2}),
       Picture{Format::Avif, {300, 200}}},
      {"AVIF brand only among the compatible ones", Box("ftyp", "mif1" + Be32(0) + "mif1avif") +
                                                        FullBox("meta", 0, 0, Box("iprp", Box("ipco", Ispe(9, 4)))),
       Picture{Format::Avif, {9, 4}}},
      {"AVIF image sequence brand", Box("ftyp", "avis" + Be32(0)) +
                                        FullBox("meta", 0, 0, Box("iprp", Box("ipco", Ispe(9, 4)))),
       Picture{Format::Avif, {9, 4}}},
      {"AVIF with a 64-bit box size and a box to the end",
       kFtyp + Be32(1) + "free" + std::string(4, '\0') + Be32(16) +
           Be32(0) + "meta" + std::string(4, '\0') + Box("iprp", Box("ipco", Ispe(12, 34))),
       Picture{Format::Avif, {12, 34}}},

      {"HTML named like a picture", "<!DOCTYPE html><html><body>hi</body></html>", std::nullopt},
      {"SVG", "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\"/>", std::nullopt},
      {"empty", "", std::nullopt},
      {"PNG signature alone", Png(3, 2).substr(0, 8), std::nullopt},
      {"PNG cut inside IHDR", Png(3, 2).substr(0, 20), std::nullopt},
      {"PNG first chunk not IHDR", Png(3, 2, 8, 6, 13, "IDAT"), std::nullopt},
      {"PNG IHDR of a wrong length", Png(3, 2, 8, 6, 12), std::nullopt},
      {"PNG zero width", Png(0, 2), std::nullopt},
      {"PNG side over 2^31-1", Png(0x80000000, 2), std::nullopt},
      {"PNG bit depth its colour type lacks", Png(3, 2, 4, 2), std::nullopt},
      {"PNG unknown colour type", Png(3, 2, 8, 5), std::nullopt},
      {"GIF zero height", Gif(10, 0), std::nullopt},
      {"GIF cut before its screen flags", Gif(10, 10).substr(0, 11), std::nullopt},
      {"GIF of another version", "GIF90a" + Gif(1, 1).substr(6), std::nullopt},
      {"JPEG scan before any frame", kSoi + kApp0 + Segment(0xDA, "abc") + Sof(0xC0, 1, 1), std::nullopt},
      {"JPEG end of image first", kSoi + Bytes({0xFF, 0xD9}) + Sof(0xC0, 1, 1), std::nullopt},
      {"JPEG frame whose height comes later (DNL)", kSoi + Sof(0xC0, 8, 0), std::nullopt},
      {"JPEG stray byte between segments", kSoi + kApp0 + "x" + Sof(0xC0, 1, 1), std::nullopt},
      {"JPEG segment length below two", kSoi + Bytes({0xFF, 0xE1, 0, 1}) + Sof(0xC0, 1, 1), std::nullopt},
      {"JPEG frame header cut short", (kSoi + Sof(0xC0, 300, 17)).substr(0, 9), std::nullopt},
      {"JPEG segment past the end", kSoi + Bytes({0xFF, 0xE1, 0xFF, 0xFF, 1, 2, 3}), std::nullopt},
      {"JPEG DHT is not a frame", kSoi + Sof(0xC4, 3, 3), std::nullopt},
      {"JPEG SOI without a marker after it", kSoi + "JFIF", std::nullopt},
      {"WebP of an unknown first chunk", Riff("ALPH", std::string(10, '\0')), std::nullopt},
      {"WebP lossy inter frame", Riff("VP8 ", Bytes({1, 0, 0, 0x9D, 1, 0x2A, 10, 0, 10, 0})), std::nullopt},
      {"WebP lossy without its start code", Riff("VP8 ", Bytes({0, 0, 0, 0x9D, 1, 0x2B, 10, 0, 10, 0})), std::nullopt},
      {"WebP lossy of zero width", Riff("VP8 ", Bytes({0, 0, 0, 0x9D, 1, 0x2A, 0, 0xC0, 10, 0})), std::nullopt},
      {"WebP lossless of another version", Riff("VP8L", Bytes({0x2F, 0, 0, 0, 0x20})), std::nullopt},
      {"WebP lossless without its signature", Riff("VP8L", Bytes({0x2E, 0, 0, 0, 0})), std::nullopt},
      {"WebP extended cut short", Riff("VP8X", Bytes({0, 0, 0, 0, 1, 0, 0, 1})), std::nullopt},
      {"RIFF of another kind", "RIFF" + Le32(4) + "WAVEfmt ", std::nullopt},
      {"ISO file without an AVIF brand", Box("ftyp", "mif1" + Be32(0) + "heic") +
                                             FullBox("meta", 0, 0, Box("iprp", Box("ipco", Ispe(9, 4)))),
       std::nullopt},
      {"AVIF without meta", kFtyp + Box("mdat", "xxxx"), std::nullopt},
      {"AVIF whose meta runs past the end", kFtyp + Be32(4000) + "meta" + std::string(20, '\0'), std::nullopt},
      {"AVIF whose primary item has no ispe", Avif(Ispe(64, 64) + Box("pixi", "x"), {2}), std::nullopt},
      {"AVIF association past the properties", Avif(Ispe(64, 64), {5}), std::nullopt},
      {"AVIF ispe of zero width", Avif(Ispe(0, 64), {1}), std::nullopt},
      {"AVIF box smaller than its header", kFtyp + Be32(3) + "meta" + Ispe(1, 1), std::nullopt},
      {"ftyp box cut short", Box("ftyp", "avif" + Be32(0)).substr(0, 14), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(picture::Inspect(c.bytes), c.want) << c.name;
  }
}

// Each reader alone refuses what another format's signature starts.
TEST(Picture, ReadSizeRefusesOtherFormats) {
  const std::string png = testpictures::Read("wide.png");
  for (Format other : {Format::Jpeg, Format::Gif, Format::Webp, Format::Avif}) {
    EXPECT_EQ(picture::ReadSize(other, png), std::nullopt) << picture::Name(other);
  }
  EXPECT_EQ(picture::ReadSize(Format::Png, png), (Size{300, 17}));
}

}  // namespace

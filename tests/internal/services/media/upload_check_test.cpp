#include "internal/services/media/upload_check.h"

#include <gtest/gtest.h>

#include <variant>

#include "tests/support/pictures/pictures.h"

namespace {

using picture::Format;
using picture::Picture;

form::File Sent(std::string filename, std::string content, std::string content_type = "application/octet-stream") {
  return form::File{"file", std::move(filename), std::move(content_type), std::move(content)};
}

// What CheckUpload said, as text: "PNG 300x17" or the message.
std::string Verdict(const form::File& file) {
  auto checked = media::CheckUpload(file);
  if (auto* found = std::get_if<Picture>(&checked)) {
    return std::string(picture::Name(found->format)) + " " + std::to_string(found->size.width) + "x" +
           std::to_string(found->size.height);
  }
  return std::get<std::string>(checked);
}

TEST(MediaUploadCheck, TakesPicturesByTheirBytesAlone) {
  const std::string png = testpictures::Read("wide.png");
  const std::string svg = "<?xml version=\"1.0\"?>\n<!-- drawn -->\n<svg xmlns=\"http://www.w3.org/2000/svg\">"
                          "<script>alert(1)</script></svg>";
  struct Case {
    form::File file;
    std::string want;
  } cases[] = {
      {Sent("wide.png", png, "image/png"), "PNG 300x17"},
      {Sent("photo.jpg", png, "image/jpeg"), "PNG 300x17"},
      {Sent("", png, ""), "PNG 300x17"},
      {Sent("a.jpg", testpictures::Read("wide-progressive.jpg")), "JPEG 300x17"},
      {Sent("a.gif", testpictures::Read("wide.gif")), "GIF 300x17"},
      {Sent("a.webp", testpictures::Read("wide-alpha.webp")), "WebP 300x17"},
      {Sent("a.avif", testpictures::Read("grid.avif")), "AVIF 256x128"},

      {Sent("empty.png", "", "image/png"), "«empty.png»: файл пустой."},
      {Sent("drawing.svg", svg, "image/svg+xml"), "«drawing.svg»: SVG не принимается — в нём может быть скрипт."},
      {Sent("drawing.png", "\xEF\xBB\xBF  <svg onload=\"alert(1)\"/>", "image/png"),
       "«drawing.png»: SVG не принимается — в нём может быть скрипт."},
      {Sent("drawing.svgz", "\x1f\x8b\x08", "application/gzip"),
       "«drawing.svgz»: SVG не принимается — в нём может быть скрипт."},
      {Sent("page.png", "<!DOCTYPE html><html><body><p>hi</p></body></html>", "image/png"),
       "«page.png»: это не картинка. Принимаются PNG, JPEG, GIF, WebP и AVIF."},
      {Sent("cut.png", png.substr(0, 20), "image/png"),
       "«cut.png»: файл начинается как PNG, но его заголовок повреждён или обрезан."},
      {Sent("cut.jpg", "\xFF\xD8\xFF\xE0"),
       "«cut.jpg»: файл начинается как JPEG, но его заголовок повреждён или обрезан."},
      {Sent("../../x.png", "not a picture"), "«../../x.png»: это не картинка. Принимаются PNG, JPEG, GIF, WebP и AVIF."},
      {Sent("", "x"), "«без имени»: это не картинка. Принимаются PNG, JPEG, GIF, WebP и AVIF."},
  };
  for (const Case& c : cases) EXPECT_EQ(Verdict(c.file), c.want) << c.file.filename;
}

TEST(MediaUploadCheck, ShownNamesAreCutAndCleaned) {
  const std::string long_name(100, 'a');
  const std::string cyrillic_long(90, 'x');
  struct Case {
    std::string sent;
    std::string shown;
  } cases[] = {
      {"снимок экрана.png", "снимок экрана.png"},
      {"", "без имени"},
      {"a\x1b[31mb\n.png", "a\uFFFD[31mb\uFFFD.png"},
      {"tab\there", "tab\uFFFDhere"},
      {"bad\xC3(.png", "bad\uFFFD(.png"},
      {"overlong\xC0\xAF.png", "overlong\uFFFD\uFFFD.png"},
      {"cut\xE2\x82", "cut\uFFFD\uFFFD"},
      {"surrogate\xED\xA0\x80", "surrogate\uFFFD\uFFFD\uFFFD"},
      {"photo\u202Egnp.exe", "photo\uFFFDgnp.exe"},
      {"c1\xC2\x85", "c1\uFFFD"},
      {long_name, std::string(80, 'a') + "…"},
      {std::string(80, 'a'), std::string(80, 'a')},
      {"ж" + cyrillic_long, "ж" + std::string(79, 'x') + "…"},
  };
  for (const Case& c : cases) EXPECT_EQ(media::ShownName(c.sent), c.shown) << c.sent;
}

}  // namespace

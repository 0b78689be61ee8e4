// What the compressors make decodes to the input exactly, for inputs that
// fit a small window, need a larger one, or do not compress at all.
#include "lib/compression/compress.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/support/compression/decompress.h"

namespace {

std::string Repeated(std::string_view unit, std::size_t size) {
  std::string text;
  while (text.size() < size) text.append(unit);
  text.resize(size);
  return text;
}

std::string Noise(std::size_t size) {
  std::mt19937 random(7);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

TEST(Compress, BothCodingsDecodeToTheInputExactly) {
  const std::string page = Repeated("<p>Привет, мир: a page of the blog.</p>\n", 13000);
  struct Case {
    const char* name;
    std::string plain;
  };
  const Case cases[] = {
      {"one byte", "x"},
      {"a page", page},
      {"a window of 512 KiB", Repeated("abcdefghijklmnopqrstuvwxyz0123456789", 300000)},
      {"noise", Noise(200000)},
  };
  for (const Case& c : cases) {
    std::string brotli = compression::Brotli(c.plain);
    std::string gzip = compression::Gzip(c.plain);
    ASSERT_FALSE(brotli.empty()) << c.name;
    ASSERT_FALSE(gzip.empty()) << c.name;
    EXPECT_EQ(testcompression::Unbrotli(brotli), c.plain) << c.name;
    EXPECT_EQ(testcompression::Gunzip(gzip), c.plain) << c.name;
  }
  // A page of text shrinks to well under half.
  EXPECT_LT(compression::Brotli(page).size(), page.size() / 4);
  EXPECT_LT(compression::Gzip(page).size(), page.size() / 4);
}

}  // namespace

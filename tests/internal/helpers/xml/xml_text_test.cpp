#include "internal/helpers/xml/xml_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

struct Case {
  const char* name;
  std::string text;
  std::string clean;
};

TEST(XmlText, KeepsWhatXmlAllowsAndDropsTheRest) {
  const Case cases[] = {
      {"plain text and markup stay", "a < b & c > d \"q\" 'a' ]]>", "a < b & c > d \"q\" 'a' ]]>"},
      {"Cyrillic, four-byte and U+FFFD stay", "Привет 😀 \xEF\xBF\xBD \xEF\xBF\xBC", "Привет 😀 \xEF\xBF\xBD \xEF\xBF\xBC"},
      {"tab, line feed, carriage return and DEL stay", "a\tb\nc\rd\x7F", "a\tb\nc\rd\x7F"},
      {"NUL is dropped", "a\0b"s, "ab"},
      {"C0 controls are dropped", "\x01\x02\x03\x04\x05\x06\x07\x08x\x0By\x0Cz\x0E\x0F\x10\x1A\x1F", "xyz"},
      {"U+FFFE and U+FFFF are dropped", "x\xEF\xBF\xBEy\xEF\xBF\xBFz", "xyz"},
      {"a stray byte becomes U+FFFD", "a\xFF" "b", "a\xEF\xBF\xBD" "b"},
      {"a cut sequence becomes U+FFFD", "конец\xD0", "конец\xEF\xBF\xBD"},
      {"an overlong form is not read", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"a surrogate is not read", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"past U+10FFFF is not read", "\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"empty stays empty", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(helpers::XmlText(c.text), c.clean) << c.name;
  }
}

}  // namespace

#include "internal/helpers/address/slug.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The same names the browser's script makes from a title (web/js/admin.js).
TEST(Slug, LatinNameOfATitle) {
  struct Case {
    const char* title;
    const char* slug;
  };
  const Case cases[] = {
      {"Горутины и C++", "gorutiny-i-c-plus-plus"},
      {"C#", "c-sharp"},
      {"  Щука, ёж и объём!  ", "schuka-ezh-i-obem"},
      {"ЦАПЛЯ", "caplya"},
      {"Go 1.22", "go-1-22"},
      {"***", ""},
      {"Straße", "stra-e"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(helpers::Slug(c.title), c.slug);
  }
  EXPECT_EQ(helpers::Slug(std::string(130, 'a')).size(), 120u);
}

}  // namespace

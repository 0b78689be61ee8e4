#include "internal/helpers/highlight/detail/html_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using helpers::highlight::DecodeHtmlText;

struct DecodeCase {
  std::string text;
  std::optional<std::string> decoded;
};

class DecodesHtmlText : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodesHtmlText, AsABrowserWould) { EXPECT_EQ(DecodeHtmlText(GetParam().text), GetParam().decoded); }

INSTANTIATE_TEST_SUITE_P(
    Cases, DecodesHtmlText,
    testing::Values(
        DecodeCase{"plain \"text\" 'q' > ж", "plain \"text\" 'q' > ж"},
        DecodeCase{"&lt;-chan &gt;= &amp;&amp; &quot;s&quot; &apos;r&apos;", "<-chan >= && \"s\" 'r'"},
        DecodeCase{"a&nbsp;b", "a\xC2\xA0" "b"},
        DecodeCase{"&#39;&#x3C;&#X3e;&#1078;&#x1F600;", "'<>ж\xF0\x9F\x98\x80"},
        // An '&' that starts no reference is itself.
        DecodeCase{"a && b & c &", "a && b & c &"},
        DecodeCase{"if (a&&b) f(x&y); &foo bar", "if (a&&b) f(x&y); &foo bar"},
        // Escaped references stay references in the decoded text.
        DecodeCase{"&amp;lt;", "&lt;"},
        // What we do not know, or a browser would read otherwise: refuse.
        DecodeCase{"&hellip;", std::nullopt},
        DecodeCase{"&lt x", std::nullopt},
        DecodeCase{"&lt", std::nullopt},
        // Without ';' a browser still reads these: "&copy2" is "©2".
        DecodeCase{"&copy2", std::nullopt},
        DecodeCase{"a &notit", std::nullopt},
        DecodeCase{"&ampx", std::nullopt},
        DecodeCase{"&#39 x", std::nullopt},
        // With ';' a name we do not know may be one of the two thousand
        // entities: refuse.
        DecodeCase{"x&y;", std::nullopt},
        DecodeCase{"&#;", std::nullopt},
        DecodeCase{"&#x;", std::nullopt},
        DecodeCase{"&#xZZ;", std::nullopt},
        DecodeCase{"&#0;", std::nullopt},
        DecodeCase{"&#x80;", std::nullopt},
        DecodeCase{"&#xD800;", std::nullopt},
        DecodeCase{"&#x110000;", std::nullopt},
        DecodeCase{"&#99999999999;", std::nullopt}));

}  // namespace

// Choosing the coding by Accept-Encoding, matching If-None-Match, and
// reading HTTP-dates: the rules a conditional or compressed answer rests on.
#include <gtest/gtest.h>

#include <string>

#include "lib/http/accept_encoding.h"
#include "lib/http/entity_tag.h"
#include "lib/http/http_date.h"

namespace http {
namespace {

TEST(AcceptEncoding, ChoosesByQValuesAmongTheKeptCodings) {
  struct Case {
    const char* field;
    bool brotli_kept;
    bool gzip_kept;
    Coding chosen;
  };
  constexpr Coding br = Coding::kBrotli, gzip = Coding::kGzip, identity = Coding::kIdentity;
  const Case cases[] = {
      {"", true, true, identity},                          // no field: the plain bytes
      {"   ", true, true, identity},                       // an empty field: identity only
      {"br", true, true, br},
      {"gzip", true, true, gzip},
      {"gzip, deflate, br", true, true, br},               // equal q: Brotli first
      {"br;q=0, gzip", true, true, gzip},
      {"identity", true, true, identity},
      {"*;q=0", true, true, identity},                     // nothing acceptable: plain, not 406
      {"identity;q=0, *;q=0", true, true, identity},
      {"identity;q=0", true, true, identity},              // nothing else listed: nothing acceptable
      {"identity;q=0", false, false, identity},
      {"*", true, true, br},
      {"*;q=0.5, identity", true, true, identity},         // identity listed higher than the rest
      {"*;q=0.5, br;q=0", true, true, gzip},
      {"gzip;q=0.8, br;q=0.7", true, true, gzip},
      {"gzip;q=0.8, br;q=0.9", true, true, br},
      {"br;q=0.001", true, true, br},                      // identity unlisted: the last resort
      {"br;q=0.001, identity;q=0.002", true, true, identity},
      {"br;q=0.5, identity;q=0.1", true, true, br},
      {"GZIP;Q=1.000", true, true, gzip},                  // case-insensitive names and q
      {"x-gzip", true, true, gzip},
      {" br ; q = 1 , gzip", true, true, br},              // spaces around separators
      {"br", false, true, identity},                       // br not kept: nothing listed is
      {"br, gzip", false, true, gzip},
      {"gzip", false, false, identity},
      {"br;q=1.5, gzip", true, true, gzip},                // a malformed q drops its member
      {"br;q=0.1234, gzip;q=0.1", true, true, gzip},       // four decimals are too many
      {"br;q=, gzip;q=0.2", true, true, gzip},
      {"br;level=5, gzip;q=0.5", true, true, br},          // other parameters are ignored
      {"compress, deflate", true, true, identity},
      {",,br,,", true, true, br},
      {"br;q=0, br;q=1, gzip;q=0.5", true, true, gzip},   // the first listing of a coding counts
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseCoding(c.field, c.brotli_kept, c.gzip_kept), c.chosen)
        << "'" << c.field << "' br " << c.brotli_kept << " gzip " << c.gzip_kept;
  }
}

TEST(EntityTag, EachCodingHasATagOfItsOwnFromTheSameDigest) {
  std::string digest = ContentDigest("<p>page</p>");
  ASSERT_EQ(digest.size(), 32u);
  EXPECT_EQ(digest, ContentDigest("<p>page</p>"));
  EXPECT_NE(digest, ContentDigest("<p>page.</p>"));
  EXPECT_EQ(EntityTag(digest, Coding::kIdentity), "\"" + digest + "\"");
  EXPECT_EQ(EntityTag(digest, Coding::kBrotli), "\"" + digest + "-br\"");
  EXPECT_EQ(EntityTag(digest, Coding::kGzip), "\"" + digest + "-gzip\"");
}

TEST(EntityTag, IfNoneMatchNamesTheTagInAListWeakOrStrongOrByStar) {
  const std::string tag = "\"abc\"";
  struct Case {
    const char* field;
    bool hits;
  };
  const Case cases[] = {
      {"\"abc\"", true},
      {"W/\"abc\"", true},                 // If-None-Match compares weakly
      {"\"x\", \"abc\"", true},
      {"\"x\",W/\"abc\" , \"y\"", true},
      {"*", true},
      {" * ", true},
      {"\"abcd\"", false},
      {"\"ab\"", false},
      {"abc", false},                      // not quoted: malformed
      {"\"x\", abc, \"abc\"", false},      // nothing after the fault counts
      {"\"abc", false},
      {"\"\"", false},
      {"W/abc", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IfNoneMatchHits(c.field, tag), c.hits) << c.field;
  EXPECT_FALSE(IfNoneMatchHits("*", ""));  // no representation to match
}

TEST(HttpDate, ReadsTheThreeFormsAndWritesTheFixedOne) {
  constexpr std::time_t kSample = 784111777;  // Sun, 06 Nov 1994 08:49:37 GMT
  EXPECT_EQ(FormatHttpDate(kSample), "Sun, 06 Nov 1994 08:49:37 GMT");
  EXPECT_EQ(FormatHttpDate(0), "Thu, 01 Jan 1970 00:00:00 GMT");
  struct Case {
    const char* text;
    std::optional<std::time_t> time;
  };
  const Case cases[] = {
      {"Sun, 06 Nov 1994 08:49:37 GMT", kSample},
      {"Sunday, 06-Nov-94 08:49:37 GMT", kSample},
      {"Sun Nov  6 08:49:37 1994", kSample},
      {"Thu, 31 Dec 2037 23:59:59 GMT", 2145916799},
      {"Sun, 06 Nov 1994 08:49:37 UTC", std::nullopt},
      {"Sun, 6 Nov 1994 08:49:37 GMT", std::nullopt},
      {"Sun, 06 Nov 1994 08:49 GMT", std::nullopt},
      {"Sun, 06 Nov 1994 25:49:37 GMT", std::nullopt},
      {"Sun, 06 Nov 1994 08:49:37 GMT junk", std::nullopt},
      {"Sun, 32 Nov 1994 08:49:37 GMT", std::nullopt},
      {"yesterday", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseHttpDate(c.text), c.time) << c.text;
  EXPECT_EQ(ParseHttpDate(FormatHttpDate(1700000000)), 1700000000);
}

}  // namespace
}  // namespace http

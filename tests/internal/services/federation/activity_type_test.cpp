#include "internal/services/federation/activity_type.h"

#include <gtest/gtest.h>

namespace federation {
namespace {

TEST(WantsActivity, OnlyActivityStreamsTypesNamedWithAQuality) {
  const struct {
    const char* accept;
    bool wants;
  } cases[] = {
      {"application/activity+json", true},
      {"Application/Activity+JSON", true},
      {"application/ld+json; profile=\"https://www.w3.org/ns/activitystreams\"", true},
      {"application/ld+json;profile=\"http://example.org/x https://www.w3.org/ns/activitystreams\"", true},
      {"text/html;q=0.9, application/activity+json;q=0.1", true},
      {"application/activity+json; q=0.0, application/ld+json; profile=\"https://www.w3.org/ns/activitystreams\"", true},
      {"application/ld+json; profile=\"https://www.w3.org/ns/activitystreams,x\"", false},
      {"application/activity+json;q=0", false},
      {"application/activity+json;q=0.000", false},
      {"application/ld+json", false},
      {"application/ld+json; profile=\"https://www.w3.org/ns/activitystreams/\"", false},
      {"application/json", false},
      {"*/*", false},
      {"application/*", false},
      {"text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(WantsActivity(c.accept), c.wants) << c.accept;
}

}  // namespace
}  // namespace federation

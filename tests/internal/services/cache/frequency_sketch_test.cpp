#include "internal/services/cache/frequency_sketch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>

namespace {

std::size_t Hash(const std::string& key) { return std::hash<std::string>{}(key); }

TEST(FrequencySketch, EstimatesFollowTheCountsAndSaturate) {
  cache::FrequencySketch sketch(1000);
  const struct {
    const char* key;
    unsigned adds;
    unsigned expected;
  } cases[] = {{"never", 0, 0}, {"once", 1, 1}, {"often", 40, 40}, {"past the top", 300, 255}};
  for (const auto& c : cases) {
    for (unsigned i = 0; i < c.adds; ++i) sketch.Add(Hash(c.key));
  }
  for (const auto& c : cases) EXPECT_EQ(sketch.Estimate(Hash(c.key)), c.expected) << c.key;
  sketch.Add(Hash("many at once"), 7);
  EXPECT_EQ(sketch.Estimate(Hash("many at once")), 7u);
}

TEST(FrequencySketch, ManyKeysAskedOnceStayApartFromOneAskedOften) {
  constexpr std::size_t kKeys = 1000;
  cache::FrequencySketch sketch(kKeys);
  for (int i = 0; i < 20; ++i) sketch.Add(Hash("/"));
  unsigned highest = 0;
  for (std::size_t i = 0; i < kKeys; ++i) sketch.Add(Hash("flood" + std::to_string(i)));
  for (std::size_t i = 0; i < kKeys; ++i) highest = std::max(highest, sketch.Estimate(Hash("flood" + std::to_string(i))));
  EXPECT_LE(highest, 3u) << "other keys' counts blur into a key asked for once";
  EXPECT_GE(sketch.Estimate(Hash("/")), 20u);
}

TEST(FrequencySketch, CountsAreHalvedAfterTenAdditionsForEveryKey) {
  constexpr std::size_t kKeys = 1000;
  cache::FrequencySketch sketch(kKeys);
  for (int i = 0; i < 100; ++i) sketch.Add(Hash("old favourite"));
  std::size_t additions = 100;
  bool halved = false;
  while (!halved) {
    halved = sketch.Add(Hash("other" + std::to_string(additions)));
    ++additions;
    ASSERT_LE(additions, 10 * kKeys) << "never halved";
  }
  EXPECT_EQ(additions, 10 * kKeys);
  // Half of the hundred, and of what other keys added to its counters.
  EXPECT_NEAR(sketch.Estimate(Hash("old favourite")), 50, 3);
}

}  // namespace

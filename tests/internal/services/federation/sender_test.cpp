#include "internal/services/federation/sender.h"

#include <gtest/gtest.h>

namespace federation {
namespace {

TEST(RetryWait, AMinuteDoublingUpToADay) {
  const struct {
    int64_t attempts;
    int64_t seconds;
  } cases[] = {{1, 60}, {2, 120}, {3, 240}, {8, 7680}, {11, 61440}, {12, 86400}, {40, 86400}};
  for (const auto& c : cases) EXPECT_EQ(RetryWaitSeconds(c.attempts), c.seconds) << c.attempts;
}

}  // namespace
}  // namespace federation

#include "internal/services/login_guard/throttle.h"

#include <gtest/gtest.h>

#include <string>

namespace login_guard {
namespace {

constexpr int kLimit = 30;

// Sends `count` wrong credentials of `client` at `at`; what the last one got.
std::time_t FailTimes(Throttle& throttle, const std::string& client, int count, std::time_t at) {
  std::time_t locked = 0;
  for (int i = 0; i < count; ++i) locked = throttle.Fail(client, at);
  return locked;
}

TEST(Throttle, LocksOutPastTheLimitUntilTheMinuteIsOver) {
  Throttle throttle(kLimit);
  const std::time_t t0 = 1'000'000;
  for (int i = 0; i < kLimit; ++i) ASSERT_EQ(throttle.Fail("a", t0 + i), 0) << "failure " << i + 1;
  EXPECT_EQ(throttle.LockedFor("a", t0 + 30), 0);
  // The 31st within the minute that began with the first.
  EXPECT_EQ(throttle.Fail("a", t0 + 40), 20);
  EXPECT_EQ(throttle.LockedFor("a", t0 + 40), 20);
  EXPECT_EQ(throttle.LockedFor("a", t0 + 59), 1);
  // Failures while locked out change nothing.
  EXPECT_EQ(throttle.Fail("a", t0 + 50), 10);
  EXPECT_EQ(throttle.LockedFor("a", t0 + 60), 0);
  // Another client is not concerned.
  EXPECT_EQ(throttle.LockedFor("b", t0 + 40), 0);
  EXPECT_EQ(throttle.Fail("b", t0 + 40), 0);
  // Counting starts afresh once the lockout is over.
  EXPECT_EQ(FailTimes(throttle, "a", kLimit, t0 + 60), 0);
}

TEST(Throttle, FailuresSpreadOverMinutesNeverLockOut) {
  Throttle throttle(kLimit);
  std::time_t t = 5'000;
  for (int minute = 0; minute < 5; ++minute) {
    EXPECT_EQ(FailTimes(throttle, "a", kLimit, t), 0) << "minute " << minute;
    t += 60;
  }
  EXPECT_EQ(throttle.LockedFor("a", t), 0);
}

TEST(Throttle, EachFurtherLockoutWithinADayLastsTwiceAsLongUpToAnHour) {
  Throttle throttle(kLimit);
  std::time_t t = 100'000;
  // From the start of each lockout's minute.
  for (std::time_t expected : {60, 120, 240, 480, 960, 1920, 3600, 3600}) {
    SCOPED_TRACE(expected);
    EXPECT_EQ(FailTimes(throttle, "a", kLimit, t), 0);
    EXPECT_EQ(throttle.Fail("a", t), expected);
    EXPECT_EQ(throttle.LockedFor("a", t + expected - 1), 1);
    EXPECT_EQ(throttle.LockedFor("a", t + expected), 0);
    t += expected;
  }
  // A day after the last lockout the next one is a minute again.
  t += kLockoutMemory;
  EXPECT_EQ(FailTimes(throttle, "a", kLimit + 1, t), 60);
  // Within a day of that one: two minutes.
  t += 60 + 3600;
  EXPECT_EQ(FailTimes(throttle, "a", kLimit + 1, t), 120);
}

TEST(Throttle, NamesLongerThanItsBoundAreToldApartByTheirStart) {
  Throttle throttle(1);
  const std::string start(kMaxClientName, 'x');
  EXPECT_EQ(throttle.Fail(start + "a", 10), 0);
  EXPECT_EQ(throttle.Fail(start + "b", 10), 60);
  EXPECT_EQ(throttle.LockedFor(start, 10), 60);
  EXPECT_EQ(throttle.LockedFor(start.substr(1), 10), 0);
}

TEST(Throttle, ALimitOfOneLocksOutAtTheSecondFailure) {
  Throttle throttle(1);
  EXPECT_EQ(throttle.Fail("a", 10), 0);
  EXPECT_EQ(throttle.Fail("a", 15), 55);
}

TEST(Throttle, RemembersAtMostItsBoundForgettingTheClientThatFailedLeastRecently) {
  Throttle throttle(2, 3);
  const std::time_t t = 7'000;
  for (const char* client : {"a", "b", "c"}) EXPECT_EQ(FailTimes(throttle, client, 2, t), 0);
  EXPECT_EQ(throttle.Fail("a", t + 1), 59);  // a is locked out, and the latest to fail
  EXPECT_EQ(throttle.Fail("d", t + 2), 0);   // b is forgotten
  EXPECT_EQ(throttle.Clients(), 3u);
  EXPECT_EQ(throttle.LockedFor("a", t + 2), 58);
  EXPECT_EQ(FailTimes(throttle, "b", 2, t + 3), 0) << "b counted afresh";  // c is forgotten
  EXPECT_EQ(throttle.Fail("c", t + 3), 0);                                  // and now a
  EXPECT_EQ(throttle.Clients(), 3u);
  EXPECT_EQ(throttle.LockedFor("a", t + 3), 0);
  EXPECT_EQ(throttle.Fail("d", t + 3), 0);
  EXPECT_EQ(throttle.Fail("d", t + 3), 59) << "d kept its first failure";
}

}  // namespace
}  // namespace login_guard

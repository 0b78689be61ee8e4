// How fast wrong passwords can be tried against an instance directly and
// through the front. The figures are printed for the operator; the checks
// are that the blog itself locks the guesser out after 30 wrong passwords,
// with or without the front.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "lib/encoding/base64.h"
#include "tests/deploy/front_fixture.h"
#include "tests/support/net/http_client.h"

namespace deploytest {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kRound = std::chrono::seconds(5);

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

TEST_F(FrontTest, WrongPasswordRatesWithAndWithoutTheFront) {
  const std::string request = "GET /admin HTTP/1.1\r\nHost: localhost\r\nAuthorization: Basic " +
                              encoding::Base64Encode(std::string(kAdminUser) + ":guess") + "\r\n\r\n";
  int64_t direct_refused = 0, direct_locked = 0, direct_other = 0;
  auto start = Clock::now();
  {
    testnet::Connection connection(pair_->Port(0), "127.0.0.2");
    ASSERT_TRUE(connection.Connected());
    while (Clock::now() - start < kRound) {
      connection.SendRaw(request);
      const int status = connection.Read().status;
      ++(status == 401 ? direct_refused : status == 429 ? direct_locked : direct_other);
      if (status == 0) break;
    }
  }
  const double direct_seconds = Seconds(Clock::now() - start);

  // From another address: the front names it to the blog.
  int64_t front_refused = 0, front_limited = 0, front_other = 0;
  const std::vector<std::string> batch(50, client_->Url("/admin"));
  start = Clock::now();
  while (Clock::now() - start < kRound) {
    std::vector<std::string> args = Credentials("guess");
    args.insert(args.end(), {"--interface", "127.0.0.3"});
    for (int status : client_->Statuses(batch, args)) {
      ++(status == 401 ? front_refused : status == 429 ? front_limited : front_other);
    }
  }
  const double front_seconds = Seconds(Clock::now() - start);

  std::printf("wrong passwords tried directly: %lld refused (401), then %lld locked out (429) in %.1f s; other %lld\n",
              static_cast<long long>(direct_refused), static_cast<long long>(direct_locked), direct_seconds,
              static_cast<long long>(direct_other));
  std::printf("through the front: %lld tried (401) and %lld cut (429) in %.1f s; other %lld\n",
              static_cast<long long>(front_refused), static_cast<long long>(front_limited), front_seconds,
              static_cast<long long>(front_other));
  EXPECT_EQ(direct_refused, 30);
  EXPECT_GT(direct_locked, 0);
  EXPECT_EQ(direct_other, 0);
  // 30 for each of the two instances at most.
  EXPECT_GE(front_refused, 30);
  EXPECT_LE(front_refused, 60);
  EXPECT_GT(front_limited, 0);
  EXPECT_EQ(front_other, 0);
}

}  // namespace
}  // namespace deploytest

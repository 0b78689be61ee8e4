// Which error reports are mailed and which only counted, on a clock the test
// sets, and what each finished window counted.
#include "internal/services/config/report_limiter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using config::CountedReports;
using config::ReportFate;
using config::ReportLimiter;
using config::WindowSummary;
using std::chrono::seconds;

constexpr ReportFate kMail = ReportFate::kMail;
constexpr ReportFate kAlike = ReportFate::kCountAlike;
constexpr ReportFate kAll = ReportFate::kCountAll;

const ReportLimiter::Clock::time_point kStart{std::chrono::hours(1000)};

// `times` reports of one kind at one moment, each meeting `fate`.
struct Batch {
  int at;  // seconds after kStart
  int code;
  std::string text;
  int times;
  ReportFate fate;
};

// The summaries handed over when the limiter is asked at `at`.
struct Take {
  int at;
  std::vector<WindowSummary> summaries;
};

struct LimiterCase {
  const char* name;
  std::vector<Batch> batches;
  std::vector<Take> takes;
  seconds window = std::chrono::minutes(1);
};

TEST(ReportLimiter, MailsWithinTheBoundsAndCountsTheRest) {
  const std::vector<LimiterCase> cases = {
      {"thirty alike are mailed, the rest of that kind counted, other kinds mailed",
       {{0, 405, "Method Not Allowed", 30, kMail},
        {10, 405, "Method Not Allowed", 2690, kAlike},
        {20, 500, "db down", 1, kMail}},
       {{60, {{{{405, "Method Not Allowed", 2690}}}}}}},
      {"a kind is its code and text together",
       {{0, 405, "x", 30, kMail},
        {0, 500, "x", 30, kMail},
        {0, 405, "y", 1, kMail},
        {1, 405, "x", 1, kAlike},
        {1, 500, "x", 2, kAlike}},
       {{60, {{{{405, "x", 1}, {500, "x", 2}}}}}}},
      {"120 mailed of all kinds stop every kind; a kind at its own bound still counts as alike",
       {{0, 500, "a", 30, kMail},
        {0, 500, "b", 30, kMail},
        {0, 500, "c", 30, kMail},
        {0, 431, "d", 29, kMail},
        {1, 413, "e", 1, kMail},
        {2, 413, "e", 3, kAll},
        {2, 500, "a", 1, kAlike},
        {3, 431, "d", 1, kAll}},
       {{60, {{{{413, "e", 3}, {431, "d", 1}, {500, "a", 1}}}}}}},
      {"a window counts from its first report and ends just before its length has passed",
       {{0, 405, "m", 30, kMail}, {59, 405, "m", 1, kAlike}, {60, 405, "m", 30, kMail}, {119, 405, "m", 4, kAlike}},
       {{120, {{{{405, "m", 1}}}, {{{405, "m", 4}}}}}}},
      {"after a quiet spell the next window opens with the next report, not on a fixed grid",
       {{0, 405, "m", 30, kMail}, {100, 405, "m", 30, kMail}, {159, 405, "m", 1, kAlike}},
       {{160, {{{{405, "m", 1}}}}}}},
      {"a window that only mailed leaves nothing to summarise",
       {{0, 405, "m", 30, kMail}, {60, 500, "n", 1, kMail}},
       {{120, {}}}},
      {"a summary waits for its window's end and is handed over once",
       {{0, 405, "m", 30, kMail}, {0, 405, "m", 1, kAlike}},
       {{59, {}}, {60, {{{{405, "m", 1}}}}}, {61, {}}}},
      {"the window's length is the limiter's",
       {{0, 405, "m", 30, kMail}, {1, 405, "m", 1, kAlike}, {2, 405, "m", 30, kMail}, {3, 405, "m", 5, kAlike}},
       {{4, {{{{405, "m", 1}}}, {{{405, "m", 5}}}}}},
       seconds(2)},
  };
  for (const LimiterCase& c : cases) {
    SCOPED_TRACE(c.name);
    ReportLimiter limiter(c.window);
    for (const Batch& batch : c.batches) {
      for (int i = 0; i < batch.times; ++i) {
        ASSERT_EQ(limiter.Admit(batch.code, batch.text, kStart + seconds(batch.at)), batch.fate)
            << batch.code << " " << batch.text << " at " << batch.at << " s, report " << i;
      }
    }
    for (const Take& take : c.takes) {
      EXPECT_EQ(limiter.TakeFinished(kStart + seconds(take.at)), take.summaries) << "taken at " << take.at << " s";
    }
  }
}

TEST(ReportLimiter, WindowEndFollowsTheOpenWindow) {
  ReportLimiter limiter;
  EXPECT_FALSE(limiter.WindowEnd().has_value());
  limiter.Admit(405, "m", kStart + seconds(5));
  EXPECT_EQ(limiter.WindowEnd(), kStart + seconds(65));
  limiter.Admit(405, "m", kStart + seconds(64));
  EXPECT_EQ(limiter.WindowEnd(), kStart + seconds(65));
  EXPECT_TRUE(limiter.TakeFinished(kStart + seconds(64)).empty());
  EXPECT_EQ(limiter.WindowEnd(), kStart + seconds(65));
  limiter.TakeFinished(kStart + seconds(65));
  EXPECT_FALSE(limiter.WindowEnd().has_value());
  limiter.Admit(405, "m", kStart + seconds(200));
  EXPECT_EQ(limiter.WindowEnd(), kStart + seconds(260));
}

// Failures with ever new texts: the summary names the first kinds counted
// (in its own order) and sums the others.
TEST(ReportLimiter, CountedKindsPastTheSummaryListAreSummed) {
  ReportLimiter limiter;
  for (int i = 0; i < config::kReportsPerWindow; ++i) {
    ASSERT_EQ(limiter.Admit(500, "mailed " + std::to_string(i), kStart), kMail);
  }
  const int extra = 7;
  for (size_t i = 0; i < config::kSummaryKinds + extra; ++i) {
    ASSERT_EQ(limiter.Admit(500, "counted " + std::to_string(1000 + i), kStart), kAll);
  }
  ASSERT_EQ(limiter.Admit(500, "counted 1000", kStart), kAll);  // a named kind goes on counting
  ASSERT_EQ(limiter.Admit(500, "mailed 3", kStart), kAll);      // no room left to name it

  const std::vector<WindowSummary> summaries = limiter.TakeFinished(kStart + std::chrono::minutes(1));
  ASSERT_EQ(summaries.size(), 1u);
  const WindowSummary& summary = summaries[0];
  ASSERT_EQ(summary.kinds.size(), config::kSummaryKinds);
  EXPECT_EQ(summary.kinds.front(), (CountedReports{500, "counted 1000", 2}));
  EXPECT_EQ(summary.kinds.back(), (CountedReports{500, "counted " + std::to_string(1000 + config::kSummaryKinds - 1), 1}));
  EXPECT_EQ(summary.otherKinds, extra + 1);
}

}  // namespace

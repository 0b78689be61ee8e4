#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace config {

// Reports mailed per window: of one kind (the same code and text), and of all
// kinds together. Past either bound a report is only counted.
inline constexpr int kReportsAlikePerWindow = 30;
inline constexpr int kReportsPerWindow = 120;
// How many counted kinds a window's summary names one by one; counted reports
// of further kinds are only summed, so that failures with ever new texts
// cannot grow the summary, or the memory behind it, without bound.
inline constexpr size_t kSummaryKinds = 100;
inline constexpr std::chrono::steady_clock::duration kReportWindow = std::chrono::minutes(1);

enum class ReportFate {
  kMail,
  kCountAlike,  // its kind had all its mails of the window
  kCountAll,    // all kinds together had theirs
};

// The reports of one kind that a window counted instead of mailing.
struct CountedReports {
  int code = 0;
  std::string text;
  int64_t count = 0;

  bool operator==(const CountedReports&) const = default;
};

// What a finished window counted.
struct WindowSummary {
  std::vector<CountedReports> kinds;  // by code, then text
  int64_t otherKinds = 0;             // counted reports of kinds past kSummaryKinds

  bool operator==(const WindowSummary&) const = default;
};

// Decides which error reports are mailed and which are only counted, by the
// time it is told. A window opens with the first report after the previous
// window ended and covers [opening, opening + window): a quiet blog has no
// window open, and a report always meets a window that has been counting
// since its first report. Not thread-safe.
class ReportLimiter {
 public:
  using Clock = std::chrono::steady_clock;

  explicit ReportLimiter(Clock::duration window = kReportWindow) : window_(window) {}

  // The fate of one report at `now`; `now` never goes back between calls.
  ReportFate Admit(int code, std::string_view text, Clock::time_point now);

  // The end of the open window; none while no report came since the last one ended.
  std::optional<Clock::time_point> WindowEnd() const { return end_; }

  // Ends the open window when `now` is past it, and hands over the summaries
  // of the windows that ended and counted anything, oldest first.
  std::vector<WindowSummary> TakeFinished(Clock::time_point now);

 private:
  struct Tally {
    int mailed = 0;
    int64_t counted = 0;
  };

  void EndWindowBy(Clock::time_point now);

  Clock::duration window_;
  std::optional<Clock::time_point> end_;
  std::map<int, std::map<std::string, Tally, std::less<>>> tallies_;  // code, then text
  int mailed_ = 0;
  size_t countedKinds_ = 0;
  int64_t otherKinds_ = 0;
  std::vector<WindowSummary> finished_;
};

}  // namespace config

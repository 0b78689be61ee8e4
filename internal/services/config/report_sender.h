#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

#include "internal/interfaces/app.h"
#include "internal/interfaces/clock.h"
#include "internal/services/config/report_limiter.h"
#include "lib/context/context.h"

namespace config {

// Mails error reports to the administrator within the limiter's bounds, and
// at the end of each window that counted reports one summary of them, from a
// thread of its own. The windows are measured by `clock`; the thread looks
// at it at least every kLongestWait, so a clock moved ahead ends a window
// within that. Destruction stops that thread and waits for a summary being
// mailed; counts of the open window are dropped with it.
class ReportSender {
 public:
  static constexpr std::chrono::milliseconds kLongestWait{1000};

  ReportSender(const interfaces::IApp& app, std::chrono::steady_clock::duration window,
               interfaces::SteadyClock clock = interfaces::SteadyTime);
  ReportSender(const ReportSender&) = delete;
  ReportSender& operator=(const ReportSender&) = delete;

  // Mails the report through `ctx`, which waits for the exchange, and logs it
  // in one line, with the mail's failure if it failed; or, past the bounds,
  // only counts it: the counts of each kind are logged, one line a kind, when
  // the window ends. Returns what became of it.
  ReportFate Report(const context::Context& ctx, int code, const std::string& text);

 private:
  void MailSummaries(std::stop_token stop);

  const interfaces::IApp& app_;
  const interfaces::SteadyClock clock_;
  std::mutex mutex_;
  std::condition_variable_any windowOpened_;
  ReportLimiter limiter_;
  std::jthread summaries_;  // last: stopped and joined before the rest goes
};

}  // namespace config

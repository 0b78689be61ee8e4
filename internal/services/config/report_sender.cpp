#include "internal/services/config/report_sender.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "internal/services/config/report_text.h"
#include "lib/log/log.h"
#include "internal/interfaces/mailer.h"
#include "internal/interfaces/env.h"

namespace config {

using Clock = ReportLimiter::Clock;

ReportSender::ReportSender(const interfaces::IApp& app, Clock::duration window, interfaces::SteadyClock clock)
    : app_(app),
      clock_(std::move(clock)),
      limiter_(window),
      summaries_([this](std::stop_token stop) { MailSummaries(stop); }) {}

ReportFate ReportSender::Report(const context::Context& ctx, int code, const std::string& text) {
  ReportFate fate;
  bool opened;
  {
    std::lock_guard lock(mutex_);
    const auto before = limiter_.WindowEnd();
    fate = limiter_.Admit(code, text, clock_());
    opened = limiter_.WindowEnd() != before;
  }
  if (opened) windowOpened_.notify_one();

  // Counted reports are logged together when their window ends.
  if (fate != ReportFate::kMail) return fate;
  errors::Result<> sent =
      app_.GetMailerService().Send(ctx, app_.GetEnvService().GetAdminEmail(), ReportSubject(), ReportText(code, text));
  logging::Print(sent ? ReportLine(code, text) : UnsentReportLine(code, text, sent.error()));
  return fate;
}

// Sleeps until the open window ends (or until one opens), then mails what it
// counted. The mail exchange blocks this thread, never a request.
void ReportSender::MailSummaries(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  while (!stop.stop_requested()) {
    const Clock::time_point now = clock_();
    const std::vector<WindowSummary> finished = limiter_.TakeFinished(now);
    if (finished.empty()) {
      if (const auto end = limiter_.WindowEnd()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*end - now);
        windowOpened_.wait_for(lock, stop, std::min(left, kLongestWait), [] { return false; });
      } else {
        windowOpened_.wait(lock, stop, [this] { return limiter_.WindowEnd().has_value(); });
      }
      continue;
    }
    lock.unlock();
    for (const WindowSummary& summary : finished) {
      for (const CountedReports& kind : summary.kinds) logging::Print(CountedReportsLine(kind));
      if (summary.otherKinds > 0) logging::Print(OtherKindsCountedLine(summary.otherKinds));
      errors::Result<> sent = app_.GetMailerService().Send(context::Background(), app_.GetEnvService().GetAdminEmail(),
                                                           ReportSubject(), SummaryText(summary));
      if (!sent) logging::Print(UnsentSummaryLine(sent.error()));
    }
    lock.lock();
  }
}

}  // namespace config

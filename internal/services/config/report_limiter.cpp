#include "internal/services/config/report_limiter.h"

#include <utility>

namespace config {

ReportFate ReportLimiter::Admit(int code, std::string_view text, Clock::time_point now) {
  EndWindowBy(now);
  if (!end_) end_ = now + window_;

  auto& texts = tallies_[code];
  auto known = texts.find(text);
  const bool knownKind = known != texts.end();
  ReportFate fate = ReportFate::kMail;
  if (knownKind && known->second.mailed >= kReportsAlikePerWindow) {
    fate = ReportFate::kCountAlike;
  } else if (mailed_ >= kReportsPerWindow) {
    fate = ReportFate::kCountAll;
  }

  if (fate == ReportFate::kMail) {
    ++mailed_;
    if (!knownKind) known = texts.emplace(std::string(text), Tally{}).first;
    ++known->second.mailed;
    return fate;
  }
  if (!knownKind || known->second.counted == 0) {
    if (countedKinds_ == kSummaryKinds) {
      ++otherKinds_;
      if (texts.empty()) tallies_.erase(code);
      return fate;
    }
    ++countedKinds_;
  }
  if (!knownKind) known = texts.emplace(std::string(text), Tally{}).first;
  ++known->second.counted;
  return fate;
}

std::vector<WindowSummary> ReportLimiter::TakeFinished(Clock::time_point now) {
  EndWindowBy(now);
  return std::exchange(finished_, {});
}

void ReportLimiter::EndWindowBy(Clock::time_point now) {
  if (!end_ || now < *end_) return;
  WindowSummary summary;
  for (const auto& [code, texts] : tallies_) {
    for (const auto& [text, tally] : texts) {
      if (tally.counted > 0) summary.kinds.push_back({code, text, tally.counted});
    }
  }
  summary.otherKinds = otherKinds_;
  if (!summary.kinds.empty() || summary.otherKinds > 0) finished_.push_back(std::move(summary));
  end_.reset();
  tallies_.clear();
  mailed_ = 0;
  countedKinds_ = 0;
  otherKinds_ = 0;
}

}  // namespace config

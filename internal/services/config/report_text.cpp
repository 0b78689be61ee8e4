#include "internal/services/config/report_text.h"

#include <cstdint>
#include <string_view>

#include "internal/site.h"

namespace config {
namespace {

// 2690 as "2 690".
std::string Grouped(int64_t n) {
  const std::string digits = std::to_string(n);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ' ';
    out += digits[i];
  }
  return out;
}

std::string OneLine(std::string line) {
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return line;
}

std::string Failure(int code, const std::string& text) {
  return "error " + std::to_string(code) + " \"" + text + "\"";
}

}  // namespace

std::string ReportSubject() { return "Ошибка на сайте " + std::string(site::kSiteDomain); }

std::string ReportText(int code, const std::string& text) {
  return "Код: " + std::to_string(code) + "\r\nТекст: " + text;
}

std::string SummaryText(const WindowSummary& summary) {
  std::string out;
  auto paragraph = [&out](std::string_view text) {
    if (!out.empty()) out += "\r\n\r\n";
    out += text;
  };
  for (const CountedReports& kind : summary.kinds) {
    paragraph(ReportText(kind.code, kind.text) + "\r\nповторов за минуту: " + Grouped(kind.count));
  }
  if (summary.otherKinds > 0) paragraph("прочих ошибок за минуту: " + Grouped(summary.otherKinds));
  return out;
}

std::string ReportLine(int code, const std::string& text) { return OneLine(Failure(code, text)); }

std::string UnsentReportLine(int code, const std::string& text, const errors::Error& why) {
  return OneLine(Failure(code, text) + " was not mailed: " + why.Message());
}

std::string CountedReportsLine(const CountedReports& kind) {
  return OneLine(Failure(kind.code, kind.text) + " was counted, not mailed, " + Grouped(kind.count) +
                 (kind.count == 1 ? " time" : " times") + " this minute");
}

std::string OtherKindsCountedLine(int64_t count) {
  return "errors of further kinds were counted, not mailed, " + Grouped(count) + (count == 1 ? " time" : " times") +
         " this minute";
}

std::string UnsentSummaryLine(const errors::Error& why) {
  return OneLine("the summary of counted error reports was not mailed: " + why.Message());
}

}  // namespace config

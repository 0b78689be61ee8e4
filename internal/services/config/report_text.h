#pragma once

#include <string>

#include "internal/services/config/report_limiter.h"
#include "lib/errors/error.h"

namespace config {

// The subject of every mail to the administrator about failures.
std::string ReportSubject();

// The report of one failure: "Код: 405", CR LF, "Текст: Method Not Allowed".
std::string ReportText(int code, const std::string& text);

// The mail that closes a window which counted reports: per kind the lines of
// its report and "повторов за минуту: N" (thousands grouped by a space),
// kinds apart by a blank line; then the sum of the kinds not named, if any.
std::string SummaryText(const WindowSummary& summary);

// Log lines, line breaks of the text become spaces: one per failure whose
// report was mailed (or the mailer is off), one per failure whose mail
// failed; and, when a window that counted reports ends, one per kind it
// counted, with the count, and one for the kinds past those its summary
// names.
std::string ReportLine(int code, const std::string& text);
std::string UnsentReportLine(int code, const std::string& text, const errors::Error& why);
std::string CountedReportsLine(const CountedReports& kind);
std::string OtherKindsCountedLine(int64_t count);
// A summary that could not be mailed.
std::string UnsentSummaryLine(const errors::Error& why);

}  // namespace config

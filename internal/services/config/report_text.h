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

// Log lines, one per failure: its report mailed (or the mailer off), its
// mail failed, or the report only counted. Line breaks of the text become
// spaces.
std::string ReportLine(int code, const std::string& text);
std::string UnsentReportLine(int code, const std::string& text, const errors::Error& why);
std::string CountedReportLine(int code, const std::string& text, ReportFate fate);
// A summary that could not be mailed.
std::string UnsentSummaryLine(const errors::Error& why);

}  // namespace config

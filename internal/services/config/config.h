#pragma once

#include <chrono>

#include "internal/interfaces/app.h"
#include "internal/interfaces/clock.h"
#include "internal/services/config/report_limiter.h"
#include "lib/http/handler.h"
#include "lib/http/server.h"

namespace config {

// How error reports are bounded: the length of their window and the clock
// that measures it.
struct ReportWindow {
  std::chrono::steady_clock::duration length = kReportWindow;
  interfaces::SteadyClock clock = interfaces::SteadyTime;
};

// The HTTP server's settings: the blog's view engine and its error handler.
http::Settings Init(const interfaces::IApp& app, ReportWindow reports = {});

// Turns every failed request into the error page and, for internal failures
// with a text, an e-mail report to the administrator: at most
// kReportsAlikePerWindow alike and kReportsPerWindow in all per window of
// `reports`, the rest counted and summed up in one mail at the window's end.
// The handler, and every copy of it, shares one thread that mails those
// summaries; it stops with the last copy.
http::ErrorHandler initErrorHandler(const interfaces::IApp& app, ReportWindow reports = {});

}  // namespace config

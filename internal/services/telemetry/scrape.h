#pragma once

#include <functional>
#include <string>

#include "internal/interfaces/app.h"

namespace telemetry {

// The blog's metrics in the Prometheus text format, read when called: the
// server's requests and latency, the page cache, the database handle, the
// mailer, the search index and the process.
std::function<std::string()> Scrape(const interfaces::IApp& app);

}  // namespace telemetry

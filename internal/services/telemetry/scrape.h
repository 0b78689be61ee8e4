#pragma once

#include <functional>
#include <string>

namespace http {
class Server;
}
namespace sql {
class DB;
}
namespace interfaces {
class ICache;
class IMailer;
class ISearch;
}  // namespace interfaces

namespace telemetry {

// What the metrics are read from.
struct ScrapeSources {
  const http::Server& server;
  const interfaces::ICache& cache;
  const sql::DB& db;
  const interfaces::IMailer& mailer;
  const interfaces::ISearch& search;
};

// The blog's metrics in the Prometheus text format, read when called: the
// server's requests and latency, the page cache, the database handle, the
// mailer, the search index and the process.
std::function<std::string()> Scrape(const ScrapeSources& sources);

}  // namespace telemetry

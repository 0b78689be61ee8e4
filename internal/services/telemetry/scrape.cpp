#include "internal/services/telemetry/scrape.h"

#include "internal/interfaces/cache.h"
#include "internal/interfaces/mailer.h"
#include "internal/interfaces/search.h"
#include "internal/services/telemetry/counters.h"
#include "lib/http/server.h"
#include "lib/metrics/exposition.h"
#include "lib/metrics/server_metrics.h"
#include "lib/sql/db.h"

namespace telemetry {
namespace {

void AddCounter(metrics::Exposition& out, const char* name, const char* help, uint64_t value) {
  out.Family(name, "counter", help);
  out.Sample(name, value);
}

void AddGauge(metrics::Exposition& out, const char* name, const char* help, uint64_t value) {
  out.Family(name, "gauge", help);
  out.Sample(name, value);
}

}  // namespace

std::function<std::string()> Scrape(const ScrapeSources& sources) {
  return [sources] {
    metrics::Exposition out;
    const http::RequestTotals requests = sources.server.Requests();
    metrics::AppendRequests(out, requests);

    AddCounter(out, "blog_cache_hits_total", "Public pages served from the page cache.",
            requests.counters[kCacheHits]);
    AddCounter(out, "blog_cache_misses_total", "Public pages whose data was read from the database.",
            requests.counters[kCacheMisses]);
    const interfaces::ICache::Size cache = sources.cache.GetSize();
    AddGauge(out, "blog_cache_entries", "Pages held in the page cache.", cache.pages);
    AddGauge(out, "blog_cache_bytes", "Bytes the page cache counts against its bound.", cache.bytes);

    const sql::DB::Stats db = sources.db.GetStats();
    AddGauge(out, "blog_db_connections_in_use", "Database connections taken by a call now.", db.connections_in_use);
    AddGauge(out, "blog_db_connections_idle", "Database connections kept idle for the next calls.",
          db.connections_idle);
    AddCounter(out, "blog_db_connections_opened_total",
            "Database connections opened because no idle one was there (the pool has no limit, so no call "
            "waits for a connection).",
            db.connections_opened);
    AddCounter(out, "blog_db_statements_total", "Statements sent to the database.", db.statements);
    AddCounter(out, "blog_db_statement_failures_total", "Statements that failed (a read finding no row is none).",
            db.failed_statements);

    const interfaces::IMailer::Counts mails = sources.mailer.GetCounts();
    AddCounter(out, "blog_mails_sent_total", "Mails the mail server accepted.", mails.sent);
    AddCounter(out, "blog_mail_failures_total", "Mail exchanges that failed.", mails.failed);
    AddCounter(out, "blog_reports_counted_total", "Error reports only counted, past the mail limits.",
               requests.counters[kReportsCounted]);

    AddGauge(out, "blog_search_documents", "Articles in the search index held now.",
          sources.search.IndexedDocuments());
    AddCounter(out, "blog_blocking_hand_overs_total", "Blocking work sent from requests to the blocking threads.",
            sources.server.BlockingHandOvers());

    metrics::AppendProcess(out);
    return out.Text();
  };
}

}  // namespace telemetry

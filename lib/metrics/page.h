#pragma once

#include "lib/http/handler.h"
#include "lib/metrics/page_settings.h"

namespace metrics {

// The metrics page for GET: the scrape of `settings` in the Prometheus text
// format when the request asks for it (Accept names text/plain with
// version=0.0.4, or the query holds format=prometheus); the latest sample as
// JSON when the request's Accept header is exactly "application/json";
// otherwise the dashboard template of `settings`; none to be stored by a
// cache. Making it
// starts the sampler, which lives as long as the handler (and its copies);
// any other method is refused with 405 and "Allow: GET".
http::Handler MetricsPage(PageSettings settings);

}  // namespace metrics

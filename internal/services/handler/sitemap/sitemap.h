#pragma once

#include <memory>
#include <string_view>

#include "internal/services/handler/xml_documents.h"
#include "lib/http/handler.h"

namespace handler {

struct PageCache;
struct PublicPages;

// GET /sitemap.xml: the main page, every published article and every tag a
// published article carries, with the time each last changed.
http::Handler SitemapHandler(const PublicPages& pages, const PageCache& cache,
                             std::shared_ptr<const XmlDocuments> documents);

// GET /robots.txt: keeps crawlers out of the administration area and names
// the sitemap by its absolute address.
http::Handler RobotsHandler(std::string_view site_url);

}  // namespace handler

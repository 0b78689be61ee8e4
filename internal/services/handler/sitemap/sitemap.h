#pragma once

#include <memory>

#include "internal/interfaces/app.h"
#include "internal/services/handler/xml_documents.h"
#include "lib/http/handler.h"

namespace handler {

// GET /sitemap.xml: the main page, every published article and every tag a
// published article carries, with the time each last changed.
http::Handler SitemapHandler(const interfaces::IApp& app, std::shared_ptr<const XmlDocuments> documents);

// GET /robots.txt: keeps crawlers out of the administration area and names
// the sitemap by its absolute address.
http::Handler RobotsHandler(const interfaces::IApp& app);

}  // namespace handler

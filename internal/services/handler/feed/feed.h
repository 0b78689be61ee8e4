#pragma once

#include <memory>

#include "internal/services/handler/xml_documents.h"
#include "lib/http/handler.h"

namespace handler {

struct PageCache;
struct PublicPages;

// GET /feed.xml: an Atom feed of the newest published articles, whole.
http::Handler FeedHandler(const PublicPages& pages, const PageCache& cache,
                          std::shared_ptr<const XmlDocuments> documents);

// GET /tag/:tag/feed.xml: the same for the published articles of one tag; a
// tag that does not exist is not found.
http::Handler TagFeedHandler(const PublicPages& pages, const PageCache& cache,
                             std::shared_ptr<const XmlDocuments> documents);

}  // namespace handler

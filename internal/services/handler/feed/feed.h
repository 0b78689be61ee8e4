#pragma once

#include <memory>

#include "internal/interfaces/app.h"
#include "internal/services/handler/xml_documents.h"
#include "lib/http/handler.h"

namespace handler {

// GET /feed.xml: an Atom feed of the newest published articles, whole.
http::Handler FeedHandler(const interfaces::IApp& app, std::shared_ptr<const XmlDocuments> documents);

// GET /tag/:tag/feed.xml: the same for the published articles of one tag; a
// tag that does not exist is not found.
http::Handler TagFeedHandler(const interfaces::IApp& app, std::shared_ptr<const XmlDocuments> documents);

}  // namespace handler

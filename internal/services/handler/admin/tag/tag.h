#pragma once

#include "internal/services/change/change.h"
#include "lib/http/handler.h"

namespace interfaces {
class ITagRepository;
}

namespace handler::admin {

// What the pages that change tags read and how they store the change.
struct TagStores {
  const interfaces::ITagRepository& tags;
  change::Services change;
};

// GET /admin/tag: every tag, used or not.
http::Handler TagHandler(const interfaces::ITagRepository& tags);

// /admin/tag/add: the empty form; a valid post stores the tag.
http::Handler AddTagHandler(const TagStores& stores);

// /admin/tag/edit/:id: the stored tag in the form; a valid post updates it.
http::Handler EditTagHandler(const TagStores& stores);

// /admin/tag/delete/:id: the confirmation page; a post deletes the tag.
http::Handler DeleteTagHandler(const TagStores& stores);

}  // namespace handler::admin

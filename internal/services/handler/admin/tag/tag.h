#pragma once

#include "internal/interfaces/app.h"
#include "lib/http/handler.h"

namespace handler::admin {

// GET /admin/tag: every tag, used or not.
http::Handler TagHandler(const interfaces::IApp& app);

// /admin/tag/add: the empty form; a valid post stores the tag.
http::Handler AddTagHandler(const interfaces::IApp& app);

// /admin/tag/edit/:id: the stored tag in the form; a valid post updates it.
http::Handler EditTagHandler(const interfaces::IApp& app);

// /admin/tag/delete/:id: the confirmation page; a post deletes the tag.
http::Handler DeleteTagHandler(const interfaces::IApp& app);

}  // namespace handler::admin

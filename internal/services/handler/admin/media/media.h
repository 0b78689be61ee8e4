#pragma once

#include <memory>

#include "internal/interfaces/app.h"
#include "internal/services/media/library.h"
#include "internal/services/media/variants.h"
#include "lib/http/handler.h"

namespace handler::admin {

// GET /admin/media: the uploaded pictures, newest first, and the upload
// form; with "Accept: application/json" the same list as JSON, for the
// picture picker of the article form.
http::Handler MediaHandler(const interfaces::IApp& app, media::Library library);

// POST /admin/media: stores the posted files of the field "file" that are
// pictures, each with its variants. All stored: back to the list with them
// marked; any refused: the list again with a message for each refused file
// (a body that cannot be read: 400; a full disk: 507). Asked for JSON, it
// answers the stored pictures and the refusals instead (SendUploadJson).
http::Handler UploadMediaHandler(const interfaces::IApp& app, media::Library library,
                                 std::shared_ptr<const media::VariantMaker> variants);

// /admin/media/delete/:name: the confirmation page; a post deletes the
// picture. A name that is not a stored picture's is not found.
http::Handler DeleteMediaHandler(const interfaces::IApp& app, media::Library library);

}  // namespace handler::admin

#pragma once

#include <memory>

#include "internal/services/change/change.h"
#include "internal/services/media/alt_texts.h"
#include "internal/services/media/library.h"
#include "internal/services/media/variants.h"
#include "lib/http/handler.h"

namespace handler::admin {

// GET /admin/media: the uploaded pictures, newest first, and the upload
// form; with "Accept: application/json" the same list as JSON, for the
// picture picker of the article form.
http::Handler MediaHandler(std::shared_ptr<const media::AltTexts> alts, media::Library library);

// POST /admin/media: stores the posted files of the field "file" that are
// pictures, each with its variants. All stored: back to the list with them
// marked; any refused: the list again with a message for each refused file
// (a body that cannot be read: 400; a full disk: 507). Asked for JSON, it
// answers the stored pictures and the refusals instead (SendUploadJson).
http::Handler UploadMediaHandler(change::Services change, std::shared_ptr<const media::AltTexts> alts,
                                 media::Library library, std::shared_ptr<const media::VariantMaker> variants);

// /admin/media/delete/:name: the confirmation page; a post deletes the
// picture. A name that is not a stored picture's is not found.
http::Handler DeleteMediaHandler(change::Services change, std::shared_ptr<const media::AltTexts> alts,
                                 media::Library library);

// POST /admin/media/alt/:name: stores the picture's alt text (the field
// "alt"; empty forgets it) and goes back to the list; a text too long gets
// the list again with the message beside the picture (400). Not found
// without the alt texts' table or for a name that is not a stored picture's.
http::Handler MediaAltHandler(change::Services change, std::shared_ptr<const media::AltTexts> alts,
                              media::Library library);

}  // namespace handler::admin

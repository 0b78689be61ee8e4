#pragma once

// The list of pictures as the list, the upload and the picker show it.

#include <map>
#include <string>
#include <vector>

#include "internal/dto/media.h"
#include "internal/services/media/alt_texts.h"
#include "internal/services/media/library.h"
#include "lib/errors/error.h"
#include "lib/http/context.h"

namespace handler::admin {

// What the list shows beside the pictures.
struct MediaNotices {
  std::vector<std::string> added;    // stored names to mark as just uploaded
  std::vector<std::string> refused;  // one message per refused file
  std::string deleted;               // the address of a picture just deleted
  std::string described;             // the address of a picture whose alt text was just saved
  // An alt text refused: the picture's stored name, what was typed, and why.
  std::string alt_name;
  std::string alt_typed;
  std::string alt_error;
};

// The page records of stored pictures, in their order; those named in
// `added` are marked.
std::vector<dto::MediaPictureDTO> MediaPictures(const media::Library& library,
                                                const std::vector<media::StoredPicture>& stored,
                                                const std::vector<std::string>& added);

// Gives each picture its stored alt text.
void AddAltTexts(std::vector<dto::MediaPictureDTO>& pictures, const std::map<std::string, std::string>& alts);

// Lists the library and renders admin/media with the notices; each picture
// has a field for its alt text when the alt texts are Available.
errors::Result<> RenderMediaPage(http::Context& ctx, const media::Library& library, const media::AltTexts& alts,
                                 const MediaNotices& notices);

// The address of the list that marks `added`: "/admin/media?added=a.png,b.gif".
std::string ListAddress(const std::vector<std::string>& added);

// Answers the pictures as JSON: {"limit": bytes per upload, "pictures":
// [{"name", "url", "width", "height", "bytes", "size"[, "alt"]}, ...]},
// newest first; "alt" only for a picture that has an alt text.
void SendMediaJson(http::Context& ctx, const std::vector<dto::MediaPictureDTO>& pictures);

// Whether the request asks for JSON ("Accept: application/json").
bool WantsJson(const http::Context& ctx);

// Answers an upload as JSON, for scripts such as the article form's:
// {"pictures": [{"name", "url", "width", "height"}, ...] as stored, in posted
// order, "refused": [one Russian message per refused file]}. The status is
// the one the page would have.
void SendUploadJson(http::Context& ctx, const media::Library& library, const MediaNotices& notices);

}  // namespace handler::admin

#pragma once

// Which sent files the library takes. Only the bytes decide: the sent file
// name, its extension and its content type are never trusted.

#include <string>
#include <string_view>
#include <variant>

#include "lib/form/values.h"
#include "lib/picture/picture.h"

namespace media {

// The picture a sent file is, or one finished Russian sentence that names
// the file and says why it is refused: it is empty, it is SVG (which can
// carry script), it begins like a picture whose header is broken or cut
// short, or it is no picture of the five formats.
std::variant<picture::Picture, std::string> CheckUpload(const form::File& file);

// The sent file name fit to be shown: at most 80 characters (an ellipsis
// marks the cut), control and direction-changing characters and bytes that
// are not UTF-8 replaced with U+FFFD; "без имени" for none. It still needs
// the page's escaping, as any text does.
std::string ShownName(std::string_view filename);

}  // namespace media

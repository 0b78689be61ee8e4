#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "lib/errors/error.h"
#include "lib/picture/picture.h"

namespace media {

// The name a picture is stored under: the first 32 hexadecimal digits of the
// SHA-256 of its bytes, a dot and its format's extension
// ("3f2a…9c.png"). The same bytes always get the same name.
errors::Result<std::string> StoredName(std::string_view bytes, picture::Format format);

// Whether `name` has exactly that shape: 32 digits 0-9a-f, ".", and one of
// png, jpg, gif, webp, avif. Nothing else is ever opened, listed or removed.
bool IsStoredName(std::string_view name);

// The pieces of that shape, for names made from a stored one.
inline constexpr std::size_t kHashDigits = 32;
// Whether `text` is kHashDigits digits 0-9a-f.
bool IsNameHash(std::string_view text);
// Whether `extension` is that of a format a picture may be stored in.
bool IsStoredExtension(std::string_view extension);

}  // namespace media

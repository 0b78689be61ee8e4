#pragma once

#include <functional>
#include <string_view>

#include "internal/services/media/library.h"
#include "internal/services/media/variants.h"
#include "lib/errors/error.h"

namespace media {

// What one pass over the library did.
struct VariantsPass {
  int pictures = 0;    // stored pictures looked at
  int completed = 0;   // whose missing variants were made now
  int undecodable = 0; // that libvips could not decode: left as they are
};

// Makes the variants each stored picture lacks (pictures uploaded before
// variants were made, or whose making stopped halfway); a picture with all
// of them is not decoded again, so a second pass does nothing. Safe while
// the blog serves and uploads: every file is written whole under its final
// name, and the same picture always gives the same names. `told` gets one
// line for each picture made or skipped as undecodable.
errors::Result<VariantsPass> MakeMissingVariants(const Library& library, const VariantMaker& maker,
                                                 const std::function<void(std::string_view line)>& told);

}  // namespace media

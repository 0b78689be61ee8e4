#pragma once

#include <string>
#include <string_view>

#include "lib/errors/error.h"

namespace imaging::detail {

// An error with libvips' own message for the call that failed; the message
// buffer is emptied for the next call.
errors::Error VipsFailure(std::string_view what);

}  // namespace imaging::detail

#pragma once

#include "lib/errors/error.h"

namespace handler {

// The error a page returns for a record that does not exist.
inline errors::Error NotFound() { return errors::StatusError(404, "Not Found"); }

}  // namespace handler

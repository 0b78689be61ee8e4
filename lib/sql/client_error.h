#pragma once

#include "lib/errors/error.h"

namespace sql {

// An error of the client library or the server in the form
// "Error 1146: Table 'blog.x' doesn't exist".
errors::Error ClientError(unsigned code, const char* message);

// True for the errors after which a connection cannot be trusted again: the
// client library's own (lost or refused connection, broken protocol) and
// the few the server sends as it closes a connection.
bool BreaksConnection(unsigned code);

}  // namespace sql

#pragma once

#include <functional>

#include "lib/errors/error.h"

namespace http {

class Context;

// A route handler or middleware: answers the request, or passes it on with
// ctx.Next(), and returns the request's error, if any.
using Handler = std::function<errors::Result<>(Context&)>;

// Turns a failed request into its response; an error it returns makes the
// server answer 500 "Internal Server Error".
using ErrorHandler = std::function<errors::Result<>(Context&, const errors::Error&)>;

}  // namespace http

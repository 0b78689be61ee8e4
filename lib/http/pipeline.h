#pragma once

#include <memory>

#include "lib/http/chain.h"
#include "lib/http/handler.h"
#include "lib/http/views.h"

namespace http {

// What every request of a server goes through: the chain, the views pages
// render with, and what becomes of a failed request.
struct Pipeline {
  Chain chain;
  std::shared_ptr<Views> views;  // may be empty: then Render fails
  ErrorHandler error_handler;    // empty: the error's status and text as plain text
  bool recover = false;          // exceptions become the request's error
};

}  // namespace http

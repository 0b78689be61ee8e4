#pragma once

#include "lib/http/handler.h"

namespace interfaces {
class ISearch;
}

namespace handler {

// GET /search/suggest?q=…: JSON for a reader typing a query, the articles
// the search would show first, at most six:
//   {"query":"…","suggestions":[{"title":"…","url":"/article/…"}]}
// `query` is the query as read (empty for one the search cannot take), so
// that a script can drop answers to what was typed before. Input the search
// page would refuse gives an empty list, never an error. Not stored by
// browsers or fronts: every keystroke asks afresh.
http::Handler SuggestHandler(const interfaces::ISearch& search);

}  // namespace handler

#pragma once

#include <string>
#include <string_view>

#include "lib/http/representations.h"

namespace http {

// A digest of `bytes` for entity tags: 32 hex digits of their SHA-256.
std::string ContentDigest(std::string_view bytes);

// The strong entity tag, quoted, of the body whose plain bytes have `digest`,
// sent in `coding`: each coding has a tag of its own, as its bytes differ.
std::string EntityTag(std::string_view digest, Coding coding);

// Whether an If-None-Match field value names `etag`: "*", or a list of
// entity tags one of which equals it, weak or strong (the weak comparison
// that field asks for). A malformed list matches nothing after the fault.
bool IfNoneMatchHits(std::string_view field, std::string_view etag);

}  // namespace http

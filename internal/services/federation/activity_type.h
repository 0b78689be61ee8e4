#pragma once

#include <string_view>

namespace federation {

// The content type the blog's ActivityPub documents are sent as.
inline constexpr std::string_view kActivityJson = "application/activity+json; charset=utf-8";

// Whether a request's Accept asks for an ActivityStreams document:
// application/activity+json, or application/ld+json with the ActivityStreams
// profile, listed with a q above 0. Wildcards do not count, so a browser's
// "*/*" still gets the page.
bool WantsActivity(std::string_view accept);

}  // namespace federation

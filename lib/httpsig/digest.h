#pragma once

#include <string>
#include <string_view>

namespace httpsig {

// The Digest header of a body: "SHA-256=" and its SHA-256 in base64.
std::string DigestHeader(std::string_view body);
// The Content-Digest header (RFC 9530): "sha-256=:" base64 ":".
std::string ContentDigestHeader(std::string_view body);

// Whether a Digest header names the body's SHA-256 (the algorithm's name in
// any case; other algorithms beside it are skipped); one without SHA-256
// does not match.
bool DigestMatches(std::string_view header, std::string_view body);
// Whether a Content-Digest header carries the body's sha-256 or sha-512;
// every one of those it carries must match, and it needs at least one.
bool ContentDigestMatches(std::string_view header, std::string_view body);

}  // namespace httpsig

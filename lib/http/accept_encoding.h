#pragma once

#include <string_view>

#include "lib/http/representations.h"

namespace http {

// The coding to send a body in, by the request's Accept-Encoding field
// value (empty when the request has none), among identity and the codings
// kept for the body. The highest q-value wins, ties going to Brotli, then
// gzip, then identity. A coding not listed takes the q-value of "*" when
// that is listed; identity is acceptable unless "identity;q=0", or "*;q=0"
// without identity, refuses it, but when not listed it comes after every
// coding listed with a q-value above 0. No field, an empty one, or one that
// accepts nothing kept gives identity: every client can read the plain
// bytes, and a refusal (406) would help none.
Coding ChooseCoding(std::string_view accept_encoding, bool brotli_kept, bool gzip_kept);

// The coding ChooseCoding gives when every coding is kept: what the client
// would take best. Remembers the last field value this thread read, as
// clients of one kind send the same one again and again.
Coding PreferredCoding(std::string_view accept_encoding);

}  // namespace http

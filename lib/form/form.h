#pragma once

// Posted bodies and query strings: parsing them into key-value lists, and
// decoding those into records by their field tables (lib/record/fields.h).

#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "lib/errors/error.h"
#include "lib/form/detail/targets.h"
#include "lib/form/values.h"
#include "lib/record/fields.h"

namespace form {

// Reads a body by its Content-Type (media type compared case-insensitively,
// parameters allowed): application/x-www-form-urlencoded, or
// multipart/form-data with its boundary parameter (quoted or not). File
// uploads among multipart parts are not values and are left out. An empty
// body gives no values whatever its type. Any other type:
// errors::StatusError(422, "Unprocessable Entity").
errors::Result<Values> ParseBody(std::string_view content_type, std::string_view body);

// ParseBody that also hands out the file parts of a multipart body, each
// with its name, file name and content type as sent. A part with a file name
// must then have an ordinary transfer encoding (7bit, 8bit, binary or none),
// as a value part must. A URL-encoded body has no files.
errors::Result<Parts> ParseBodyWithFiles(std::string_view content_type, std::string_view body);

// URL-encoded text (a form body or a query string): "&"-separated pairs,
// "=" splits key and value ("k" alone is an empty value, empty pairs are
// skipped), "+" is a space, percent-escapes decoded; a malformed escape is
// an error.
errors::Result<Values> ParseUrlEncoded(std::string_view text);

// Overwrites the fields of `out` named in `values`, by its field table:
// keys match posted names ignoring ASCII letter case, a field without a
// posted name is matched by its own name, record::kNotPosted fields and
// unknown keys are left alone. A list field takes every value of its key in
// order, any other field the last one; an empty value gives the zero value;
// fields whose key is absent keep what they held. Booleans take "on" and
// the usual spellings (1, t, true, 0, f, false, ...), integers a decimal.
// On any error (a bad boolean or integer, text that is not UTF-8) `out` is
// left exactly as it was.
template <record::Record T>
errors::Result<> Decode(const Values& values, T& out) {
  constexpr std::size_t kFields =
      std::tuple_size_v<std::remove_cvref_t<decltype(record::Fields<T>::table.fields)>>;
  std::array<detail::Target, kFields> targets{};
  std::size_t used = 0;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (detail::AddTarget<T, I>(out, targets, used), ...);
  }(std::make_index_sequence<kFields>{});
  return detail::Apply(values, std::span<const detail::Target>(targets.data(), used));
}

}  // namespace form

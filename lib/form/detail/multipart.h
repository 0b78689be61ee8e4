#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "lib/errors/error.h"
#include "lib/form/values.h"

namespace form::detail {

// The longest part header line read, without its CRLF.
inline constexpr std::size_t kMaxPartHeaderLine = 4096;

// The form values of a multipart/form-data body split by `boundary`, in
// body order. Parts that carry a file name are uploads, not values: they go
// to `files` when it is given and are skipped unread otherwise. The preamble
// and the epilogue are ignored; the closing delimiter is required.
errors::Result<Values> ParseMultipart(std::string_view boundary, std::string_view body,
                                      std::vector<File>* files = nullptr);

}  // namespace form::detail

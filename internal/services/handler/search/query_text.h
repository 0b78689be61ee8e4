#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace handler {

inline constexpr std::size_t kMaxQueryChars = 200;

// Why a query is not searched for at all.
enum class QueryFault {
  kNone,
  kUnreadable,   // a broken %-escape in the address
  kInvalidUtf8,
  kTooLong,      // more than kMaxQueryChars characters
  kControl,      // a control character, tab and line breaks included
};

// A query as typed, checked, with white space trimmed and each run of it
// made one space, so that spellings differing only there share a page.
struct QueryText {
  std::string text;  // empty unless fault is kNone
  QueryFault fault = QueryFault::kNone;
};

QueryText ReadQueryText(std::string_view raw);

// The reader's message for a fault; empty for kNone.
std::string_view QueryFaultMessage(QueryFault fault);

}  // namespace handler

#pragma once

#include <cstdint>
#include <string_view>

namespace helpers {

// Words a reader of Russian technical prose gets through in a minute. Adult
// silent reading of Russian runs at about 180-200 words a minute; articles
// with code read slower, so the lower end is taken.
inline constexpr int64_t kWordsPerMinute = 180;

// The words of a plain text: runs of letters and digits of any script
// (ICU's classes), so that "кто-то" is two and "—" none; a stress mark
// or a soft hyphen inside a word keeps it one.
int64_t CountWords(std::string_view text);

// The minutes an article's stored HTML takes to read: its words with the
// markup removed, at kWordsPerMinute, rounded to the nearest minute and at
// least one.
int64_t ReadingMinutes(std::string_view html);

}  // namespace helpers

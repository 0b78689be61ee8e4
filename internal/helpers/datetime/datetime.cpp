#include "internal/helpers/datetime/datetime.h"

#include <array>
#include <cstddef>

namespace helpers {
namespace {

using namespace std::chrono;

constexpr std::string_view kLayout = "YYYY-MM-DD HH:MM:SS";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The text inside double quotes, with control bytes, quotes and backslashes
// escaped so that the message stays on one line whatever the column held.
std::string Quote(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7f) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xf];
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

errors::Error ParseError(std::string_view text, std::string_view reason) {
  std::string message = "parsing time ";
  message += Quote(text);
  message += ": ";
  message += reason;
  return errors::New(std::move(message));
}

// Digits of text[pos, pos + count) as a number; the caller has checked them.
int Number(std::string_view text, std::size_t pos, std::size_t count) {
  int value = 0;
  for (std::size_t i = pos; i < pos + count; ++i) value = value * 10 + (text[i] - '0');
  return value;
}

// True when text begins with the layout: digits where it has letters, the
// same punctuation where it has punctuation.
bool MatchesLayout(std::string_view text) {
  if (text.size() < kLayout.size()) return false;
  for (std::size_t i = 0; i < kLayout.size(); ++i) {
    char want = kLayout[i];
    bool digit_slot = want >= 'A' && want <= 'Z';
    if (digit_slot ? !IsDigit(text[i]) : text[i] != want) return false;
  }
  return true;
}

// A fraction of a second: "." or "," followed by at least one digit, to the end.
bool IsFraction(std::string_view rest) {
  if (rest.size() < 2 || (rest[0] != '.' && rest[0] != ',')) return false;
  for (std::size_t i = 1; i < rest.size(); ++i) {
    if (!IsDigit(rest[i])) return false;
  }
  return true;
}

std::string_view getMonthStr(std::string_view month) {
  static constexpr std::array<std::string_view, 12> kNames = {
      "января", "февраля", "марта",    "апреля",  "мая",    "июня",
      "июля",   "августа", "сентября", "октября", "ноября", "декабря"};
  if (month.size() != 2 || !IsDigit(month[0]) || !IsDigit(month[1])) return {};
  int number = (month[0] - '0') * 10 + (month[1] - '0');
  if (number < 1 || number > 12) return {};
  return kNames[number - 1];
}

// Appends value in decimal, zero-padded to at least `width` digits.
void AppendNumber(std::string& out, long long value, int width) {
  if (value < 0) {
    out += '-';
    value = -value;
  }
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  for (int i = n; i < width; ++i) out += '0';
  while (n > 0) out += digits[--n];
}

year_month_day CivilDate(Time t) { return year_month_day{floor<days>(t)}; }

}  // namespace

errors::Result<Time> ParseDateTime(std::string_view text) {
  if (!MatchesLayout(text)) return errors::Fail(ParseError(text, "not in the form YYYY-MM-DD HH:MM:SS"));
  std::string_view rest = text.substr(kLayout.size());
  if (!rest.empty() && !IsFraction(rest)) return errors::Fail(ParseError(text, "extra text after the seconds"));

  int month_number = Number(text, 5, 2);
  if (month_number < 1 || month_number > 12) return errors::Fail(ParseError(text, "month out of range"));
  year_month_day date{year{Number(text, 0, 4)}, month{static_cast<unsigned>(month_number)},
                      day{static_cast<unsigned>(Number(text, 8, 2))}};
  if (!date.ok()) return errors::Fail(ParseError(text, "day out of range"));

  int hour = Number(text, 11, 2);
  int minute = Number(text, 14, 2);
  int second = Number(text, 17, 2);
  if (hour >= 24) return errors::Fail(ParseError(text, "hour out of range"));
  if (minute >= 60) return errors::Fail(ParseError(text, "minute out of range"));
  if (second >= 60) return errors::Fail(ParseError(text, "second out of range"));

  return sys_days{date} + hours{hour} + minutes{minute} + seconds{second};
}

std::string FormatDateStr(Time t) {
  year_month_day date = CivilDate(t);
  unsigned month_number = static_cast<unsigned>(date.month());
  const char month_digits[2] = {static_cast<char>('0' + month_number / 10), static_cast<char>('0' + month_number % 10)};

  std::string out;
  out.reserve(32);
  AppendNumber(out, static_cast<unsigned>(date.day()), 1);
  out += ' ';
  out += getMonthStr({month_digits, 2});
  out += ' ';
  AppendNumber(out, static_cast<int>(date.year()), 4);
  return out;
}

std::string FormatDateForm(Time t) {
  year_month_day date = CivilDate(t);
  std::string out;
  out.reserve(10);
  AppendNumber(out, static_cast<int>(date.year()), 4);
  out += '-';
  AppendNumber(out, static_cast<unsigned>(date.month()), 2);
  out += '-';
  AppendNumber(out, static_cast<unsigned>(date.day()), 2);
  return out;
}

std::string FormatDateTimeRFC3339(Time t) {
  const hh_mm_ss clock{t - floor<days>(t)};
  std::string out = FormatDateForm(t);
  out.reserve(20);
  out += 'T';
  AppendNumber(out, clock.hours().count(), 2);
  out += ':';
  AppendNumber(out, clock.minutes().count(), 2);
  out += ':';
  AppendNumber(out, clock.seconds().count(), 2);
  out += 'Z';
  return out;
}

}  // namespace helpers

namespace helpers {

std::string KeepTimeOfDay(std::string_view posted, std::string_view stored) {
  constexpr size_t kDate = 10;  // "YYYY-MM-DD"
  if (posted.size() == kDate && stored.size() > kDate && stored.starts_with(posted) && stored[kDate] == ' ') {
    return std::string(stored);
  }
  return std::string(posted);
}

}  // namespace helpers

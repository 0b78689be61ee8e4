#include "lib/http/http_date.h"

#include <array>

namespace http {
namespace {

constexpr std::array<std::string_view, 7> kDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 7> kLongDays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

void AppendDigits(std::string& out, int value, int width) {
  char digits[8];
  for (int i = width - 1; i >= 0; --i) {
    digits[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  out.append(digits, static_cast<std::size_t>(width));
}

// Reads a date from the front of a text, piece by piece; any piece that is
// not there makes the whole date invalid.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  bool Literal(std::string_view expected) {
    if (!text_.starts_with(expected)) return false;
    text_.remove_prefix(expected.size());
    return true;
  }
  bool Number(int digits, int& value) {
    if (text_.size() < static_cast<std::size_t>(digits)) return false;
    value = 0;
    for (int i = 0; i < digits; ++i) {
      char c = text_[static_cast<std::size_t>(i)];
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    text_.remove_prefix(static_cast<std::size_t>(digits));
    return true;
  }
  template <std::size_t N>
  bool OneOf(const std::array<std::string_view, N>& names, int& index) {
    for (std::size_t i = 0; i < N; ++i) {
      if (Literal(names[i])) {
        index = static_cast<int>(i);
        return true;
      }
    }
    return false;
  }
  bool Time(std::tm& tm) {
    return Number(2, tm.tm_hour) && Literal(":") && Number(2, tm.tm_min) && Literal(":") && Number(2, tm.tm_sec);
  }
  bool Done() const { return text_.empty(); }

 private:
  std::string_view text_;
};

bool Valid(const std::tm& tm) {
  return tm.tm_mday >= 1 && tm.tm_mday <= 31 && tm.tm_hour <= 23 && tm.tm_min <= 59 && tm.tm_sec <= 60;
}

bool ImfFixdate(std::string_view text, std::tm& tm) {
  Reader r(text);
  int day = 0, year = 0;
  if (!(r.OneOf(kDays, day) && r.Literal(", ") && r.Number(2, tm.tm_mday) && r.Literal(" ") &&
        r.OneOf(kMonths, tm.tm_mon) && r.Literal(" ") && r.Number(4, year) && r.Literal(" ") && r.Time(tm) &&
        r.Literal(" GMT") && r.Done())) {
    return false;
  }
  tm.tm_year = year - 1900;
  return true;
}

bool Rfc850(std::string_view text, std::tm& tm) {
  Reader r(text);
  int day = 0, year = 0;
  if (!(r.OneOf(kLongDays, day) && r.Literal(", ") && r.Number(2, tm.tm_mday) && r.Literal("-") &&
        r.OneOf(kMonths, tm.tm_mon) && r.Literal("-") && r.Number(2, year) && r.Literal(" ") && r.Time(tm) &&
        r.Literal(" GMT") && r.Done())) {
    return false;
  }
  tm.tm_year = year < 70 ? year + 100 : year;  // two digits: 1970 to 2069
  return true;
}

bool Asctime(std::string_view text, std::tm& tm) {
  Reader r(text);
  int day = 0, year = 0;
  if (!(r.OneOf(kDays, day) && r.Literal(" ") && r.OneOf(kMonths, tm.tm_mon) && r.Literal(" "))) return false;
  if (!(r.Number(2, tm.tm_mday) || (r.Literal(" ") && r.Number(1, tm.tm_mday)))) return false;
  if (!(r.Literal(" ") && r.Time(tm) && r.Literal(" ") && r.Number(4, year) && r.Done())) return false;
  tm.tm_year = year - 1900;
  return true;
}

}  // namespace

std::string FormatHttpDate(std::time_t time) {
  std::tm utc{};
  gmtime_r(&time, &utc);
  std::string text;
  text.reserve(29);
  text.append(kDays[static_cast<std::size_t>(utc.tm_wday)]).append(", ");
  AppendDigits(text, utc.tm_mday, 2);
  text.append(" ").append(kMonths[static_cast<std::size_t>(utc.tm_mon)]).append(" ");
  AppendDigits(text, utc.tm_year + 1900, 4);
  text.append(" ");
  AppendDigits(text, utc.tm_hour, 2);
  text.append(":");
  AppendDigits(text, utc.tm_min, 2);
  text.append(":");
  AppendDigits(text, utc.tm_sec, 2);
  text.append(" GMT");
  return text;
}

std::optional<std::time_t> ParseHttpDate(std::string_view text) {
  std::tm tm{};
  if (!(ImfFixdate(text, tm) || (tm = {}, Rfc850(text, tm)) || (tm = {}, Asctime(text, tm))) || !Valid(tm)) {
    return std::nullopt;
  }
  return timegm(&tm);
}

}  // namespace http

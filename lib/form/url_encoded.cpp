#include "lib/encoding/percent.h"
#include "lib/form/detail/quoted.h"
#include "lib/form/form.h"

namespace form {
namespace {

errors::Result<std::string> Unescape(std::string_view text) {
  auto decoded = encoding::PercentDecode(text, /*plus_is_space=*/true);
  if (!decoded) return errors::Fail(errors::New("form: invalid URL escape in " + detail::Quoted(text)));
  return std::move(*decoded);
}

}  // namespace

errors::Result<Values> ParseUrlEncoded(std::string_view text) {
  Values values;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('&', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view pair = text.substr(start, end - start);
    start = end + 1;
    if (pair.empty()) continue;

    std::size_t equals = pair.find('=');
    std::string_view raw_key = pair.substr(0, equals);
    std::string_view raw_value = equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1);
    auto key = Unescape(raw_key);
    if (!key) return errors::Fail(key.error());
    auto value = Unescape(raw_value);
    if (!value) return errors::Fail(value.error());
    values.push_back(Value{std::move(*key), std::move(*value)});
  }
  return values;
}

}  // namespace form

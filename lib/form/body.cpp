#include "lib/form/detail/header_value.h"
#include "lib/form/detail/multipart.h"
#include "lib/form/form.h"
#include "lib/strings/ascii.h"

namespace form {

errors::Result<Values> ParseBody(std::string_view content_type, std::string_view body) {
  if (body.empty()) return Values{};
  const std::string_view media_type = detail::MainValue(content_type);
  if (strings::EqualsIgnoreCase(media_type, "application/x-www-form-urlencoded")) return ParseUrlEncoded(body);
  if (!strings::EqualsIgnoreCase(media_type, "multipart/form-data")) {
    return errors::Fail(errors::StatusError(422, "Unprocessable Entity"));
  }
  auto header = detail::ParseHeaderValue(content_type);
  if (!header) return errors::Fail(header.error());
  const std::string* boundary = detail::FindParameter(*header, "boundary");
  if (boundary == nullptr || boundary->empty()) {
    return errors::Fail(errors::New("form: multipart body without a boundary parameter"));
  }
  return detail::ParseMultipart(*boundary, body);
}

}  // namespace form

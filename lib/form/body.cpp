#include "lib/form/detail/header_value.h"
#include "lib/form/detail/multipart.h"
#include "lib/form/form.h"
#include "lib/strings/ascii.h"

namespace form {

namespace {

// Both readers: `files` null skips file parts unread.
errors::Result<Values> ParseAny(std::string_view content_type, std::string_view body, std::vector<File>* files) {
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
  return detail::ParseMultipart(*boundary, body, files);
}

}  // namespace

errors::Result<Values> ParseBody(std::string_view content_type, std::string_view body) {
  return ParseAny(content_type, body, nullptr);
}

errors::Result<Parts> ParseBodyWithFiles(std::string_view content_type, std::string_view body) {
  Parts parts;
  auto values = ParseAny(content_type, body, &parts.files);
  if (!values) return errors::Fail(values.error());
  parts.values = std::move(*values);
  return parts;
}

}  // namespace form

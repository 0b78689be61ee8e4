#include "internal/services/handler/admin/form_page.h"

#include "lib/strings/int64.h"

namespace handler::admin {

errors::Result<FormChecker> MakeFormChecker() {
  FormChecker checker;
  auto translator = helpers::GetDefaultTranslator(checker.validator);
  if (!translator) return errors::Fail(translator.error());
  checker.translator = std::move(*translator);
  return checker;
}

errors::Result<form::Values> PostedValues(const http::Context& ctx) {
  return form::ParseBody(ctx.Get("Content-Type"), ctx.Body());
}

errors::Result<int64_t> RouteID(const http::Context& ctx) {
  std::string_view text = ctx.Params("id");
  auto id = strings::ParseInt64(text);
  if (!id) return errors::Fail(errors::New("parsing id \"" + std::string(text) + "\": invalid syntax"));
  return *id;
}

}  // namespace handler::admin

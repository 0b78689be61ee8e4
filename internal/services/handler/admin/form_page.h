#pragma once

// What the administration's form pages share: decoding and validating a
// posted form, reading the route's identifier, and running a request as one
// piece of blocking work.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "internal/dto/page_data.h"
#include "internal/helpers/trans/trans.h"
#include "internal/helpers/validate/validate.h"
#include "internal/services/change/change.h"
#include "lib/errors/error.h"
#include "lib/form/form.h"
#include "lib/http/context.h"
#include "lib/sql/db.h"
#include "lib/validate/validator.h"
#include "lib/view/value.h"

namespace handler::admin {

// Field key ("ArticleForm.URL") to its message; empty when the form is valid.
using ErrorMap = std::map<std::string, std::string>;

// A validator with the Russian messages, made once per request.
struct FormChecker {
  validate::Validator validator;
  validate::Translator translator;

  template <record::NamedRecord T>
  ErrorMap Check(const T& form) const {
    validate::ValidationErrors failed = validator.Struct(form);
    if (failed.empty()) return {};
    return helpers::FormatValidateErrors(failed, translator);
  }
};
errors::Result<FormChecker> MakeFormChecker();

// The posted values of the request body.
errors::Result<form::Values> PostedValues(const http::Context& ctx);

// Decodes the request body over `form` and returns the posted values. The
// identifier is then put back to `id`: the address, not the body, decides
// which record a post changes.
template <class T>
errors::Result<form::Values> DecodePosted(const http::Context& ctx, T& form, int64_t id) {
  auto values = PostedValues(ctx);
  if (!values) return values;
  if (auto decoded = form::Decode(*values, form); !decoded) return errors::Fail(decoded.error());
  form.ID = id;
  return values;
}

// The route's "id" parameter.
errors::Result<int64_t> RouteID(const http::Context& ctx);

// Runs the whole request as one piece of blocking work: its statements, one
// after another, cost the I/O thread one hand-over.
template <class F>
errors::Result<> InOneHandOver(http::Context& ctx, F&& handle) {
  std::optional<errors::Result<>> result;
  ctx.Blocking([&] { result.emplace(handle()); });
  return std::move(*result);
}

}  // namespace handler::admin

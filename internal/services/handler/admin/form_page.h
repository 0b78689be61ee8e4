#pragma once

// What the administration's form pages share: decoding and validating a
// posted form, reading identifiers, and the ending of a successful change.

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "internal/helpers/trans/trans.h"
#include "internal/helpers/validate/validate.h"
#include "internal/interfaces/cache.h"
#include "lib/errors/error.h"
#include "lib/form/form.h"
#include "lib/http/context.h"
#include "lib/validate/validator.h"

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

// The posted tag identifiers in posted order, each once; the first text that
// is not a decimal integer fails.
errors::Result<std::vector<int64_t>> ParseTagIDs(std::span<const std::string> tags);

// Empties the page cache after a change and sends the browser to `location`.
errors::Result<> FlushAndRedirect(http::Context& ctx, interfaces::ICache& cache, std::string_view location);

}  // namespace handler::admin

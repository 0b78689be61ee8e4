#pragma once

// What the administration's form pages share: decoding and validating a
// posted form, reading the route's identifier, storing a change whole, and the one
// protocol of the form pages.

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
#include "internal/interfaces/app.h"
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

// What a form page is made of; the protocol is FormPage's.
template <class Form>
struct FormFlow {
  std::string_view page;   // the template, shown inside "admin/_layout"
  std::string_view title;  // its "title"
  // The stored record's id, none on the page of a new one.
  std::optional<int64_t> own_id;
  // The URL's error key ("ArticleForm.URL") and its message when another
  // record has the URL.
  std::string_view url_key;
  std::string_view url_taken;
  // The id of a stored record with this URL; any failure counts as none.
  std::function<errors::Result<int64_t>(const context::Context& ctx, std::string_view url)> url_owner;
  // What a posted form needs besides its rules (the tag ids, its own
  // checks, which add to `errors`); runs after decoding and the rules, and a
  // failure ends the request whether the form is valid or not.
  std::function<errors::Result<>(Form& form, const form::Values& posted, ErrorMap& errors)> read_posted;
  // Stores a valid form inside the change, with the change's context.
  std::function<errors::Result<>(const context::Context& tx, const Form& form)> save;
  // Whether what `save` stored is there.
  std::function<errors::Result<bool>(const context::Context& tx, const Form& form)> landed;
  // After a committed save: answers the request (true), or asks for the
  // form to be shown again (false).
  std::function<errors::Result<bool>(http::Context& ctx, const Form& form, const form::Values& posted)> saved;
  // The page's data besides "form", "errors" and "title".
  std::function<void(dto::PageData& data)> more_data;
};

// A form page: shows `form` (none: the page without one); on a POST decodes
// the body over it, checks it (its rules, then whether another record has
// its URL) and, when nothing is wrong, saves it as one change that reads the
// URL again under the lock, empties the page cache and goes on as `saved`
// says; otherwise shows the form again with the messages.
template <class Form>
errors::Result<> FormPage(http::Context& ctx, const interfaces::IApp& app, const FormChecker& checker,
                          const FormFlow<Form>& flow, std::optional<Form> form) {
  ErrorMap errors;
  bool show_saved = false;
  auto url_taken = [&](const context::Context& reader) {
    auto owner = flow.url_owner(reader, form->URL);
    return owner && (!flow.own_id || *owner != *flow.own_id);
  };
  if (ctx.GetMethod() == http::Method::Post && form) {
    auto posted = DecodePosted(ctx, *form, flow.own_id.value_or(0));
    if (!posted) return errors::Fail(posted.error());
    errors = checker.Check(*form);
    if (flow.read_posted) {
      if (auto read = flow.read_posted(*form, *posted, errors); !read) return read;
    }
    if (!errors.empty()) {
      if (url_taken(ctx)) errors[std::string(flow.url_key)] = flow.url_taken;
    } else {
      bool taken = false;
      auto stored = change::Store(app, ctx, [&](const context::Context& tx) -> errors::Result<bool> {
        if ((taken = url_taken(tx))) return false;
        if (auto saved = flow.save(tx, *form); !saved) return errors::Fail(saved.error());
        return true;
      }, [&](const context::Context& tx) { return flow.landed(tx, *form); });
      if (!stored) return errors::Fail(stored.error());
      if (taken) {
        errors[std::string(flow.url_key)] = flow.url_taken;
      } else {
        auto answered = flow.saved(ctx, *form, *posted);
        if (!answered) return errors::Fail(answered.error());
        if (*answered) return {};
        show_saved = true;
      }
    }
  }
  dto::PageData data;
  if (form) data.Set("form", std::cref(*form));
  data.Set("errors", std::move(errors)).Set("title", flow.title);
  if (show_saved) data.Set("saved", true);
  if (flow.more_data) flow.more_data(data);
  return ctx.Render(flow.page, data, "admin/_layout");
}

}  // namespace handler::admin

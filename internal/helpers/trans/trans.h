#pragma once

#include <map>
#include <string_view>

#include "lib/errors/error.h"
#include "lib/validate/translator.h"
#include "lib/validate/validator.h"

namespace helpers {

// A form field's own name to the name shown in its messages; a field without
// a row is shown under its own name. Never changed after start-up.
extern const std::map<std::string_view, std::string_view> fieldNames;

// Equips a fresh validator with the Russian messages and the shown names of
// fieldNames, and returns the translator that words its errors.
errors::Result<validate::Translator> GetDefaultTranslator(validate::Validator& v);

}  // namespace helpers

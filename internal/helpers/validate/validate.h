#pragma once

#include <map>
#include <string>

#include "lib/validate/field_error.h"
#include "lib/validate/translator.h"

namespace helpers {

// The messages the form pages show: field key ("ArticleForm.Title") to its
// translated message with a capital first letter; empty when nothing failed.
std::map<std::string, std::string> FormatValidateErrors(const validate::ValidationErrors& errors,
                                                        const validate::Translator& trans);

}  // namespace helpers

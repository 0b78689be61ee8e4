#include "lib/validate/locale.h"

#include <unicode/locid.h>
#include <unicode/plurrule.h>
#include <unicode/unistr.h>

namespace validate {

struct Locale::Data {
  std::string code;
  std::unique_ptr<icu::PluralRules> plurals;
};

errors::Result<Locale> Locale::ForCode(std::string_view code) {
  UErrorCode status = U_ZERO_ERROR;
  auto data = std::make_shared<Data>();
  data->code = std::string(code);
  data->plurals.reset(icu::PluralRules::forLocale(icu::Locale(data->code.c_str()), status));
  if (U_FAILURE(status) || !data->plurals)
    return errors::Fail(errors::New("validate: plural rules of locale \"" + data->code + "\": " + u_errorName(status)));
  return Locale(std::move(data));
}

const std::string& Locale::Code() const { return data_->code; }

std::string Locale::PluralCategory(int64_t n) const {
  std::string category;
  data_->plurals->select(static_cast<double>(n)).toUTF8String(category);
  return category;
}

errors::Result<Locale> RussianLocale() { return Locale::ForCode("ru"); }

}  // namespace validate

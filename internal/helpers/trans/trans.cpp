#include "internal/helpers/trans/trans.h"

#include <string>

#include "lib/strings/ascii.h"
#include "lib/validate/locale.h"
#include "lib/validate/russian.h"

namespace helpers {

const std::map<std::string_view, std::string_view> fieldNames = {
    {"Tag", "Тег"},
    {"Title", "Название"},
    {"Image", "Картинка"},
    {"PublishTime", "Дата публикации"},
    {"PublishClock", "Время публикации"},
    {"Text", "Текст"},
};

errors::Result<validate::Translator> GetDefaultTranslator(validate::Validator& v) {
  auto russian = validate::RussianLocale();
  if (!russian) return errors::Fail(russian.error());
  const validate::TranslatorSet translators(*russian, {*russian});
  validate::Translator trans = translators.Get(strings::AsciiLower(russian->Code()));

  if (auto registered = validate::RegisterRussianMessages(v, trans); !registered)
    return errors::Fail(registered.error());

  v.RegisterFieldNameFunc([](std::string_view field) {
    const auto row = fieldNames.find(field);
    return std::string(row == fieldNames.end() ? field : row->second);
  });
  return trans;
}

}  // namespace helpers

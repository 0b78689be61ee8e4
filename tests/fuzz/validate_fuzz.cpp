// The validation rules: the whole input as a URI, and the input cut at NUL
// bytes into the fields of the admin forms, validated and worded in Russian.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "internal/models/article_form.h"
#include "internal/models/tag_form.h"
#include "lib/validate/locale.h"
#include "lib/validate/russian.h"
#include "lib/validate/translator.h"
#include "lib/validate/uri.h"
#include "lib/validate/validator.h"

namespace {

struct Checker {
  validate::Validator validator;
  validate::Translator trans;

  Checker() {
    auto russian = validate::RussianLocale();
    if (!russian) std::abort();
    trans = validate::TranslatorSet(*russian, {*russian}).Get("ru");
    if (!validate::RegisterRussianMessages(validator, trans)) std::abort();
  }
};

std::string_view NextPart(std::string_view& rest) {
  size_t nul = rest.find('\0');
  std::string_view part = rest.substr(0, nul);
  rest = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
  return part;
}

template <class T>
void ValidateAndWord(const Checker& checker, const T& record) {
  for (const auto& error : checker.validator.Struct(record)) {
    if (checker.trans.Translate(error).empty()) {
      std::fprintf(stderr, "broken: an empty message\n");
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Checker checker;
  std::string_view input(reinterpret_cast<const char*>(data), size);

  const bool uri = validate::IsURI(input);
  // A path from the root that begins with "//" names another host.
  if (uri && input.starts_with("//")) {
    std::fprintf(stderr, "broken: a network-path reference passed uri\n");
    std::abort();
  }

  std::string_view rest = input;
  models::ArticleForm article;
  article.Title = NextPart(rest);
  article.Image = NextPart(rest);
  article.URL = NextPart(rest);
  article.Text = NextPart(rest);
  article.PreviewText = NextPart(rest);
  article.MetaKeywords = NextPart(rest);
  article.MetaDescription = NextPart(rest);
  article.PublishTime = NextPart(rest);
  while (!rest.empty()) article.Tags.emplace_back(NextPart(rest));
  ValidateAndWord(checker, article);

  models::TagForm tag;
  tag.Tag = article.Title;
  tag.URL = article.Image;
  ValidateAndWord(checker, tag);
  return 0;
}

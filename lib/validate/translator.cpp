#include "lib/validate/translator.h"

#include <algorithm>

#include "lib/strings/ascii.h"
#include "lib/strings/int64.h"

namespace validate {
namespace {

struct StoredForms {
  std::string zero, one, two, few, many, other;

  const std::string& For(std::string_view category) const {
    const std::string* form = &other;
    if (category == "zero") form = &zero;
    else if (category == "one") form = &one;
    else if (category == "two") form = &two;
    else if (category == "few") form = &few;
    else if (category == "many") form = &many;
    return form->empty() ? other : *form;
  }
};

struct StoredMessage {
  std::string rule;
  std::optional<Kind> kind;
  std::string text;
  ParamText param;
  StoredForms count;
};

// The template with "{0}" and "{1}" replaced in one pass, so that a name
// holding "{1}" stays as it is.
std::string Fill(std::string_view text, std::string_view arg0, std::string_view arg1) {
  std::string out;
  out.reserve(text.size() + arg0.size() + arg1.size());
  while (!text.empty()) {
    if (text.starts_with("{0}")) {
      out += arg0;
      text.remove_prefix(3);
    } else if (text.starts_with("{1}")) {
      out += arg1;
      text.remove_prefix(3);
    } else {
      out += text.front();
      text.remove_prefix(1);
    }
  }
  return out;
}

std::string FallbackText(const FieldError& error) {
  return error.Key() + ": rule \"" + error.rule + "\" failed";
}

}  // namespace

struct Translator::Catalogue {
  Locale locale;
  std::vector<StoredMessage> messages;

  // A message for the exact kind wins over one for every kind.
  const StoredMessage* Find(std::string_view rule, Kind kind) const {
    const StoredMessage* any = nullptr;
    for (const StoredMessage& m : messages) {
      if (m.rule != rule) continue;
      if (m.kind == kind) return &m;
      if (!m.kind) any = &m;
    }
    return any;
  }

  std::string CountPhrase(const StoredMessage& m, std::string_view param) const {
    const auto n = strings::ParseInt64(param);
    if (!n) return Fill(m.count.other, param, {});
    return Fill(m.count.For(locale.PluralCategory(*n)), std::to_string(*n), {});
  }
};

Translator::Translator(Locale locale)
    : catalogue_(std::make_shared<Catalogue>(Catalogue{std::move(locale), {}})) {}

std::string_view Translator::LocaleCode() const {
  if (!catalogue_) return {};
  return catalogue_->locale.Code();
}

errors::Result<> Translator::Add(const Message& message) {
  if (!catalogue_) return errors::Fail(errors::New("validate: the translator has no catalogue"));
  for (const StoredMessage& m : catalogue_->messages) {
    if (m.rule == message.rule && m.kind == message.kind) {
      std::string on = message.kind ? std::string(KindName(*message.kind)) : "every kind";
      return errors::Fail(errors::New("validate: a message for rule \"" + m.rule + "\" on " + on +
                                      " is already registered for locale \"" + catalogue_->locale.Code() + "\""));
    }
  }
  const PluralForms& c = message.count;
  catalogue_->messages.push_back(StoredMessage{
      .rule = std::string(message.rule),
      .kind = message.kind,
      .text = std::string(message.text),
      .param = message.param,
      .count = {std::string(c.zero), std::string(c.one), std::string(c.two), std::string(c.few),
                std::string(c.many), std::string(c.other)},
  });
  return {};
}

std::string Translator::Translate(const FieldError& error) const {
  const StoredMessage* m = catalogue_ ? catalogue_->Find(error.rule, error.kind) : nullptr;
  if (!m) return FallbackText(error);
  switch (m->param) {
    case ParamText::kNone: return Fill(m->text, error.shown, {});
    case ParamText::kAsIs: return Fill(m->text, error.shown, error.param);
    case ParamText::kCount: return Fill(m->text, error.shown, catalogue_->CountPhrase(*m, error.param));
  }
  return FallbackText(error);
}

TranslatorSet::TranslatorSet(const Locale& fallback, const std::vector<Locale>& supported) {
  translators_.push_back(Translator(fallback));
  for (const Locale& locale : supported) {
    const bool known = std::ranges::any_of(translators_, [&](const Translator& t) {
      return strings::EqualsIgnoreCase(t.LocaleCode(), locale.Code());
    });
    if (!known) translators_.push_back(Translator(locale));
  }
}

Translator TranslatorSet::Get(std::string_view code) const {
  for (const Translator& t : translators_)
    if (strings::EqualsIgnoreCase(t.LocaleCode(), code)) return t;
  return Fallback();
}

}  // namespace validate

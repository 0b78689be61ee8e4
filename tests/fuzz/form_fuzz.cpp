// Posted bodies: the first line is the Content-Type, the rest the body. Both
// decoders run, and whatever they read is decoded into the two admin forms;
// the body is read with its files too, which must give the same values.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "internal/models/article_form.h"
#include "internal/models/tag_form.h"
#include "lib/form/form.h"

namespace {

// Every text a decoder hands on is valid UTF-8 or the decode failed.
bool ValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    }
    i += n;
  }
  return true;
}

void DecodeForms(const form::Values& values) {
  models::ArticleForm article;
  article.Title = "kept";
  if (auto decoded = form::Decode(values, article); decoded) {
    for (const auto* text : {&article.Title, &article.Image, &article.URL, &article.Text, &article.PreviewText,
                             &article.MetaKeywords, &article.MetaDescription, &article.PublishTime}) {
      if (!ValidUtf8(*text)) {
        std::fprintf(stderr, "broken: a decoded field is not UTF-8\n");
        std::abort();
      }
    }
  } else if (article.Title != "kept" || !article.Tags.empty()) {
    std::fprintf(stderr, "broken: a failed decode changed the record\n");
    std::abort();
  }
  models::TagForm tag;
  (void)form::Decode(values, tag);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t newline = input.find('\n');
  std::string_view content_type = input.substr(0, newline);
  std::string_view body = newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);

  auto values = form::ParseBody(content_type, body);
  if (values) DecodeForms(*values);
  // Reading the files too changes nothing about the values.
  if (auto parts = form::ParseBodyWithFiles(content_type, body)) {
    bool same = values && values->size() == parts->values.size();
    for (size_t i = 0; same && i < values->size(); ++i) {
      same = (*values)[i].key == parts->values[i].key && (*values)[i].value == parts->values[i].value;
    }
    if (!same) {
      std::fprintf(stderr, "broken: the values read with the files differ\n");
      std::abort();
    }
  }
  if (auto values = form::ParseUrlEncoded(input)) DecodeForms(*values);
  return 0;
}

#include "internal/mapper/article/text_pictures.h"

#include <optional>
#include <vector>

namespace mapper {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether `html` at `at` opens the tag `name` ("<img", "</picture"): the
// name in any case, then a space, "/" or ">".
bool OpensTag(std::string_view html, std::size_t at, std::string_view name) {
  if (html.size() - at <= name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (Lower(html[at + i]) != name[i]) return false;
  }
  const char after = html[at + name.size()];
  return IsSpace(after) || after == '/' || after == '>';
}

// The end of the tag opening at `at` (just past its ">"), quotes honoured;
// npos when it is not closed.
std::size_t TagEnd(std::string_view html, std::size_t at) {
  char quote = 0;
  for (std::size_t i = at + 1; i < html.size(); ++i) {
    const char c = html[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

struct Attribute {
  std::string name;  // lower case
  std::string_view value;
};

// The attributes of a whole tag "<img …>"; none when a quote is left open.
std::optional<std::vector<Attribute>> Attributes(std::string_view tag) {
  std::vector<Attribute> found;
  std::size_t i = tag.find_first_of(" \t\n\r\f/>");
  const std::size_t end = tag.size() - 1;  // the ">"
  while (i < end) {
    while (i < end && (IsSpace(tag[i]) || tag[i] == '/')) ++i;
    if (i >= end) break;
    Attribute attribute;
    while (i < end && !IsSpace(tag[i]) && tag[i] != '=' && tag[i] != '/') attribute.name += Lower(tag[i++]);
    while (i < end && IsSpace(tag[i])) ++i;
    if (i < end && tag[i] == '=') {
      ++i;
      while (i < end && IsSpace(tag[i])) ++i;
      if (i < end && (tag[i] == '"' || tag[i] == '\'')) {
        const std::size_t close = tag.find(tag[i], i + 1);
        if (close == std::string_view::npos || close >= end) return std::nullopt;
        attribute.value = tag.substr(i + 1, close - i - 1);
        i = close + 1;
      } else {
        const std::size_t start = i;
        while (i < end && !IsSpace(tag[i])) ++i;
        attribute.value = tag.substr(start, i - start);
      }
    }
    found.push_back(std::move(attribute));
  }
  return found;
}

const Attribute* Find(const std::vector<Attribute>& attributes, std::string_view name) {
  for (const Attribute& attribute : attributes) {
    if (attribute.name == name) return &attribute;
  }
  return nullptr;
}

// The tag without its ">" and a "/" before it.
std::string_view Opening(std::string_view tag) {
  std::string_view open = tag.substr(0, tag.size() - 1);
  while (!open.empty() && (IsSpace(open.back()) || open.back() == '/')) open.remove_suffix(1);
  return open;
}

// A <picture> for the <img> `tag`, or none when it is to be kept.
std::optional<std::string> Offered(std::string_view tag, const PictureSourcesOf& sources_of) {
  std::optional<std::vector<Attribute>> attributes = Attributes(tag);
  if (!attributes) return std::nullopt;
  const Attribute* src = Find(*attributes, "src");
  if (!src || Find(*attributes, "srcset") || Find(*attributes, "sizes")) return std::nullopt;
  std::optional<dto::PictureSources> sources = sources_of(src->value);
  if (!sources) return std::nullopt;
  std::string rest;
  if (!Find(*attributes, "width") && !Find(*attributes, "height")) rest += SizeAttributes(*sources);
  if (!Find(*attributes, "loading")) rest += " loading=\"lazy\"";
  if (!Find(*attributes, "decoding")) rest += " decoding=\"async\"";
  return PictureElement(*sources, kArticleColumnSizes, Opening(tag), rest);
}

// The <img> `tag` with the src of the 1600 variant, or none when it is kept.
std::optional<std::string> Shared(std::string_view tag, const PictureSourcesOf& sources_of) {
  std::optional<std::vector<Attribute>> attributes = Attributes(tag);
  if (!attributes) return std::nullopt;
  const Attribute* src = Find(*attributes, "src");
  if (!src) return std::nullopt;
  std::optional<dto::PictureSources> sources = sources_of(src->value);
  if (!sources || sources->Share.empty()) return std::nullopt;
  const std::size_t at = static_cast<std::size_t>(src->value.data() - tag.data());
  std::string shared(tag);
  shared.replace(at, src->value.size(), sources->Share);
  return shared;
}

// Replaces each <img> outside a <picture> (and outside comments) by what
// `replace` makes of it, when it makes something.
template <class Replace>
std::string EachPicture(std::string_view html, const PictureSourcesOf& sources_of, Replace replace) {
  if (!sources_of) return std::string(html);
  std::string out;
  out.reserve(html.size());
  std::size_t copied = 0;
  int in_picture = 0;
  for (std::size_t at = html.find('<'); at != std::string_view::npos; at = html.find('<', at + 1)) {
    if (html.substr(at).starts_with("<!--")) {
      const std::size_t close = html.find("-->", at + 4);
      if (close == std::string_view::npos) break;
      at = close + 2;
      continue;
    }
    if (OpensTag(html, at, "<picture")) {
      ++in_picture;
    } else if (OpensTag(html, at, "</picture")) {
      if (in_picture > 0) --in_picture;
    } else if (in_picture == 0 && OpensTag(html, at, "<img")) {
      const std::size_t end = TagEnd(html, at);
      if (end == std::string_view::npos) break;
      if (std::optional<std::string> made = replace(html.substr(at, end - at), sources_of)) {
        out.append(html.substr(copied, at - copied));
        out += *made;
        copied = end;
      }
      at = end - 1;
    }
  }
  out.append(html.substr(copied));
  return out;
}

}  // namespace

std::string PictureElement(const dto::PictureSources& sources, std::string_view sizes, std::string_view img_opening,
                           std::string_view img_rest) {
  const std::string sized = "\" sizes=\"" + std::string(sizes) + "\"";
  std::string element = "<picture><source type=\"image/avif\" srcset=\"" + sources.Avif + sized +
                        "><source type=\"image/webp\" srcset=\"" + sources.Webp + sized + ">";
  element += img_opening;
  element += " srcset=\"" + sources.Own + sized;
  element += img_rest;
  element += "></picture>";
  return element;
}

std::string SizeAttributes(const dto::PictureSources& sources) {
  return " width=\"" + std::to_string(sources.Width) + "\" height=\"" + std::to_string(sources.Height) + "\"";
}

std::string OfferTextPictures(std::string_view html, const PictureSourcesOf& sources_of) {
  return EachPicture(html, sources_of, Offered);
}

std::string ShareTextPictures(std::string_view html, const PictureSourcesOf& sources_of) {
  return EachPicture(html, sources_of, Shared);
}

}  // namespace mapper

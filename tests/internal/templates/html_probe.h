#pragma once

// Small readers of rendered HTML for template tests: counts, start tags and
// their attributes. They understand the markup our templates write, not HTML
// at large.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace templates_test {

// Non-overlapping occurrences of `needle`.
std::size_t Count(std::string_view html, std::string_view needle);

// Every start tag `<name ...>` in document order, each as written.
std::vector<std::string_view> StartTags(std::string_view html, std::string_view name);

// The value of attribute `attr` of one start tag, as written (still escaped);
// empty when the tag has no such attribute.
std::optional<std::string_view> Attr(std::string_view tag, std::string_view attr);

// Whether a start tag carries the attribute at all (checked, required, ...).
bool HasAttr(std::string_view tag, std::string_view attr);

// The start tags of `element` whose name attribute is `name`.
std::vector<std::string_view> Controls(std::string_view html, std::string_view element, std::string_view name);

// The text from the control named `name` up to the next named control: the
// place where that field's own message belongs.
std::string_view AfterControl(std::string_view html, std::string_view name);

// The text between `<element ... name="name" ...>` and the closing tag.
std::optional<std::string_view> ElementText(std::string_view html, std::string_view element, std::string_view name);

}  // namespace templates_test

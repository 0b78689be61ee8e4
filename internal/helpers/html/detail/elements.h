#pragma once

#include <initializer_list>
#include <string_view>

// What a browser's tree builder knows about HTML elements, by lowered name.
namespace helpers::html::detail {

// The namespace an element is in: HTML, or SVG or MathML content.
enum class Space { kHtml, kSvg, kMathMl };

// Never has content nor an end tag: <br>, <img>, ...
bool IsVoid(std::string_view name);

// The end tag may be left out: the browser closes the element itself when
// the next sibling or the parent's end comes (<p>, <li>, <td>, ...).
bool HasOptionalEnd(std::string_view name);

// Carried over misnested markup and reopened after it: <b>, <a>, <em>, ...
bool IsFormatting(std::string_view name);

// The "special" elements: an end tag looking for its element does not look
// past them.
bool IsSpecial(std::string_view name, Space space);

// A start tag that closes an open <p> first.
bool ClosesParagraph(std::string_view name);

// A start tag that leaves SVG or MathML content.
bool LeavesForeignContent(std::string_view name);

// A start tag whose element is ignored where it stands outside a table.
bool IsTablePart(std::string_view name);

bool IsHeading(std::string_view name);

bool IsTableSection(std::string_view name);  // <tbody>, <thead>, <tfoot>

// The end tags the table modes ignore, as a body ignores the table's parts.
bool IgnoredInTable(std::string_view name);

// An element whose end tag closes it, and what it holds, when it is in
// scope: <div>, <section>, <ul>, ...
bool HasScopedEndTag(std::string_view name);

// A start tag ignored in the body of a page: <html>, <body>, <head>, ...
bool IsIgnoredInBody(std::string_view name);

// Elements whose contents start a fresh scope: an end tag inside one does
// not close elements outside it (<td>, <object>, <template>, ...).
bool IsScopeBoundary(std::string_view name, Space space);

// Elements after which the formatting elements opened before them are not
// reopened inside them.
bool PushesMarker(std::string_view name);

// SVG and MathML elements whose contents are HTML again.
bool IsIntegrationPoint(std::string_view name, Space space);

bool OneOf(std::string_view name, std::initializer_list<std::string_view> names);

}  // namespace helpers::html::detail

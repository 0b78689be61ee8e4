#pragma once

// Documents the blog sends, read by libxml2: feeds and the sitemap as strict
// XML, pages as a browser-like HTML parser reads them.

#include <gtest/gtest.h>
#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace apptest {

struct FreeDocument {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using Document = std::unique_ptr<xmlDoc, FreeDocument>;

// Null, with a test failure that names the parser's complaint, when `text`
// is not a well-formed XML document.
inline Document ParseXml(std::string_view text) {
  xmlResetLastError();
  Document doc(xmlReadMemory(text.data(), static_cast<int>(text.size()), "document.xml", nullptr,
                             XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!doc) {
    const xmlError* error = xmlGetLastError();
    ADD_FAILURE() << "not well-formed XML: " << (error && error->message ? error->message : "(no message)")
                  << " at line " << (error ? error->line : 0);
  }
  return doc;
}

inline Document ParseHtml(std::string_view text) {
  Document doc(htmlReadMemory(text.data(), static_cast<int>(text.size()), "page.html", "utf-8",
                              HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING));
  if (!doc) ADD_FAILURE() << "the HTML parser gave up";
  return doc;
}

inline std::string_view Name(const xmlNode* node) { return reinterpret_cast<const char*>(node->name); }

// The elements named `name` (local name) below `node`, in document order.
inline std::vector<const xmlNode*> Elements(const xmlNode* node, std::string_view name) {
  std::vector<const xmlNode*> found;
  for (const xmlNode* child = node ? node->children : nullptr; child; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    if (Name(child) == name) found.push_back(child);
    for (const xmlNode* deeper : Elements(child, name)) found.push_back(deeper);
  }
  return found;
}

// The child elements named `name`.
inline std::vector<const xmlNode*> Children(const xmlNode* node, std::string_view name) {
  std::vector<const xmlNode*> found;
  for (const xmlNode* child = node ? node->children : nullptr; child; child = child->next) {
    if (child->type == XML_ELEMENT_NODE && Name(child) == name) found.push_back(child);
  }
  return found;
}

// The text of the element and everything inside it, entities resolved.
inline std::string Text(const xmlNode* node) {
  if (!node) return "(no element)";
  xmlChar* content = xmlNodeGetContent(node);
  std::string text = content ? reinterpret_cast<const char*>(content) : "";
  xmlFree(content);
  return text;
}

// The text of the only child element named `name`.
inline std::string ChildText(const xmlNode* node, std::string_view name) {
  auto found = Children(node, name);
  // Appended: GCC 12 at -O3 takes "(" + a string for an overlapping copy (a
  // false -Wrestrict).
  if (found.size() != 1) {
    return std::string("(").append(std::to_string(found.size())).append(" <").append(name).append(">)");
  }
  return Text(found.front());
}

// An attribute's value, entities resolved; "(none)" when the element has none.
inline std::string Attribute(const xmlNode* node, std::string_view name) {
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(std::string(name).c_str()));
  std::string text = value ? reinterpret_cast<const char*>(value) : "(none)";
  xmlFree(value);
  return text;
}

inline std::string Namespace(const xmlNode* node) {
  return node && node->ns && node->ns->href ? reinterpret_cast<const char*>(node->ns->href) : "";
}

// Whether the element's class list holds `name`.
inline bool HasClass(const xmlNode* node, std::string_view name) {
  std::istringstream classes(Attribute(node, "class"));
  for (std::string c; classes >> c;) {
    if (c == name) return true;
  }
  return false;
}

// The `tag` elements below `node` that carry the class `name`.
inline std::vector<const xmlNode*> WithClass(const xmlNode* node, std::string_view tag, std::string_view name) {
  std::vector<const xmlNode*> found;
  for (const xmlNode* e : Elements(node, tag)) {
    if (HasClass(e, name)) found.push_back(e);
  }
  return found;
}

}  // namespace apptest

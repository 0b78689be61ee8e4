#pragma once

#include <memory>
#include <string_view>

#include "internal/dto/page_data.h"
#include "lib/errors/error.h"
#include "lib/http/context.h"

namespace view {
class Engine;
}

namespace handler {

// The site's XML documents (feeds, sitemap): the templates named *.xml in
// the template directory. They are printed as the pages are: every value is
// escaped for element text or its attribute, which is also what XML needs.
class XmlDocuments {
 public:
  // Reads the templates once, at start-up. A failure is printed as the
  // pages' is ("views: ..." on standard output), unless the folder itself
  // cannot be read, which the pages' line already says; start-up goes on and
  // a document that did not load fails when it is rendered.
  static std::shared_ptr<const XmlDocuments> Load();

  ~XmlDocuments();
  XmlDocuments(const XmlDocuments&) = delete;
  XmlDocuments& operator=(const XmlDocuments&) = delete;

  // Makes template `name` the response body, sent as `content_type`; on
  // error the response is left as it was.
  errors::Result<> Render(http::Context& ctx, std::string_view name, const dto::PageData& data,
                          std::string_view content_type) const;

 private:
  explicit XmlDocuments(std::unique_ptr<view::Engine> engine);

  std::unique_ptr<view::Engine> engine_;
};

}  // namespace handler

#include "internal/services/handler/xml_documents.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "internal/services/config/engine.h"
#include "lib/view/engine.h"

namespace handler {

XmlDocuments::XmlDocuments(std::unique_ptr<view::Engine> engine) : engine_(std::move(engine)) {}

XmlDocuments::~XmlDocuments() = default;

namespace {

// The page views read the same folder first and have printed its failure.
bool FolderUnreadable() {
  std::error_code ec;
  std::filesystem::directory_iterator dir(config::kTemplateDir, ec);
  return static_cast<bool>(ec);
}

}  // namespace

std::shared_ptr<const XmlDocuments> XmlDocuments::Load() {
  auto engine = std::make_unique<view::Engine>(config::kTemplateDir, ".xml");
  if (auto loaded = engine->Load(); !loaded && !FolderUnreadable()) {
    std::string line = "views: " + loaded.error().Message() + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
  }
  return std::shared_ptr<const XmlDocuments>(new XmlDocuments(std::move(engine)));
}

errors::Result<> XmlDocuments::Render(http::Context& ctx, std::string_view name, const dto::PageData& data,
                                      std::string_view content_type) const {
  std::string body;
  if (auto rendered = engine_->Render(body, name, data); !rendered) return rendered;
  http::Response& response = ctx.GetResponse();
  response.content_type = content_type;
  response.body = std::move(body);
  return {};
}

}  // namespace handler

#include "lib/http/static_files.h"

#include <vector>

#include "lib/encoding/percent.h"
#include "lib/http/context.h"
#include "lib/http/kept_files.h"
#include "lib/strings/ascii.h"

namespace http {
namespace {

struct TypeRow {
  std::string_view extension;
  std::string_view type;
};
constexpr TypeRow kContentTypes[] = {
    {".html", "text/html; charset=utf-8"},  {".htm", "text/html; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"}, {".json", "application/json"},
    {".map", "application/json"},           {".txt", "text/plain; charset=utf-8"},
    {".xml", "text/xml; charset=utf-8"},    {".svg", "image/svg+xml"},
    {".png", "image/png"},                  {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},                {".gif", "image/gif"},
    {".webp", "image/webp"},                {".avif", "image/avif"},
    {".ico", "image/x-icon"},               {".woff", "font/woff"},
    {".woff2", "font/woff2"},               {".ttf", "font/ttf"},
    {".pdf", "application/pdf"},            {".webmanifest", "application/manifest+json"},
    {".wasm", "application/wasm"},
};


}  // namespace

std::string_view ContentTypeFor(std::string_view file_name) {
  size_t dot = file_name.rfind('.');
  size_t slash = file_name.rfind('/');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return "application/octet-stream";
  }
  std::string extension = strings::AsciiLower(file_name.substr(dot));
  for (const TypeRow& row : kContentTypes) {
    if (row.extension == extension) return row.type;
  }
  return "application/octet-stream";
}

std::optional<std::string> NormalizeStaticPath(std::string_view request_path) {
  std::optional<std::string> decoded = encoding::PercentDecode(request_path);
  if (!decoded || decoded->find('\0') != std::string::npos) return std::nullopt;

  std::vector<std::string_view> parts;
  std::string_view rest(*decoded);
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string relative;
  for (std::string_view part : parts) {
    if (!relative.empty()) relative.push_back('/');
    relative.append(part);
  }
  return relative;
}

std::string_view CacheControlFor(std::string_view query) {
  while (!query.empty()) {
    size_t amp = query.find('&');
    std::string_view parameter = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (parameter.starts_with("v=") && parameter.size() > 2) return "public, max-age=31536000, immutable";
  }
  return "public, max-age=300";
}

bool Compressible(std::string_view content_type) {
  constexpr std::string_view kCompressible[] = {"text/", "application/json", "application/manifest+json",
                                                "image/svg+xml", "application/wasm"};
  for (std::string_view prefix : kCompressible) {
    if (content_type.starts_with(prefix)) return true;
  }
  return false;
}

namespace {

void Serve(Context& ctx, FileBytes file, std::string_view content_type) {
  Response& response = ctx.GetResponse();
  response.status = 200;
  response.content_type = content_type;
  response.shared_body = std::move(file.body);
  response.representations = file.representations;
  ctx.Set("Cache-Control", std::string(CacheControlFor(ctx.Query())));
}

// The representations of a file as it is kept, compressed on a blocking
// thread: Brotli at a high quality takes milliseconds a file, too long for
// the event loop.
MakeRepresentations Representer(Context& ctx, std::string_view content_type) {
  return [&ctx, compress = Compressible(content_type)](std::string_view plain, std::time_t modified) {
    Representations made;
    ctx.Blocking([&] { made = Represent(plain, {.compress = compress, .modified = modified}); });
    return made;
  };
}

}  // namespace

Handler StaticFiles(std::string prefix, std::string root, StaticOptions options) {
  while (root.size() > 1 && root.ends_with('/')) root.pop_back();
  return [prefix_size = prefix.size(), root = std::move(root), options](Context& ctx) -> errors::Result<> {
    Response& response = ctx.GetResponse();
    if (auto relative = NormalizeStaticPath(ctx.Path().substr(prefix_size))) {
      std::string path = relative->empty() ? root : root + "/" + *relative;
      bool is_directory = false;
      std::string_view type = ContentTypeFor(path);
      MakeRepresentations represent;
      if (options.http_caching) represent = Representer(ctx, type);
      const MakeRepresentations* wanted = options.http_caching ? &represent : nullptr;
      const std::time_t now = options.clock();
      if (FileBytes file = ReadKeptFile(path, is_directory, wanted, now); file.body) {
        Serve(ctx, std::move(file), type);
        return {};
      }
      if (is_directory) {
        constexpr std::string_view kIndexType = "text/html; charset=utf-8";
        if (options.http_caching) represent = Representer(ctx, kIndexType);
        if (FileBytes index = ReadKeptFile(path + "/index.html", is_directory, wanted, now); index.body) {
          Serve(ctx, std::move(index), kIndexType);
          return {};
        }
      }
    }
    response.Reset();
    return ctx.Next();
  };
}

}  // namespace http

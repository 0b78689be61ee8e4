#include "lib/http/response_head.h"

#include <charconv>

#include <boost/beast/http/status.hpp>

#include "lib/strings/ascii.h"

namespace http {
namespace {

bool OneLine(std::string_view text) {
  for (char c : text) {
    if (c == '\r' || c == '\n') return false;
  }
  return true;
}

void AppendField(std::string& out, std::string_view name, std::string_view value) {
  out.append(name).append(": ").append(value).append("\r\n");
}

bool SetByHandler(const Response& response, std::string_view name) {
  for (const auto& [set, value] : response.headers) {
    if (strings::EqualsIgnoreCase(set, name)) return true;
  }
  return false;
}

void AppendNumber(std::string& out, unsigned long long n) {
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, end);
}

// What a cache needs to revalidate and tell apart the codings of a kept
// body; written from the kept texts, so that a hit builds none of them.
void AppendValidators(std::string& out, const Representations& kept, Coding coding) {
  AppendField(out, "ETag", kept.Of(coding).etag);
  if (!kept.last_modified.empty()) AppendField(out, "Last-Modified", kept.last_modified);
  if (kept.revalidate) AppendField(out, "Cache-Control", "no-cache");
  if (kept.Compressed() || kept.compressible) AppendField(out, "Vary", "Accept-Encoding");
  if (coding != Coding::kIdentity) AppendField(out, "Content-Encoding", CodingName(coding));
}

}  // namespace

void AppendResponseHead(std::string& out, const Response& response, const Framing& framing, std::string_view date) {
  out.append(framing.version == 10 ? "HTTP/1.0 " : "HTTP/1.1 ");
  AppendNumber(out, static_cast<unsigned>(response.status));
  auto reason = boost::beast::http::obsolete_reason(static_cast<boost::beast::http::status>(response.status));
  out.append(" ").append(reason.data(), reason.size()).append("\r\n");

  const bool custom = !response.headers.empty();
  if (!custom || !SetByHandler(response, "Date")) AppendField(out, "Date", date);
  if (!custom || !SetByHandler(response, "Content-Type")) {
    if (!response.content_type.empty()) {
      if (OneLine(response.content_type)) AppendField(out, "Content-Type", response.content_type);
    } else if (!response.Body().empty()) {
      AppendField(out, "Content-Type", kPlainText);
    }
  }
  for (const auto& [name, value] : response.headers) {
    if (OneLine(name) && OneLine(value)) AppendField(out, name, value);
  }
  if (response.representations != nullptr && (response.status == 200 || response.status == 304)) {
    AppendValidators(out, *response.representations, response.coding);
  }
  if (framing.version >= 11 && !framing.keep_alive) out.append("Connection: close\r\n");
  if (framing.version < 11 && framing.keep_alive) out.append("Connection: keep-alive\r\n");
  if (!Bodiless(response.status)) {
    out.append("Content-Length: ");
    AppendNumber(out, response.Body().size());
    out.append("\r\n");
  }
  out.append("\r\n");
}

}  // namespace http

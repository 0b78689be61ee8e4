#include <boost/json.hpp>

#include "internal/services/handler/admin/media/media_page.h"

namespace handler::admin {

bool WantsJson(const http::Context& ctx) { return ctx.Get("Accept") == "application/json"; }

void SendUploadJson(http::Context& ctx, const media::Library& library, const MediaNotices& notices) {
  boost::json::array pictures;
  for (const std::string& name : notices.added) {
    const std::string url = library.AddressOf(name);
    const std::optional<picture::Size> size = library.SizeAt(url);
    pictures.push_back(boost::json::object{
        {"name", name},
        {"url", url},
        {"width", size ? size->width : 0},
        {"height", size ? size->height : 0},
    });
  }
  boost::json::array refused(notices.refused.begin(), notices.refused.end());
  boost::json::object root{{"pictures", std::move(pictures)}, {"refused", std::move(refused)}};
  ctx.GetResponse().content_type = "application/json";
  ctx.SendString(boost::json::serialize(root));
}

}  // namespace handler::admin

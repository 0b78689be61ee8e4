#include <boost/json.hpp>

#include "internal/services/handler/admin/media/media_page.h"
#include "lib/http/server.h"

namespace handler::admin {

void SendMediaJson(http::Context& ctx, const std::vector<dto::MediaPictureDTO>& pictures) {
  boost::json::array list;
  list.reserve(pictures.size());
  for (const dto::MediaPictureDTO& picture : pictures) {
    boost::json::object entry{
        {"name", picture.Name},
        {"url", picture.URL},
        {"width", picture.Width},
        {"height", picture.Height},
        {"bytes", picture.Bytes},
        {"size", picture.SizeText},
    };
    if (!picture.Alt.empty()) entry["alt"] = picture.Alt;
    list.push_back(std::move(entry));
  }
  boost::json::object root{{"limit", http::kBodyLimit}, {"pictures", std::move(list)}};
  ctx.GetResponse().content_type = "application/json";
  ctx.SendString(boost::json::serialize(root));
}

}  // namespace handler::admin

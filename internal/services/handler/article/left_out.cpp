#include "internal/services/handler/article/left_out.h"

#include "internal/helpers/datetime/datetime.h"
#include "lib/log/log.h"

namespace handler {

void LeftOutOnward::LeaveOutUnreadable(std::vector<models::ArticlePreview>& published) {
  std::erase_if(published, [this](const models::ArticlePreview& preview) {
    auto time = helpers::ParseDateTime(preview.PublishTime);
    if (time) return false;
    bool first;
    {
      std::lock_guard lock(mutex_);
      first = said_.emplace(preview.ID, preview.PublishTime).second;
    }
    if (first) {
      logging::Print("article pages: /article/" + preview.URL + " left out of the ways onward: " +
                     time.error().Message());
    }
    return true;
  });
}

}  // namespace handler

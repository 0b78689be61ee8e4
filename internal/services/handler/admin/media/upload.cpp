#include <variant>

#include "internal/services/change/change.h"
#include "internal/services/handler/admin/form_page.h"
#include "internal/services/handler/admin/media/media.h"
#include "internal/services/handler/admin/media/media_page.h"
#include "internal/services/media/upload_check.h"
#include "lib/form/form.h"

namespace handler::admin {
namespace {

// The field of the upload form's file input.
constexpr std::string_view kFileField = "file";
// Files taken from one post; the rest are refused. Keeps the list's address,
// which names the uploaded ones, well inside the request-line limit.
constexpr std::size_t kMaxFiles = 20;

}  // namespace

http::Handler UploadMediaHandler(const interfaces::IApp& app, media::Library library) {
  return [&app, library = std::move(library)](http::Context& ctx) -> errors::Result<> {
    return InOneHandOver(ctx, [&]() -> errors::Result<> {
      auto parts = form::ParseBodyWithFiles(ctx.Get("Content-Type"), ctx.Body());
      if (!parts) return errors::Fail(parts.error());
      MediaNotices notices;
      std::size_t sent = 0;
      bool stored_new = false;
      for (const form::File& file : parts->files) {
        if (file.key != kFileField) continue;
        if (file.filename.empty() && file.content.empty()) continue;  // the input with nothing chosen
        if (++sent > kMaxFiles) {
          notices.refused.push_back("«" + media::ShownName(file.filename) + "»: за один раз можно загрузить не больше " +
                                    std::to_string(kMaxFiles) + " файлов.");
          continue;
        }
        auto checked = media::CheckUpload(file);
        if (auto* refusal = std::get_if<std::string>(&checked)) {
          notices.refused.push_back(std::move(*refusal));
          continue;
        }
        auto saved = library.Save(file.content, std::get<picture::Picture>(checked).format);
        if (!saved) return errors::Fail(saved.error());
        stored_new = stored_new || saved->added;
        notices.added.push_back(std::move(saved->name));
      }
      // Pages built before, here and in the other processes, may name a
      // picture that was missing until now.
      if (stored_new) {
        if (auto told = change::Announce(app, ctx); !told) return told;
      }
      if (sent == 0) notices.refused.push_back("Выберите один или несколько файлов.");
      if (notices.refused.empty()) return ctx.Redirect(ListAddress(notices.added));
      return RenderMediaPage(ctx, library, notices);
    });
  };
}

}  // namespace handler::admin

#include <variant>

#include "internal/services/change/change.h"
#include "internal/services/handler/admin/form_page.h"
#include "internal/services/handler/admin/media/media.h"
#include "internal/services/handler/admin/media/media_page.h"
#include "internal/services/cache/freed_memory.h"
#include "internal/services/media/store_upload.h"
#include "internal/services/media/upload_check.h"
#include "internal/services/media/whole_file.h"
#include "lib/form/form.h"
#include "lib/log/log.h"

namespace handler::admin {
namespace {

// The field of the upload form's file input.
constexpr std::string_view kFileField = "file";
// Files taken from one post; the rest are refused. Keeps the list's address,
// which names the uploaded ones, well inside the request-line limit.
constexpr std::size_t kMaxFiles = 20;

constexpr std::string_view kBrokenForm =
    "Форма пришла повреждённой, и файлы не загружены. Выберите их и отправьте форму ещё раз.";
constexpr std::string_view kBadFileName =
    "Имя файла содержит недопустимые символы (нулевой байт или перевод строки), и файлы не загружены. "
    "Переименуйте файл и загрузите его ещё раз.";
constexpr std::string_view kDiskFull = "На диске не хватает места: ";

// A name no file system gives a file; sent only by hand.
bool IsForgedName(std::string_view filename) {
  return filename.find_first_of(std::string_view("\0\r\n", 3)) != std::string_view::npos;
}

// The list again with the notices, and the status that says who failed.
errors::Result<> RenderRefusal(http::Context& ctx, const media::Library& library, const media::AltTexts& alts,
                               int status, const MediaNotices& notices) {
  ctx.Status(status);
  if (WantsJson(ctx)) {
    SendUploadJson(ctx, library, notices);
    return {};
  }
  return RenderMediaPage(ctx, library, alts, notices);
}

// The list again with one message alone.
errors::Result<> RenderRefusal(http::Context& ctx, const media::Library& library, const media::AltTexts& alts,
                               int status, std::string_view message) {
  MediaNotices notices;
  notices.refused.emplace_back(message);
  return RenderRefusal(ctx, library, alts, status, notices);
}

// Hands the freed memory back when it goes, after everything the request
// held: posted files of megabytes and pictures' pixels.
struct ReturnsFreedMemory {
  ReturnsFreedMemory() = default;
  ReturnsFreedMemory(const ReturnsFreedMemory&) = delete;
  ReturnsFreedMemory& operator=(const ReturnsFreedMemory&) = delete;
  ~ReturnsFreedMemory() { cache::ReturnFreedMemory(); }
};

}  // namespace

http::Handler UploadMediaHandler(change::Services change, std::shared_ptr<const media::AltTexts> alts,
                                 media::Library library, std::shared_ptr<const media::VariantMaker> variants) {
  return [change, library = std::move(library), variants = std::move(variants),
          alts](http::Context& ctx) -> errors::Result<> {
    return InOneHandOver(ctx, [&]() -> errors::Result<> {
      const ReturnsFreedMemory returns_freed_memory;
      // The body is the client's alone: whatever cannot be read of it is the
      // client's mistake, refused before anything is stored.
      auto parts = form::ParseBodyWithFiles(ctx.Get("Content-Type"), ctx.Body());
      if (!parts) return RenderRefusal(ctx, library, *alts, 400, kBrokenForm);
      for (const form::File& file : parts->files) {
        if (IsForgedName(file.filename)) {
          return RenderRefusal(ctx, library, *alts, 400, kBadFileName);
        }
      }
      MediaNotices notices;
      std::size_t sent = 0;
      bool stored_new = false;
      bool disk_full = false;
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
        auto saved = media::StoreUpload(library, *variants, file.content, std::get<picture::Picture>(checked).format);
        if (!saved && saved.error().Status() == media::kUndecodable) {
          notices.refused.push_back("«" + media::ShownName(file.filename) +
                                    "»: картинку не удалось прочесть — она повреждена или обрезана.");
          continue;
        }
        if (!saved && saved.error().Status() == media::kDiskFull) {
          logging::Print(saved.error().Message());
          notices.refused.push_back(std::string(kDiskFull) + "«" + media::ShownName(file.filename) +
                                    "» и следующие файлы не загружены.");
          disk_full = true;
          break;
        }
        if (!saved) return errors::Fail(saved.error());
        stored_new = stored_new || saved->added;
        notices.added.push_back(std::move(saved->name));
      }
      // Pages built before, here and in the other processes, may name a
      // picture that was missing until now.
      if (stored_new) {
        if (auto told = change::Announce(change, ctx); !told) return told;
      }
      if (disk_full) return RenderRefusal(ctx, library, *alts, media::kDiskFull, notices);
      if (sent == 0) notices.refused.push_back("Выберите один или несколько файлов.");
      if (WantsJson(ctx)) {
        SendUploadJson(ctx, library, notices);
        return {};
      }
      if (notices.refused.empty()) return ctx.Redirect(ListAddress(notices.added));
      return RenderMediaPage(ctx, library, *alts, notices);
    });
  };
}

}  // namespace handler::admin

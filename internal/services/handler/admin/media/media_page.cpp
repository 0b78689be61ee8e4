#include "internal/services/handler/admin/media/media_page.h"

#include <algorithm>

#include "internal/dto/page_data.h"
#include "internal/dto/view_fields.h"
#include "internal/helpers/size_text/size_text.h"
#include "lib/http/server.h"
#include "lib/view/value.h"

namespace handler::admin {

std::vector<dto::MediaPictureDTO> MediaPictures(const media::Library& library,
                                                const std::vector<media::StoredPicture>& stored,
                                                const std::vector<std::string>& added) {
  std::vector<dto::MediaPictureDTO> pictures;
  pictures.reserve(stored.size());
  for (const media::StoredPicture& picture : stored) {
    std::vector<dto::MediaVariantDTO> variants;
    for (const media::StoredVariant& variant : picture.variants) {
      variants.push_back(dto::MediaVariantDTO{
          .URL = library.AddressOf(variant.name),
          .Format = variant.picture ? std::string(picture::Name(variant.picture->format)) : std::string(),
          .Width = variant.picture ? variant.picture->size.width : 0,
          .Height = variant.picture ? variant.picture->size.height : 0,
          .SizeText = helpers::SizeText(variant.bytes),
      });
    }
    pictures.push_back(dto::MediaPictureDTO{
        .Name = picture.name,
        .URL = library.AddressOf(picture.name),
        .Width = picture.size ? picture.size->width : 0,
        .Height = picture.size ? picture.size->height : 0,
        .Bytes = static_cast<int64_t>(picture.bytes),
        .SizeText = helpers::SizeText(picture.bytes),
        .Added = std::find(added.begin(), added.end(), picture.name) != added.end(),
        .Variants = std::move(variants),
    });
  }
  return pictures;
}

void AddAltTexts(std::vector<dto::MediaPictureDTO>& pictures, const std::map<std::string, std::string>& alts) {
  for (dto::MediaPictureDTO& picture : pictures) {
    if (auto found = alts.find(picture.Name); found != alts.end()) picture.Alt = found->second;
  }
}

errors::Result<> RenderMediaPage(http::Context& ctx, const media::Library& library, const media::AltTexts& alts,
                                 const MediaNotices& notices) {
  auto stored = library.List();
  if (!stored) return errors::Fail(stored.error());
  std::vector<dto::MediaPictureDTO> pictures = MediaPictures(library, *stored, notices.added);
  auto alt_texts = alts.All(ctx);
  if (!alt_texts) return errors::Fail(alt_texts.error());
  AddAltTexts(pictures, *alt_texts);
  for (dto::MediaPictureDTO& picture : pictures) {
    if (picture.Name != notices.alt_name) continue;
    picture.Alt = notices.alt_typed;
    picture.AltError = notices.alt_error;
  }
  dto::PageData data;
  data.Set("section", "media")
      .Set("title", "Картинки")
      .Set("pictures", std::move(pictures))
      .Set("altTexts", alts.Available())
      .Set("altLimit", static_cast<int64_t>(media::kAltTextLimit))
      .Set("described", notices.described)
      .Set("addedCount", static_cast<int64_t>(notices.added.size()))
      .Set("refused", notices.refused)
      .Set("deleted", notices.deleted)
      .Set("limit", helpers::SizeText(http::kBodyLimit))
      .Set("limitBytes", static_cast<int64_t>(http::kBodyLimit));
  return ctx.Render("admin/media", data, "admin/_layout");
}

std::string ListAddress(const std::vector<std::string>& added) {
  std::string address = "/admin/media";
  for (std::size_t i = 0; i < added.size(); ++i) address += (i == 0 ? "?added=" : ",") + added[i];
  return address;
}

}  // namespace handler::admin

#pragma once

// The fields of the search page's records that templates read by name.

#include "internal/dto/search.h"
#include "internal/dto/view_fields.h"
#include "lib/view/value.h"

template <>
struct record::Fields<dto::SearchResultDTO> {
  static constexpr auto table = record::FieldTable{
      record::Field{"URL", &dto::SearchResultDTO::URL},
      record::Field{"Title", &dto::SearchResultDTO::Title},
      record::Field{"PublishTime", &dto::SearchResultDTO::PublishTime},
      record::Field{"PublishDate", &dto::SearchResultDTO::PublishDate},
      record::Field{"Tags", &dto::SearchResultDTO::Tags},
      record::Field{"TitleHTML", &dto::SearchResultDTO::TitleHTML},
      record::Field{"Snippet", &dto::SearchResultDTO::Snippet},
  };
};

template <>
struct record::Fields<dto::ResultPageLinkDTO> {
  static constexpr auto table = record::FieldTable{
      record::Field{"Number", &dto::ResultPageLinkDTO::Number},
      record::Field{"Current", &dto::ResultPageLinkDTO::Current},
  };
};

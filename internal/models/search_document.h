#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "internal/models/null_string.h"
#include "internal/models/tag.h"

namespace models {

// A published article with everything the search reads or shows of it.
struct SearchDocument {
  int64_t ID = 0;
  std::string URL;
  std::string PublishTime;
  std::string Title;
  NullString PreviewText;
  std::string Text;        // HTML, as stored
  std::vector<Tag> Tags;   // by name, each once
};

}  // namespace models

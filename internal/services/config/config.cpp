#include "internal/services/config/config.h"

namespace config {

http::Settings Init(const interfaces::IApp& /*app*/) {
  http::Settings settings;
  return settings;
}

}  // namespace config

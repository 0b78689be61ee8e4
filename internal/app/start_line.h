#pragma once

#include <string>
#include <vector>

namespace app {

// What the line written once the blog listens tells an operator.
struct StartFacts {
  std::string address;  // host:port as bound
  std::string version;  // the build's git description, or "unknown"
  std::vector<std::pair<std::string, bool>> features;  // name, on
  std::vector<std::pair<std::string, bool>> tables;    // additive table, found
};

// "listening on 127.0.0.1:8080, version v1-2-gabc; on: admin, mail; off:
// cache sync; tables found: article_source; missing: cache_generation".
std::string StartLine(const StartFacts& facts);

// The git description baked in when the build was configured.
const char* BuildVersion();

}  // namespace app

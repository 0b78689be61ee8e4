#include "tests/internal/services/cache/resident_bytes.h"

#include <fstream>
#include <string>

namespace cache_test {

std::size_t ResidentBytes() {
  std::ifstream in("/proc/self/smaps_rollup");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Rss:", 0) == 0) return std::stoull(line.substr(4)) * 1024;
  }
  return 0;
}

}  // namespace cache_test

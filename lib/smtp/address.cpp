#include "lib/smtp/address.h"

namespace smtp {

errors::Result<HostPort> SplitAddress(std::string_view address) {
  auto invalid = [&] { return errors::Fail(errors::New("smtp: invalid server address \"" + std::string(address) + "\"")); };
  HostPort result;
  size_t colon;
  if (address.starts_with('[')) {
    size_t close = address.find(']');
    if (close == std::string_view::npos || close + 1 >= address.size() || address[close + 1] != ':') return invalid();
    result.host = address.substr(1, close - 1);
    colon = close + 1;
  } else {
    colon = address.rfind(':');
    if (colon == std::string_view::npos) return invalid();
    result.host = address.substr(0, colon);
  }
  result.port = address.substr(colon + 1);
  if (result.host.empty() || result.port.empty()) return invalid();
  return result;
}

}  // namespace smtp

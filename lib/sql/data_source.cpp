#include "lib/sql/data_source.h"

#include <charconv>

namespace sql {
namespace {

errors::Error Unreadable(std::string_view why) {
  return errors::New("sql: unreadable connection text: " + std::string(why));
}

}  // namespace

errors::Result<DataSource> ParseDataSource(std::string_view text) {
  DataSource ds;

  const auto slash = text.rfind('/');
  if (slash == std::string_view::npos) return errors::Fail(Unreadable("no \"/\" before the database name"));
  ds.database = text.substr(slash + 1);
  if (ds.database.find('?') != std::string::npos) {
    return errors::Fail(Unreadable("parameters after the database name are not supported"));
  }

  std::string_view head = text.substr(0, slash);
  std::string_view address = head;
  if (const auto at = head.rfind('@'); at != std::string_view::npos) {
    const std::string_view credentials = head.substr(0, at);
    address = head.substr(at + 1);
    const auto colon = credentials.find(':');
    ds.user = credentials.substr(0, colon);
    if (colon != std::string_view::npos) ds.password = credentials.substr(colon + 1);
  }

  constexpr std::string_view open = "tcp(";
  if (!address.starts_with(open) || !address.ends_with(')')) {
    return errors::Fail(Unreadable("expected tcp(host:port) before the database name"));
  }
  address = address.substr(open.size(), address.size() - open.size() - 1);

  const auto colon = address.rfind(':');
  if (colon == std::string_view::npos) return errors::Fail(Unreadable("the address has no port"));
  std::string_view host = address.substr(0, colon);
  const std::string_view port = address.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  } else if (host.find_first_of(":[]") != std::string_view::npos) {
    return errors::Fail(Unreadable("an IPv6 host must be written in brackets"));
  }
  if (host.empty()) return errors::Fail(Unreadable("the address has no host"));

  unsigned value = 0;
  const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
  if (port.empty() || ec != std::errc() || end != port.data() + port.size() || value == 0 || value > 65535) {
    return errors::Fail(Unreadable("the port is not a number from 1 to 65535"));
  }
  ds.host = host;
  ds.port = static_cast<uint16_t>(value);
  return ds;
}

}  // namespace sql

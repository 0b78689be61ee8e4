#include "lib/http/detail/session.h"

#include "lib/http/detail/net.h"

namespace http::detail {

void Session::WriteContinue(unsigned version, beast::error_code& ec) {
  bhttp::response<bhttp::empty_body> go_on{bhttp::status::continue_, version};
  bhttp::async_write(socket_, go_on, yield_[ec]);
}

}  // namespace http::detail

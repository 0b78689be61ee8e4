#pragma once

#include <string_view>

#include "internal/services/handler/fediverse/account_services.h"
#include "lib/http/handler.h"

// How other servers find the blog's account; the routes are made only when
// there is one.
namespace handler::fediverse {

// GET /.well-known/webfinger?resource=acct:HANDLE@HOST: the account's JRD,
// open to every origin; another resource is not found, none is a bad request.
http::Handler WebFingerHandler(const AccountServices& services);
// GET /.well-known/nodeinfo: where the NodeInfo documents are.
http::Handler NodeInfoLinksHandler(const AccountServices& services);
// GET /nodeinfo/2.0 and /nodeinfo/2.1.
http::Handler NodeInfoHandler(const AccountServices& services, std::string_view version);

}  // namespace handler::fediverse

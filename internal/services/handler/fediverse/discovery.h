#pragma once

#include <string_view>

#include "internal/interfaces/app.h"
#include "lib/http/handler.h"

// How other servers find the blog's account. Each needs the account
// (IApp::GetFederationAccount), which the routes are only made with.
namespace handler::fediverse {

// GET /.well-known/webfinger?resource=acct:HANDLE@HOST: the account's JRD,
// open to every origin; another resource is not found, none is a bad request.
http::Handler WebFingerHandler(const interfaces::IApp& app);
// GET /.well-known/nodeinfo: where the NodeInfo documents are.
http::Handler NodeInfoLinksHandler(const interfaces::IApp& app);
// GET /nodeinfo/2.0 and /nodeinfo/2.1.
http::Handler NodeInfoHandler(const interfaces::IApp& app, std::string_view version);

}  // namespace handler::fediverse

// The shipped nginx front in front of two blog instances: pages over HTTPS,
// compressed when asked, with the security headers; plain HTTP redirected
// except for certbot's challenges; admin posts from the site accepted and
// cross-site ones refused (the administration area's own limits are in
// admin_front_test.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/deploy/command.h"
#include "tests/deploy/front_fixture.h"
#include "tests/support/net/http_client.h"

namespace deploytest {
namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

void ExpectSecurityHeaders(const Answer& answer, const std::string& what) {
  EXPECT_EQ(answer.Header("Strict-Transport-Security"), "max-age=63072000") << what;
  EXPECT_EQ(answer.Header("X-Content-Type-Options"), "nosniff") << what;
  EXPECT_EQ(answer.Header("Referrer-Policy"), "strict-origin-when-cross-origin") << what;
  for (const char* name : {"Strict-Transport-Security", "X-Content-Type-Options", "Referrer-Policy"}) {
    EXPECT_EQ(answer.Count(name), 1) << what << ": " << name;
  }
}

struct PageCase {
  const char* path;
  const char* type;  // the start of its Content-Type
};

// Every kind of text the blog serves: pages, the feed, the sitemap, styles,
// scripts and pictures drawn in SVG.
constexpr PageCase kPages[] = {
    {"/", "text/html"},
    {"/article/go-concurrency", "text/html"},
    {"/feed.xml", "application/atom+xml"},
    {"/sitemap.xml", "application/xml"},
    {"/css/site.css?v=7", "text/css"},
    {"/js/admin.js", "text/javascript"},
    {"/img/logo.svg", "image/svg+xml"},
};

TEST_F(FrontTest, ServesEveryKindOfPageGzippedOverHttpsWithTheBlogsOwnBytesAndCaching) {
  for (const PageCase& page : kPages) {
    SCOPED_TRACE(page.path);
    const testnet::Response direct = testnet::Get(pair_->Port(0), page.path);
    ASSERT_EQ(direct.status, 200);

    const Answer gzipped = client_->Get(page.path, {"-H", "Accept-Encoding: gzip"});
    ASSERT_EQ(gzipped.status, 200) << gzipped.error;
    EXPECT_TRUE(gzipped.Header("Content-Type").starts_with(page.type)) << gzipped.Header("Content-Type");
    EXPECT_EQ(gzipped.Header("Content-Encoding"), "gzip");
    EXPECT_TRUE(gzipped.body.starts_with("\x1f\x8b")) << "not gzip bytes";
    EXPECT_LT(gzipped.body.size(), direct.body.size());
    EXPECT_TRUE(Contains(gzipped.Joined("Vary"), "Accept-Encoding")) << gzipped.Joined("Vary");
    // The blog's caching of static files, a year for a versioned one, as it sent it.
    EXPECT_EQ(gzipped.Header("Cache-Control"), direct.Header("Cache-Control"));
    ExpectSecurityHeaders(gzipped, page.path);

    const Answer decoded = client_->Get(page.path, {"--compressed"});
    EXPECT_EQ(decoded.body, direct.body);
  }
  EXPECT_EQ(client_->Get("/css/site.css?v=7").Header("Cache-Control"), "public, max-age=31536000, immutable");

  const Answer plain = client_->Get("/");
  EXPECT_EQ(plain.status, 200);
  EXPECT_EQ(plain.Header("Content-Encoding"), "") << "compressed for a client that did not ask";
}

TEST_F(FrontTest, SpeaksTlsOneTwoAndOneThreeWithForwardSecretSuitesOnly) {
  struct Case {
    std::vector<std::string> args;
    bool accepted;
  };
  const Case cases[] = {
      {{"-tls1_3"}, true},
      {{"-tls1_2", "-cipher", "ECDHE-ECDSA-AES128-GCM-SHA256"}, true},
      {{"-tls1_2", "-cipher", "ECDHE-ECDSA-CHACHA20-POLY1305"}, true},
      // Suites that OpenSSL and nginx accept unless told otherwise.
      {{"-tls1_2", "-cipher", "ECDHE-ECDSA-AES128-SHA256"}, false},
      {{"-tls1_2", "-cipher", "ECDHE-ECDSA-AES256-SHA"}, false},
      {{"-tls1_1", "-cipher", "DEFAULT:@SECLEVEL=0"}, false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {"openssl", "s_client", "-connect",
                                     "127.0.0.1:" + std::to_string(front_->HttpsPort()), "-servername", "localhost",
                                     "-CAfile", front_->Certificate().string(), "-verify_return_error", "-brief"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const CommandResult run = RunCommand(argv, 10000);
    EXPECT_EQ(run.status == 0, c.accepted) << testing::PrintToString(c.args) << ": " << run.err;
  }
}

TEST_F(FrontTest, RedirectsPlainHttpToHttpsButServesCertbotsChallenges) {
  const Answer redirected = client_->Fetch(client_->PlainUrl("/article/go-concurrency?from=mail"));
  EXPECT_EQ(redirected.status, 301);
  EXPECT_EQ(redirected.Header("Location"), "https://localhost/article/go-concurrency?from=mail");
  EXPECT_EQ(client_->Fetch(client_->PlainUrl("/admin"), {"-X", "POST"}).status, 301);

  const std::string token = "Qx7-token_01";
  WriteFile(front_->AcmeRoot() / ".well-known" / "acme-challenge" / token, token + ".thumbprint");
  const Answer challenge = client_->Fetch(client_->PlainUrl("/.well-known/acme-challenge/" + token));
  EXPECT_EQ(challenge.status, 200);
  EXPECT_EQ(challenge.body, token + ".thumbprint");
  EXPECT_EQ(client_->Fetch(client_->PlainUrl("/.well-known/acme-challenge/missing")).status, 404);
  // Only the challenge folder is served from the webroot.
  EXPECT_EQ(client_->Fetch(client_->PlainUrl("/.well-known/acme-challenge/../x"), {"--path-as-is"}).status, 301);
}

TEST_F(FrontTest, AnswersOnlyForItsOwnName) {
  const Answer other = client_->Get("/", {"-H", "Host: evil.example"});
  EXPECT_EQ(other.status, 421);
  ExpectSecurityHeaders(other, "421");
}

TEST_F(FrontTest, AcceptsAdminPostsFromTheSiteAndRefusesCrossSiteOnes) {
  struct Case {
    const char* name;
    std::vector<std::string> args;  // protocol and origin
    int status;
  };
  const std::string own = "Origin: " + OwnOrigin();
  const Case cases[] = {
      {"own-h2", {"--http2", "-H", own}, 302},
      {"own-h1", {"--http1.1", "-H", own}, 302},
      {"script", {}, 302},  // no Origin, as scripts post
      {"evil-origin", {"-H", "Origin: https://evil.example"}, 403},
      {"own-host-other-port", {"-H", "Origin: https://localhost"}, 403},
      {"fetch-cross-site", {"-H", "Sec-Fetch-Site: cross-site"}, 403},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = Credentials();
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"--data", std::string("tag=Deploy+") + c.name + "&url=deploy-" + c.name});
    const Answer answer = client_->Fetch(client_->Url("/admin/tag/add"), args);
    EXPECT_EQ(answer.status, c.status) << answer.error;
    ExpectSecurityHeaders(answer, c.name);
    auto stored = pair_->Database().Scalar(std::string("SELECT COUNT(*) FROM tag WHERE url = 'deploy-") + c.name + "'");
    ASSERT_TRUE(stored.has_value()) << stored.error().Message();
    EXPECT_EQ(**stored, c.status == 302 ? "1" : "0");
  }
}

TEST_F(FrontTest, PassesTheAdminAreasOwnHeadersThroughOnce) {
  for (const std::vector<std::string>& args : {Credentials(), Credentials("wrong")}) {
    const Answer answer = client_->Get("/admin", args);
    SCOPED_TRACE(answer.status);
    EXPECT_TRUE(answer.status == 200 || answer.status == 401);
    EXPECT_EQ(answer.Header("Cache-Control"), "no-store");
    EXPECT_EQ(answer.Header("X-Frame-Options"), "DENY");
    EXPECT_EQ(answer.Header("Content-Security-Policy"), "frame-ancestors 'none'");
    for (const char* name : {"Cache-Control", "X-Frame-Options", "Content-Security-Policy"}) {
      EXPECT_EQ(answer.Count(name), 1) << name;
    }
    ExpectSecurityHeaders(answer, "/admin");
  }
}

}  // namespace
}  // namespace deploytest

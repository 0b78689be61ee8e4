#include "lib/http/basic_auth.h"

#include <gtest/gtest.h>

#include <string>

#include "lib/encoding/base64.h"

namespace http {
namespace {

std::string Basic(std::string_view credentials) { return "Basic " + encoding::Base64Encode(credentials); }

TEST(BasicAuthAccepts, Table) {
  const std::map<std::string, std::string> users = {{"admin", "secret"}, {"editor", "a:b:c"}, {"guest", ""}};
  const std::string admin = encoding::Base64Encode("admin:secret");
  struct Case {
    std::string authorization;
    bool accepted;
  };
  const Case cases[] = {
      {Basic("admin:secret"), true},
      {"BASIC " + admin, true},
      {"bAsIc " + admin, true},
      {Basic("editor:a:b:c"), true},  // only the first ":" separates
      {Basic("guest:"), true},        // a configured empty password
      // Any one character separates the scheme from the credentials, and
      // only one: a second blank becomes part of the Base64 text.
      {"Basic:" + admin, true},
      {"Basic\t" + admin, true},
      {"Basic  " + admin, false},
      {" Basic " + admin, false},
      {"Basic", false},
      {"Basic ", false},
      {"", false},
      {admin, false},
      {"Bearer " + admin, false},
      {"Basic " + admin.substr(0, admin.size() - 1), false},  // not a whole Base64 quantum
      {"Basic " + admin + "!", false},
      {"Basic YWRtaW46c2VjcmV0==", false},  // padding where none belongs
      {Basic("admin"), false},
      {Basic("admin secret"), false},
      {Basic(":secret"), false},
      {Basic("root:secret"), false},
      {Basic("Admin:secret"), false},
      {Basic("admin :secret"), false},
      {Basic("admin:secre"), false},    // a prefix of the password
      {Basic("admin:secretx"), false},  // one byte more
      {Basic("admin:"), false},
      {Basic("admin:SECRET"), false},
      {Basic("admin:secreT"), false},  // only the last byte differs
      {Basic("Secret:admin"), false},
      {Basic("editor:a:b"), false},
      {Basic("guest:x"), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BasicAuthAccepts(c.authorization, users), c.accepted) << "[" << c.authorization << "]";
  }
}

TEST(BasicAuthAccepts, NoUsersAcceptsNobody) {
  EXPECT_FALSE(BasicAuthAccepts(Basic("admin:secret"), {}));
  EXPECT_FALSE(BasicAuthAccepts(Basic(":"), {}));
}

}  // namespace
}  // namespace http

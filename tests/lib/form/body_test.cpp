#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/form/form.h"

namespace {

constexpr std::string_view kMultipartBody =
    "--xyz\r\n"
    "Content-Disposition: form-data; name=\"a\"\r\n"
    "\r\n"
    "1\r\n"
    "--xyz--\r\n";

TEST(ParseBody, ReadsUrlEncodedBodiesByMediaTypeInAnyCase) {
  for (const char* type : {"application/x-www-form-urlencoded", "Application/X-WWW-Form-URLEncoded",
                           "application/x-www-form-urlencoded; charset=UTF-8",
                           "  application/x-www-form-urlencoded ;charset=utf-8"}) {
    auto values = form::ParseBody(type, "a=1&b=x+y");
    ASSERT_TRUE(values) << type << ": " << values.error().Message();
    ASSERT_EQ(values->size(), 2u) << type;
    EXPECT_EQ(form::First(*values, "b"), "x y") << type;
  }
}

TEST(ParseBody, ReadsMultipartBodiesWithQuotedOrBareBoundary) {
  for (const char* type : {"multipart/form-data; boundary=xyz", "Multipart/Form-Data; BOUNDARY=\"xyz\"",
                           "multipart/form-data;boundary=xyz;charset=utf-8",
                           "multipart/form-data; charset=utf-8; boundary=\"xyz\" "}) {
    auto values = form::ParseBody(type, kMultipartBody);
    ASSERT_TRUE(values) << type << ": " << values.error().Message();
    ASSERT_EQ(values->size(), 1u) << type;
    EXPECT_EQ(form::First(*values, "a"), "1") << type;
  }
}

TEST(ParseBody, AnswersUnreadTypesWith422) {
  for (const char* type : {"application/json", "", "text/plain", "multipart/mixed; boundary=xyz",
                           "application/x-www-form-urlencoded-x", "application/x-www-form-urlencodedx; a=b",
                           "form-data"}) {
    auto values = form::ParseBody(type, "a=1");
    ASSERT_FALSE(values) << type;
    EXPECT_EQ(values.error().Status(), 422) << type;
    EXPECT_EQ(values.error().Message(), "Unprocessable Entity") << type;
  }
}

TEST(ParseBody, EmptyBodyGivesNoValuesWhateverItsType) {
  for (const char* type : {"", "application/json", "multipart/form-data", "application/x-www-form-urlencoded"}) {
    auto values = form::ParseBody(type, "");
    ASSERT_TRUE(values) << type << ": " << values.error().Message();
    EXPECT_TRUE(values->empty()) << type;
  }
}

TEST(ParseBody, MultipartNeedsAUsableBoundary) {
  const std::string too_long = "multipart/form-data; boundary=" + std::string(71, 'b');
  for (const std::string& type : std::vector<std::string>{"multipart/form-data", "multipart/form-data; boundary=", "multipart/form-data; boundary=\"\"",
                           "multipart/form-data; boundary", "multipart/form-data; boundary=\"xyz",
                           "multipart/form-data; boundary=xyz; boundary=xyz", "multipart/form-data; boundary=\"a\x01\"",
                           "multipart/form-data; boundary=\"ends with blank \"", too_long}) {
    auto values = form::ParseBody(type, kMultipartBody);
    ASSERT_FALSE(values) << type;
    EXPECT_FALSE(values.error().Status()) << type << ": a plain error, not a status";
  }
}

}  // namespace

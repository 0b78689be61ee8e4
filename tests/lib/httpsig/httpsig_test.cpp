#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lib/encoding/base64.h"
#include "lib/httpsig/date_window.h"
#include "lib/httpsig/digest.h"
#include "lib/httpsig/keys.h"
#include "lib/httpsig/signatures.h"

namespace httpsig {
namespace {

// Two key pairs made once: making one takes a while.
const PrivateKey& Key() {
  static const PrivateKey key = *PrivateKey::Generate();
  return key;
}
const PrivateKey& OtherKey() {
  static const PrivateKey key = *PrivateKey::Generate();
  return key;
}
PublicKey PublicOf(const PrivateKey& key) { return *PublicKey::FromPem(key.PublicPem()); }

constexpr std::string_view kBody = R"({"type":"Follow","actor":"https://social.example/users/ann"})";

Message Post() {
  Message message{.method = "POST", .scheme = "https", .authority = "blog.example", .target = "/fediverse/inbox",
                  .headers = {{"Host", "blog.example"},
                              {"Date", "Mon, 04 Jan 2027 21:00:00 GMT"},
                              {"Content-Type", "application/activity+json"}}};
  message.SetHeader("Digest", DigestHeader(kBody));
  message.SetHeader("Content-Digest", ContentDigestHeader(kBody));
  return message;
}

TEST(HttpsigDigest, HeadersOfABody) {
  EXPECT_EQ(DigestHeader(""), "SHA-256=47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=");
  EXPECT_EQ(ContentDigestHeader(""), "sha-256=:47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=:");
}

TEST(HttpsigDigest, MatchesOnlyTheBodyItNames) {
  const std::string sha256 = "SHA-256=47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=";
  const struct {
    std::string header;
    std::string body;
    bool matches;
  } digests[] = {
      {sha256, "", true},
      {"sha-256=47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=", "", true},
      {"MD5=1B2M2Y8AsgTpgAmY7PhCfg==, " + sha256, "", true},
      {sha256, "x", false},
      {"MD5=1B2M2Y8AsgTpgAmY7PhCfg==", "", false},
      {"SHA-256", "", false},
      {"", "", false},
  };
  for (const auto& c : digests) EXPECT_EQ(DigestMatches(c.header, c.body), c.matches) << c.header;

  const std::string content = ContentDigestHeader("{}");
  const struct {
    std::string header;
    bool matches;
  } contents[] = {
      {content, true},
      {"sha-512=:J6zsRSxKJ9/q0Wum8tHdaBH/eV2xs4A5v8prQHMj4Z/dHZ7Vg8j0gzCRd4oMOOvBdg3dQx+vlWdaQoY/NsWrHg==:", false},
      {"unixsum=:AAA=:, " + content, true},
      {content + ", sha-512=:AAAA:", false},
      {"unixsum=:AAA=:", false},
      {"sha-256=\"47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=\"", false},
      {"sha-256=:not base64:", false},
      {ContentDigestHeader("{ }"), false},
  };
  for (const auto& c : contents) EXPECT_EQ(ContentDigestMatches(c.header, "{}"), c.matches) << c.header;
}

TEST(HttpsigCavage, SigningStringNamesEachCoveredPart) {
  Message message = Post();
  auto text = CavageSigningString(message, {"(request-target)", "host", "date", "digest"});
  ASSERT_TRUE(text) << text.error().Message();
  EXPECT_EQ(*text, "(request-target): post /fediverse/inbox\nhost: blog.example\n"
                   "date: Mon, 04 Jan 2027 21:00:00 GMT\ndigest: " + DigestHeader(kBody));
  EXPECT_EQ(*CavageSigningString(message, {"(created)", "Date"}, 1800000000),
            "(created): 1800000000\ndate: Mon, 04 Jan 2027 21:00:00 GMT");
  EXPECT_FALSE(CavageSigningString(message, {"(created)"}));
  EXPECT_FALSE(CavageSigningString(message, {"x-missing"}));
}

TEST(HttpsigCavage, ParsesWhatServersSend) {
  auto plain = ParseCavage(
      R"(keyId="https://social.example/users/ann#main-key",algorithm="rsa-sha256",headers="(request-target) host date digest",signature="AQID")");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->key_id, "https://social.example/users/ann#main-key");
  EXPECT_EQ(plain->algorithm, "rsa-sha256");
  EXPECT_EQ(plain->headers, (std::vector<std::string>{"(request-target)", "host", "date", "digest"}));
  EXPECT_EQ(plain->signature, "\x01\x02\x03");

  auto spaced = ParseCavage(R"(Signature keyId="k", algorithm="hs2019", created=1800000000, Headers="(Created) Host", signature="AQID")");
  ASSERT_TRUE(spaced);
  EXPECT_EQ(spaced->created, 1800000000);
  EXPECT_EQ(spaced->headers, (std::vector<std::string>{"(created)", "host"}));
  EXPECT_EQ(ParseCavage(R"(keyId="k",signature="AQID")")->headers, std::vector<std::string>{"date"});

  for (const char* bad : {R"(algorithm="rsa-sha256",signature="AQID")", R"(keyId="k",headers="date")",
                          R"(keyId="k",signature="not base64")", R"(keyId="k,signature="AQID")",
                          R"(keyId="k",created=soon,signature="AQID")", "garbage"}) {
    EXPECT_FALSE(ParseCavage(bad)) << bad;
  }
}

// A change made to a signed message, and whether the signature still holds.
struct Tamper {
  const char* name;
  std::function<void(Message&)> change;
  bool still_valid;
};

std::vector<Tamper> Tampers() {
  return {
      {"none", [](Message&) {}, true},
      {"an unsigned header added", [](Message& m) { m.SetHeader("User-Agent", "x"); }, true},
      {"date", [](Message& m) { m.SetHeader("Date", "Mon, 04 Jan 2027 21:00:01 GMT"); }, false},
      {"digest", [](Message& m) {
         m.SetHeader("Digest", DigestHeader("{}"));
         m.SetHeader("Content-Digest", ContentDigestHeader("{}"));
       }, false},
      {"host", [](Message& m) {
         m.SetHeader("Host", "evil.example");
         m.authority = "evil.example";
       }, false},
      {"path", [](Message& m) { m.target = "/fediverse/blog/inbox"; }, false},
      {"method", [](Message& m) { m.method = "PUT"; }, false},
      {"signed header dropped", [](Message& m) { std::erase_if(m.headers, [](auto& h) { return h.first == "Date"; }); },
       false},
  };
}

TEST(HttpsigCavage, SignedRequestsVerifyUntilTampered) {
  for (const char* algorithm : {"rsa-sha256", "hs2019"}) {
    for (const Tamper& tamper : Tampers()) {
      Message message = Post();
      ASSERT_TRUE(SignCavage(message, Key(), "https://blog.example/fediverse/blog#main-key",
                             {"(request-target)", "host", "date", "digest"}, algorithm));
      tamper.change(message);
      auto parsed = ParseCavage(message.Header("Signature"));
      ASSERT_TRUE(parsed) << message.Header("Signature");
      EXPECT_EQ(parsed->key_id, "https://blog.example/fediverse/blog#main-key");
      EXPECT_EQ(VerifyCavage(message, *parsed, PublicOf(Key())).has_value(), tamper.still_valid)
          << algorithm << ", tampered: " << tamper.name;
      EXPECT_FALSE(VerifyCavage(message, *parsed, PublicOf(OtherKey()))) << algorithm << ", " << tamper.name;
    }
  }
}

TEST(HttpsigCavage, OnlyRsaSha256AlgorithmsAreAccepted) {
  Message message = Post();
  ASSERT_TRUE(SignCavage(message, Key(), "k"));
  auto parsed = *ParseCavage(message.Header("Signature"));
  for (const char* algorithm : {"", "rsa-sha256", "hs2019"}) {
    parsed.algorithm = algorithm;
    EXPECT_TRUE(VerifyCavage(message, parsed, PublicOf(Key()))) << algorithm;
  }
  for (const char* algorithm : {"hmac-sha256", "rsa-sha512", "ecdsa-sha256"}) {
    parsed.algorithm = algorithm;
    EXPECT_FALSE(VerifyCavage(message, parsed, PublicOf(Key()))) << algorithm;
  }
  EXPECT_FALSE(SignCavage(message, Key(), "k", {"date"}, "hmac-sha256"));
  // hs2019 with (created): the moment is part of what is signed.
  ASSERT_TRUE(SignCavage(message, Key(), "k", {"(request-target)", "(created)", "host"}, "hs2019", 1800000000));
  auto created = *ParseCavage(message.Header("Signature"));
  EXPECT_TRUE(VerifyCavage(message, created, PublicOf(Key())));
  created.created = 1800000001;
  EXPECT_FALSE(VerifyCavage(message, created, PublicOf(Key())));
}

TEST(HttpsigRfc9421, SignatureBaseListsTheComponentsThenTheParameters) {
  Message message = Post();
  message.target = "/fediverse/inbox?page=2";
  auto base = SignatureBase(message, {"@method", "@target-uri", "@authority", "@path", "@query", "content-digest"},
                            R"(("@method" "@target-uri");created=1800000000)");
  ASSERT_TRUE(base) << base.error().Message();
  EXPECT_EQ(*base, "\"@method\": POST\n"
                   "\"@target-uri\": https://blog.example/fediverse/inbox?page=2\n"
                   "\"@authority\": blog.example\n"
                   "\"@path\": /fediverse/inbox\n"
                   "\"@query\": ?page=2\n"
                   "\"content-digest\": " + ContentDigestHeader(kBody) + "\n"
                   "\"@signature-params\": (\"@method\" \"@target-uri\");created=1800000000");
  EXPECT_FALSE(SignatureBase(message, {"@status"}, "()"));
  EXPECT_FALSE(SignatureBase(message, {"x-missing"}, "()"));
  EXPECT_FALSE(SignatureBase(message, {"Date"}, "()"));
}

TEST(HttpsigRfc9421, SignedRequestsVerifyUntilTampered) {
  const std::vector<std::string> components = {"@method", "@target-uri", "@authority", "content-digest", "date"};
  for (const Tamper& tamper : Tampers()) {
    Message message = Post();
    ASSERT_TRUE(SignRfc9421(message, Key(), "https://blog.example/fediverse/blog#main-key", components, 1800000000));
    tamper.change(message);
    auto parsed = ParseRfc9421(message.Header("Signature-Input"), message.Header("Signature"));
    ASSERT_TRUE(parsed && parsed->size() == 1) << message.Header("Signature-Input");
    const Rfc9421Signature& signature = parsed->front();
    EXPECT_EQ(signature.label, "sig1");
    EXPECT_EQ(signature.key_id, "https://blog.example/fediverse/blog#main-key");
    EXPECT_EQ(signature.created, 1800000000);
    EXPECT_EQ(signature.components, components);
    EXPECT_EQ(VerifyRfc9421(message, signature, PublicOf(Key())).has_value(), tamper.still_valid)
        << "tampered: " << tamper.name;
    EXPECT_FALSE(VerifyRfc9421(message, signature, PublicOf(OtherKey()))) << tamper.name;
  }
}

TEST(HttpsigRfc9421, ParsesLabelsAndRefusesWhatItCannotCheck) {
  Message message = Post();
  ASSERT_TRUE(SignRfc9421(message, Key(), "k", {"@method", "@path"}, 1800000000, "mine"));
  const std::string input = message.Header("Signature-Input");
  const std::string signature = message.Header("Signature");

  // Another label beside ours, and one without its signature.
  auto both = ParseRfc9421("other=(\"@method\");keyid=\"x\", " + input + ", lone=()", "other=:AQID:, " + signature);
  ASSERT_TRUE(both);
  ASSERT_EQ(both->size(), 2u);
  EXPECT_EQ((*both)[0].label, "other");
  EXPECT_EQ((*both)[1].label, "mine");
  EXPECT_TRUE(VerifyRfc9421(message, (*both)[1], PublicOf(Key())));

  auto parsed = ParseRfc9421(input, signature)->front();
  parsed.alg = "rsa-pss-sha512";
  EXPECT_FALSE(VerifyRfc9421(message, parsed, PublicOf(Key())));
  auto with_parameters = ParseRfc9421(R"(sig1=("@method" "content-digest";sf);keyid="k")", "sig1=:AQID:");
  ASSERT_TRUE(with_parameters && with_parameters->size() == 1);
  EXPECT_FALSE(VerifyRfc9421(message, with_parameters->front(), PublicOf(Key())));

  for (const char* bad : {"sig1=(\"@method\"", "sig1=(@method)", "Sig1=()", "sig1=();created=1.5", "sig1=(), "}) {
    EXPECT_FALSE(ParseRfc9421(bad, signature)) << bad;
  }
  EXPECT_FALSE(ParseRfc9421(input, "sig1=:AQ"));
}

TEST(HttpsigDate, WindowOfTwelveHoursBackAndOneAhead) {
  const std::time_t now = 1799998800;  // Fri, 15 Jan 2027 07:40:00 GMT
  const struct {
    std::time_t at;
    bool within;
  } moments[] = {
      {now, true},
      {now - 12 * 3600, true},
      {now - 12 * 3600 - 1, false},
      {now + 3600, true},
      {now + 3601, false},
  };
  for (const auto& m : moments) EXPECT_EQ(CheckMoment(m.at, now).has_value(), m.within) << m.at - now;
  EXPECT_TRUE(CheckDate("Fri, 15 Jan 2027 07:40:00 GMT", now));
  EXPECT_TRUE(CheckDate("Thu, 14 Jan 2027 19:40:00 GMT", now));
  EXPECT_FALSE(CheckDate("Thu, 14 Jan 2027 19:39:59 GMT", now));
  EXPECT_FALSE(CheckDate("Fri, 15 Jan 2027 08:40:01 GMT", now));
  EXPECT_FALSE(CheckDate("yesterday", now));
  EXPECT_TRUE(CheckMoment(now - 100, now, {.max_age = std::chrono::seconds(100), .skew = std::chrono::seconds(0)}));
  EXPECT_FALSE(CheckMoment(now + 1, now, {.max_age = std::chrono::seconds(100), .skew = std::chrono::seconds(0)}));
}

TEST(HttpsigKeys, PrivateKeyPemKeepsTheKeyAndItsPassphrase) {
  auto clear = Key().ToPem();
  ASSERT_TRUE(clear);
  EXPECT_EQ(clear->rfind("-----BEGIN PRIVATE KEY-----", 0), 0u);
  auto encrypted = Key().ToPem("correct horse");
  ASSERT_TRUE(encrypted);
  EXPECT_EQ(encrypted->rfind("-----BEGIN ENCRYPTED PRIVATE KEY-----", 0), 0u);

  auto read = PrivateKey::FromPem(*encrypted, "correct horse");
  ASSERT_TRUE(read) << read.error().Message();
  EXPECT_EQ(read->PublicPem(), Key().PublicPem());
  auto signature = read->SignSha256("text");
  ASSERT_TRUE(signature);
  EXPECT_EQ(signature->size(), 256u);  // 2048 bits
  EXPECT_TRUE(PublicOf(Key()).VerifySha256("text", *signature));
  EXPECT_FALSE(PublicOf(Key()).VerifySha256("texT", *signature));
  EXPECT_FALSE(PublicOf(OtherKey()).VerifySha256("text", *signature));

  EXPECT_FALSE(PrivateKey::FromPem(*encrypted, "wrong horse"));
  EXPECT_FALSE(PrivateKey::FromPem(*encrypted));
  EXPECT_TRUE(PrivateKey::FromPem(*clear, "ignored for a clear key"));
  EXPECT_FALSE(PrivateKey::FromPem("-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n"));
  EXPECT_FALSE(PublicKey::FromPem(*clear));
  EXPECT_EQ(Key().PublicPem().rfind("-----BEGIN PUBLIC KEY-----", 0), 0u);
}

}  // namespace
}  // namespace httpsig

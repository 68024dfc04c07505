/*
 * Compares the hash, HMAC, hex and base64 helpers with fixed expected texts, and checks the shape
 * and spread of random values. Digest inputs may be text or byte vectors, and both must hash the
 * same bytes. The decoders return an optional-like result that is false for malformed input.
 * Random output cannot be compared with constants, so those cases test length, alphabet, range and
 * distinctness instead.
 */
#include "platform/foundation/Digest.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/foundation/Random.h"
#include "platform/foundation/Uuid.h"

namespace ovra::platform {
namespace {

TEST(Digest, KnownVectors) {
  struct Case {
    std::string input;
    std::string md5, sha256;
  };
  const Case cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e",
       "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72",
       "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6",
       "d7a8fbb307d7809469ca9abcb0082e4f8d5651e46d3cdb762d02d0bf37c9e592"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(md5Hex(c.input), c.md5) << c.input;
    EXPECT_EQ(sha256Hex(c.input), c.sha256) << c.input;
  }
  EXPECT_EQ(sha512Hex("abc"),
            "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
            "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f");
  EXPECT_EQ(sha1Hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(md5Hex("你好"), "7eca689f0d3389d9dea66ae112e5cfd7");
}

TEST(Digest, BytesAndTextAgree) {
  const std::vector<std::uint8_t> bytes = {'a', 'b', 'c', 0x00, 0xff};
  // The length is given because a plain C-string constructor would stop at the embedded zero and
  // keep three of the five bytes.
  const std::string text("abc\0\xff", 5);
  EXPECT_EQ(md5Hex(bytes), md5Hex(text));
  EXPECT_EQ(sha256Hex(bytes), sha256Hex(text));
  EXPECT_EQ(sha512Hex(bytes), sha512Hex(text));
  // sha256Bytes gives the raw digest, so hex-encoding it must reproduce sha256Hex.
  EXPECT_EQ(hexEncode(sha256Bytes("abc")), sha256Hex("abc"));
}

TEST(Digest, Hmac) {
  // RFC 4231 test case 2.
  EXPECT_EQ(hmacSha256Hex("Jefe", "what do ya want for nothing?"),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  EXPECT_EQ(hmacSha1Hex("key", "The quick brown fox jumps over the lazy dog"),
            "de7c9b85b8b78aa6bc8a7a36f70a90701c9db4d9");
}

TEST(Digest, HexAndBase64) {
  // Digits of either case are accepted. The expected string needs its explicit length of 3 because
  // its first byte is zero.
  EXPECT_EQ(hexDecode("00ffAB"), std::string("\x00\xff\xab", 3));
  // Three digits do not make whole bytes, and z is not a hex digit.
  EXPECT_FALSE(hexDecode("abc"));
  EXPECT_FALSE(hexDecode("zz"));
  struct Case {
    std::string raw, encoded;
  };
  // The rows cover two, one and no padding characters. The bytes ff 00 encode to a slash, which
  // pins the standard alphabet rather than the URL-safe one.
  const Case cases[] = {
      {"", ""},        {"f", "Zg=="},          {"fo", "Zm8="},
      {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}, {std::string("\xff\x00", 2), "/wA="}};
  for (const auto& c : cases) {
    EXPECT_EQ(base64Encode(c.raw), c.encoded);
    EXPECT_EQ(base64Decode(c.encoded), c.raw);
  }
  // Refused in turn: a length that is not a multiple of four, padding in the middle of a group,
  // and a character outside the alphabet.
  EXPECT_FALSE(base64Decode("Zg="));
  EXPECT_FALSE(base64Decode("Z=g="));
  EXPECT_FALSE(base64Decode("Zm9v!A=="));
}

TEST(Uuid, UpperCase36Characters) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    std::string id = makeUuid();
    ASSERT_EQ(id.size(), 36u);
    EXPECT_TRUE(isUuid(id));
    for (char c : id) EXPECT_FALSE(c >= 'a' && c <= 'z') << id;
    // Index 14 opens the third group: eight digits, a dash, four digits and another dash come
    // before it.
    EXPECT_EQ(id[14], '4');  // version 4
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 100u);
  EXPECT_FALSE(isUuid("not-a-uuid"));
}

TEST(Random, StringsUseOnlyTheAlphabet) {
  EXPECT_EQ(randomString(32).size(), 32u);
  std::string digits = randomString(1000, kDigitAlphabet);
  for (char c : digits) EXPECT_TRUE(c >= '0' && c <= '9');
  std::set<char> seen(digits.begin(), digits.end());
  // With 1000 uniform draws the chance of missing a given digit is 0.9 to the power 1000, so all
  // ten can be expected without flakiness.
  EXPECT_EQ(seen.size(), 10u);
  EXPECT_EQ(randomString(5, ""), "");
  EXPECT_EQ(randomBytes(16).size(), 16u);
  EXPECT_NE(randomBytes(16), randomBytes(16));
  for (int i = 0; i < 1000; ++i) EXPECT_LT(randomUniform(7), 7u);
  // The bound is exclusive, so 7 gives 0 to 6. A bound of 0 has no valid result and returns 0.
  EXPECT_EQ(randomUniform(0), 0u);
}

}  // namespace
}  // namespace ovra::platform

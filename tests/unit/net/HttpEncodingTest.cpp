// Percent-encoding, query building, URL resolution and header lookup of platform/net/Http.h.
#include "platform/net/Http.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Log.h"

namespace ovra::platform {
namespace {

// Bytes, not characters, are escaped: 图 is the three UTF-8 bytes E5 9B BE and comes out as
// %E5%9B%BE. A space becomes %20 and a literal plus becomes %2B, so the two stay distinct.
TEST(HttpEncodingTest, PercentEncodeKeepsOnlyUnreservedCharacters) {
  struct Case {
    std::string in;
    std::string out;
  };
  // The NUL case passes its length, 2, to the string constructor; built from the bare literal it
  // would end at the NUL and test an empty string.
  const std::vector<Case> cases = {
      {"", ""},
      {"AZaz09-._~", "AZaz09-._~"},
      {"a b", "a%20b"},
      {"a+b=c&d/e?f#g%", "a%2Bb%3Dc%26d%2Fe%3Ff%23g%25"},
      {"图", "%E5%9B%BE"},
      {std::string("\0\n", 2), "%00%0A"},
      {"!*'();:@$,[]", "%21%2A%27%28%29%3B%3A%40%24%2C%5B%5D"},
  };
  for (const auto& c : cases) EXPECT_EQ(percentEncode(c.in), c.out) << c.in;
}

// Pairs keep the order they are given in, so b stays ahead of a, and a key with an empty value
// still gets its equals sign.
TEST(HttpEncodingTest, EncodeQueryEncodesKeysAndValuesInOrder) {
  EXPECT_EQ(encodeQuery({}), "");
  EXPECT_EQ(encodeQuery({{"b", "2"}, {"a", "x y"}, {"k&=", ""}}), "b=2&a=x%20y&k%26%3D=");
}

TEST(HttpEncodingTest, ResolveUrlFollowsReferenceResolution) {
  struct Case {
    std::string base;
    std::string ref;
    std::optional<std::string> out;
  };
  // Without a trailing slash the last segment of the base is replaced, so /base plus file gives
  // /file. An empty reference returns the base without its fragment, and a base without a scheme
  // and host gives nullopt.
  const std::vector<Case> cases = {
      {"https://h.example/base/", "api/app/chat_record/session_info",
       "https://h.example/base/api/app/chat_record/session_info"},
      {"https://h.example/base/", "/api/app/setting", "https://h.example/api/app/setting"},
      {"https://h.example/base", "file", "https://h.example/file"},
      {"https://h.example/a/b/", "../c?x=1&y=%20", "https://h.example/a/c?x=1&y=%20"},
      {"https://h.example:8443/p/", "im/file/commit?q=1",
       "https://h.example:8443/p/im/file/commit?q=1"},
      {"https://h.example/p/", "http://other.example/x", "http://other.example/x"},
      {"https://h.example/p/#frag", "", "https://h.example/p/"},
      {"not a url", "x", std::nullopt},
      {"", "x", std::nullopt},
      {"/relative/only/", "x", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resolveUrl(c.base, c.ref), c.out) << c.base << " + " << c.ref;
  }
}

TEST(HttpEncodingTest, RedactUrlDropsQueryAndFragment) {
  EXPECT_EQ(redactUrl("https://h/p?sign=x&t=1#f"), "https://h/p");
  EXPECT_EQ(redactUrl("https://h/p"), "https://h/p");
}

// With duplicate headers the first one listed wins: X-DUP matches both entries and yields 1.
TEST(HttpEncodingTest, HeaderLookupIgnoresCase) {
  HttpResponse r;
  r.headers = {{"Content-Type", "application/json"}, {"X-Dup", "1"}, {"x-dup", "2"}};
  EXPECT_EQ(r.header("content-type"), "application/json");
  EXPECT_EQ(r.header("X-DUP"), "1");
  EXPECT_EQ(r.header("missing"), std::nullopt);
}

TEST(HttpEncodingTest, OkNeedsA2xxReplyWithoutError) {
  struct Case {
    long status;
    std::string error;
    bool ok;
  };
  // 199 and 300 sit just outside the accepted range. An error text outweighs the status, so 200
  // with "cancelled" is not ok.
  const std::vector<Case> cases = {
      {200, "", true},  {204, "", true},         {199, "", false},          {300, "", false},
      {404, "", false}, {0, "timed out", false}, {200, "cancelled", false},
  };
  for (const auto& c : cases) {
    HttpResponse r;
    r.status = c.status;
    r.error = c.error;
    EXPECT_EQ(r.ok(), c.ok) << c.status << " " << c.error;
  }
}

}  // namespace
}  // namespace ovra::platform

/*
 * Checks decoding of percent escapes and the lookup of one query item in a whole URL. The lookup
 * compares decoded names and returns a decoded value, so it rests on the same decoding rules.
 */
#include "platform/net/Query.h"

#include <gtest/gtest.h>

namespace ovra::platform {
namespace {

// Malformed escapes pass through unchanged, and a plus is not turned into a space.
TEST(QueryTest, PercentDecodeKeepsWhatIsNotAnEscape) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"a%20b", "a b"}, {"%e4%BD%A0", "\xe4\xbd\xa0"},
      {"100%", "100%"}, {"%4", "%4"},
      {"%zz1", "%zz1"}, {"a+b", "a+b"},
      {"%41%", "A%"},   {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(percentDecode(c.in), c.out) << c.in;
}

// A missing item and one without a value both give an empty string, so callers cannot tell them
// apart.
TEST(QueryTest, QueryItemReadsTheLastDecodedMatch) {
  struct Case {
    const char* url;
    const char* name;
    const char* value;
  } cases[] = {
      {"https://h/d?fileId=abc&x=1", "fileId", "abc"},
      {"https://h/d?x=1&fileId=a%2Fb", "fileId", "a/b"},
      {"https://h/d?fileId=1&fileId=2", "fileId", "2"},
      {"https://h/d?file%49d=z", "fileId", "z"},
      {"https://h/d?fileId", "fileId", ""},
      {"https://h/d?fileId=a#fileId=b", "fileId", "a"},
      {"https://h/d", "fileId", ""},
      {"https://h/d?fileIdx=1", "fileId", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(queryItem(c.url, c.name), c.value) << c.url;
}

}  // namespace
}  // namespace ovra::platform

// Errors as values: one Expected serves the platform, with its Error or media's MediaError,
// and a status made from media's "no error" is a success.
#include "platform/foundation/Expected.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "platform/media/MediaError.h"

namespace ovra::platform {
namespace {

// These fail the build, not the run, if media stops using aliases of the shared Expected template
// and defines its own types.
static_assert(std::is_same_v<media::MediaExpected<int>, Expected<int, media::MediaError>>);
static_assert(std::is_same_v<media::MediaStatus, Expected<void, media::MediaError>>);

TEST(ExpectedTest, ValuesAndErrorsOfEitherKindOfError) {
  const Expected<std::string> text = std::string("内容");
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "内容");
  const Expected<std::string> missing = makeError("no such file", 2);
  EXPECT_FALSE(missing);
  EXPECT_EQ(missing.error().code, 2);
  // valueOr returns the fallback for an error and leaves the error itself readable.
  EXPECT_EQ(missing.valueOr("默认"), "默认");

  const media::MediaExpected<int> size = 640;
  EXPECT_EQ(size.valueOr(0), 640);
  // The error carries a kind next to its message, and both must survive the conversion into
  // MediaExpected<int>.
  const media::MediaExpected<int> corrupt =
      media::mediaError(media::MediaErrorKind::Corrupt, "cut short");
  EXPECT_FALSE(corrupt);
  EXPECT_EQ(corrupt.error().kind, media::MediaErrorKind::Corrupt);
  EXPECT_EQ(corrupt.error().message, "cut short");
}

TEST(ExpectedTest, AStatusFailsOnlyWithARealError) {
  struct Case {
    const char* name;
    media::MediaStatus status;
    bool ok;
  };
  // The middle row is the special one: a default-built MediaError means no error, so a status
  // constructed from it must be a success. A refusal with a real kind must still fail.
  const Case cases[] = {
      {"made plainly", media::MediaStatus(), true},
      {"from no error", media::MediaStatus(media::MediaError{}), true},
      {"from a refusal", media::mediaError(media::MediaErrorKind::Refused, "busy"), false},
  };
  for (const auto& c : cases) {
    // The cast is explicit because EXPECT_EQ compares two bools here, not a status with a bool.
    EXPECT_EQ(static_cast<bool>(c.status), c.ok) << c.name;
  }
  EXPECT_TRUE(okStatus());
  EXPECT_FALSE(Status(makeError("failed")));
}

}  // namespace
}  // namespace ovra::platform

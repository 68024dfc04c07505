/*
 * Checks that a file extension maps to its MIME type whatever its case, and that an unknown, empty
 * or slash-bearing extension gives an empty string instead of an error.
 */
#include "platform/ui/MimeType.h"

#include <gtest/gtest.h>

namespace ovra::platform {
namespace {

TEST(MimeType, KnownExtensionsInEitherCaseAndNothingForTheRest) {
  struct Case {
    const char* extension;
    const char* type;
  };
  const Case cases[] = {
      {"pdf", "application/pdf"},
      {"PDF", "application/pdf"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"mp4", "video/mp4"},
      {"txt", "text/plain"},
      {"zzzqqq", ""},
      {"", ""},
      {"a/b", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mimeTypeForPathExtension(c.extension), c.type) << c.extension;
  }
}

}  // namespace
}  // namespace ovra::platform

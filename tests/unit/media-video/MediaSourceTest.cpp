// Which texts name a local file and which are refused before anything is opened.
#include <gtest/gtest.h>

#include "platform/media/video/MediaAsset.h"
#include "platform/media/video/MediaSource.h"

namespace ovra::platform::media {
namespace {

TEST(MediaSourceTest, PathsAndFileUrlsAreLocalEverythingElseIsRefused) {
  struct Case {
    const char* text;
    bool local;
    const char* path;
  };
  // The paths show what a file URL goes through: %20 becomes a space, and the query and fragment
  // are dropped. The host may be absent or localhost, the scheme is matched without regard to
  // case, and an encoded NUL is refused.
  const Case cases[] = {
      {"/var/cache/Chat/Video/a.mp4", true, "/var/cache/Chat/Video/a.mp4"},
      {"relative/clip.mov", true, "relative/clip.mov"},
      {"file:///tmp/a%20b.mp4", true, "/tmp/a b.mp4"},
      {"file://localhost/tmp/x.mp4?t=1#frag", true, "/tmp/x.mp4"},
      {"file:/tmp/short.mp4", true, "/tmp/short.mp4"},
      {"http://host/v.mp4", false, ""},
      {"HTTPS://host/v.mp4?sign=abc", false, ""},
      {"rtmp://live/stream", false, ""},
      {"file://otherhost/tmp/x.mp4", false, ""},
      {"concat:/tmp/a.mp4|/tmp/b.mp4", false, ""},
      {"file:///tmp/nul%00.mp4", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto source = MediaSource::fromPathOrUrl(c.text);
    EXPECT_EQ(source.ok(), c.local);
    // A refused text has no source to dereference, so its empty path is not compared.
    if (source.ok()) {
      EXPECT_TRUE(source->isFile());
      EXPECT_EQ(source->path(), c.path);
    }
  }
}

// The duration has no error channel: a remote address, a missing file and an empty text all give
// 0, so a caller cannot tell these apart by the number.
TEST(MediaSourceTest, DurationOfARemoteOrMissingMediaIsZero) {
  EXPECT_EQ(MediaAsset::durationMs("https://example.invalid/v.mp4"), 0);
  EXPECT_EQ(MediaAsset::durationMs("/nonexistent/dir/clip.mp4"), 0);
  EXPECT_EQ(MediaAsset::durationMs(""), 0);
}

}  // namespace
}  // namespace ovra::platform::media

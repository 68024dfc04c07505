// MP4 files written from pictures and PCM: length, track set, header placement, the stored
// rotation, and refusals (existing output, appends outside a session).
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <optional>

#include "platform/media/video/MediaAsset.h"
#include "platform/media/video/VideoWriter.h"
#include "tests/support/media-video/MediaTestSupport.h"
#include "tests/support/media-video/MediaVideoTest.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform::media {
namespace {

class VideoWriterTest : public test::MediaVideoTest {};

// Gives the position of the first match or -1 if there is none. As -1 is smaller than any
// position, a caller has to rule it out before comparing two results.
long indexOf(const std::vector<std::string>& v, const char* s) {
  auto it = std::find(v.begin(), v.end(), s);
  return it == v.end() ? -1 : static_cast<long>(it - v.begin());
}

TEST_F(VideoWriterTest, FortyEightFramesAtTwentyFourFpsWithAacLastTwoSeconds) {
  const std::string clip = path("clip.mp4");
  // An empty spec writes the default clip, and the numbers checked below are its defaults.
  ASSERT_TRUE(test::writeClip(queue_, clip, {}).ok());

  auto asset = MediaAsset::probe(MediaSource::file(clip));
  ASSERT_TRUE(asset.ok()) << asset.error().message;
  EXPECT_NEAR(asset->duration(), 2.0, 1.0 / 24);
  const MediaTrack* video = asset->firstVideoTrack();
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(video->codec, "h264");
  EXPECT_EQ(video->naturalSize, QSize(160, 120));
  EXPECT_NEAR(video->nominalFrameRate, 24, 0.01);
  EXPECT_NEAR(video->minFrameDuration, 1.0 / 24, 1e-3);
  // Every packet carries its duration, so the last frame keeps its 1/24 s.
  EXPECT_NEAR(video->duration, 2.0, 1e-3);
  const MediaTrack* audio = asset->firstAudioTrack();
  ASSERT_NE(audio, nullptr);
  EXPECT_EQ(audio->codec, "aac");
  EXPECT_EQ(audio->sampleRate, 22050);
  EXPECT_EQ(audio->channels, 1);
  // AAC comes in packets of 1024 samples, about 46 ms at 22050 Hz, so the track cannot be expected
  // to end exactly at 2 s.
  EXPECT_NEAR(audio->duration, 2.0, 0.1);
}

TEST_F(VideoWriterTest, NetworkUseMovesTheMovieHeaderBeforeTheMediaData) {
  for (bool faststart : {true, false}) {
    SCOPED_TRACE(faststart);
    const std::string clip = path(faststart ? "fast.mp4" : "plain.mp4");
    test::ClipSpec spec;
    spec.frames = 12;
    spec.audio = false;
    spec.faststart = faststart;
    ASSERT_TRUE(test::writeClip(queue_, clip, spec).ok());
    const auto boxes = test::topLevelBoxes(test::readFile(clip));
    // Both boxes must be present first; a missing moov would otherwise give -1 and look like a
    // header placed in front.
    ASSERT_GE(indexOf(boxes, "moov"), 0);
    ASSERT_GE(indexOf(boxes, "mdat"), 0);
    // Comparing with the flag checks both directions: the header leads when asked for and follows
    // the media data when not.
    EXPECT_EQ(indexOf(boxes, "moov") < indexOf(boxes, "mdat"), faststart);
  }
}

TEST_F(VideoWriterTest, RotationIsStoredAsTheTrackMatrixAndReadBackAsWritten) {
  struct Case {
    int degrees;
    double a, b, c, d;
    QSize display;
  };
  // The four numbers are cos, sin, -sin and cos of the angle: 90 degrees gives 0, 1, -1, 0. At
  // quarter turns they are whole numbers, which is why they can be compared exactly.
  const Case cases[] = {{90, 0, 1, -1, 0, QSize(120, 160)},
                        {180, -1, 0, 0, -1, QSize(160, 120)},
                        {270, 0, -1, 1, 0, QSize(120, 160)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    const std::string clip = path(("rot" + std::to_string(c.degrees) + ".mp4").c_str());
    test::ClipSpec spec;
    spec.frames = 6;
    spec.audio = false;
    spec.transform = AffineTransform::rotation(c.degrees, 160, 120);
    ASSERT_TRUE(test::writeClip(queue_, clip, spec).ok());

    // What the file says, read without FFmpeg: the container's own matrix.
    auto stored = test::videoTrackMatrix(test::readFile(clip));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->a, c.a);
    EXPECT_EQ(stored->b, c.b);
    EXPECT_EQ(stored->c, c.c);
    EXPECT_EQ(stored->d, c.d);

    auto asset = MediaAsset::probe(MediaSource::file(clip));
    ASSERT_TRUE(asset.ok());
    const MediaTrack* video = asset->firstVideoTrack();
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->preferredTransform.rotationDegrees(), c.degrees);
    EXPECT_EQ(video->preferredTransform.a, c.a);
    EXPECT_EQ(video->preferredTransform.b, c.b);
    // The natural size stays that of the stored pixels whatever the turn, while the display size
    // swaps its sides at 90 and 270 degrees.
    EXPECT_EQ(video->naturalSize, QSize(160, 120));
    EXPECT_EQ(video->displaySize(), c.display);
  }
}

TEST_F(VideoWriterTest, AnExistingOutputIsRefusedAndKept) {
  const std::string target = path("taken.mp4");
  ASSERT_TRUE(test::writeFile(target, "keep me"));
  auto writer = VideoWriter::create(target, VideoWriterSettings{.width = 160, .height = 120});
  // The refusal already comes from create, before a writer exists that could touch the file.
  ASSERT_FALSE(writer.ok());
  EXPECT_EQ(writer.error().kind, MediaErrorKind::Refused);
  EXPECT_EQ(test::readFile(target), "keep me");
}

// Walks one writer through its states: created, writing, in a session, finishing. Video is
// accepted in the session state alone, and isReadyForMoreVideo agrees with the appends at the
// points where both are checked.
TEST_F(VideoWriterTest, AppendsOutsideAWritingSessionAreRefused) {
  const std::string target = path("session.mp4");
  auto created = VideoWriter::create(target, VideoWriterSettings{.width = 160, .height = 120});
  ASSERT_TRUE(created.ok());
  auto writer = *created;
  const QImage picture = syntheticQuadrants(QSize(160, 120), 0, SyntheticPalette::back());

  EXPECT_FALSE(writer->isReadyForMoreVideo());
  EXPECT_EQ(writer->appendVideo(picture, 0).error().kind, MediaErrorKind::Refused);
  // Creating the writer leaves the disk alone; the file appears with startWriting.
  EXPECT_FALSE(test::fileExists(target));

  ASSERT_TRUE(writer->startWriting().ok());
  EXPECT_EQ(writer->appendVideo(picture, 0).error().kind, MediaErrorKind::Refused)
      << "no session started";
  // The session start is the time origin of the file, so pictures are appended with times counted
  // on the same scale, from 10.0 on.
  writer->startSession(10.0);
  EXPECT_TRUE(writer->isReadyForMoreVideo());
  EXPECT_TRUE(writer->appendVideo(picture, 10.0).ok());
  EXPECT_TRUE(writer->appendVideo(picture, 10.5).ok());

  std::optional<MediaStatus> done;
  writer->finishWriting([&](MediaStatus s) { done = s; });
  // Finishing closes the session at once, although the file is completed later and reported
  // through the callback.
  EXPECT_FALSE(writer->isReadyForMoreVideo());
  EXPECT_EQ(writer->appendVideo(picture, 11.0).error().kind, MediaErrorKind::Refused);
  ASSERT_TRUE(test::waitUntil(queue_, [&] { return done.has_value(); }));
  EXPECT_TRUE(done->ok());
  EXPECT_EQ(writer->status(), VideoWriter::Status::Completed);

  // Session time 10 s is the file's zero: two frames half a second apart.
  auto asset = MediaAsset::probe(MediaSource::file(target));
  ASSERT_TRUE(asset.ok());
  // The first picture lasts until the second, 0.5 s. The last has no successor and gets 1/30 s,
  // which makes 0.533 s in all.
  EXPECT_NEAR(asset->firstVideoTrack()->duration, 0.5 + 1.0 / 30, 1e-3);
}

TEST_F(VideoWriterTest, AFileWithoutFramesOrACancelledOneIsRemoved) {
  const std::string empty = path("empty.mp4");
  auto writer = *VideoWriter::create(empty, VideoWriterSettings{.width = 160, .height = 120});
  ASSERT_TRUE(writer->startWriting().ok());
  // The file is there as soon as writing starts, so its absence at the end proves a removal and
  // not merely that nothing was created.
  EXPECT_TRUE(test::fileExists(empty));
  std::optional<MediaStatus> done;
  writer->finishWriting([&](MediaStatus s) { done = s; });
  ASSERT_TRUE(test::waitUntil(queue_, [&] { return done.has_value(); }));
  // A file without a single frame is reported as a failure through the same callback as a success,
  // so a caller has to look at the status and not just at its arrival.
  EXPECT_FALSE(done->ok());
  EXPECT_EQ(writer->status(), VideoWriter::Status::Failed);
  EXPECT_FALSE(test::fileExists(empty));

  const std::string cancelled = path("cancelled.mp4");
  auto second = *VideoWriter::create(cancelled, VideoWriterSettings{.width = 160, .height = 120});
  ASSERT_TRUE(second->startWriting().ok());
  second->startSession(0);
  // One frame is appended first, so that cancelling has to discard real content and is not the
  // empty case again.
  ASSERT_TRUE(
      second->appendVideo(syntheticQuadrants(QSize(160, 120), 0, SyntheticPalette::back()), 0)
          .ok());
  second->cancelWriting();
  EXPECT_EQ(second->status(), VideoWriter::Status::Cancelled);
  // The status changes at once, but the removal may come later, so the test waits for the file to
  // vanish.
  ASSERT_TRUE(test::waitUntil(queue_, [&] { return !test::fileExists(cancelled); }));
}

}  // namespace
}  // namespace ovra::platform::media

// Exports of written clips: stream copy when it can, re-encoding when the preset or the range
// asks for it, the time range, faststart, the refusal of an existing output and the one
// completion on the main queue.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <optional>

#include "platform/media/video/MediaAsset.h"
#include "platform/media/video/VideoExporter.h"
#include "platform/media/video/VideoFrameReader.h"
#include "platform/media/video/VideoWriter.h"
#include "tests/support/media-video/MediaTestSupport.h"
#include "tests/support/media-video/MediaVideoTest.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform::media {
namespace {

// Holds one source clip for the tests, 2 s long with sound, stored as 160 × 120 pixels plus a
// quarter turn in the track's transform. Exports must carry that turn along, and the clip's header
// sits behind its media data so that a moved header can be noticed.
class VideoExporterTest : public test::MediaVideoTest {
 protected:
  void SetUp() override {
    MediaVideoTest::SetUp();
    test::ClipSpec spec;
    // With the header already in front, the faststart check on the copied file would pass even if
    // the exporter moved nothing.
    spec.faststart = false;
    spec.transform = AffineTransform::rotation(90, 160, 120);
    source_ = path("recording.mp4");
    ASSERT_TRUE(test::writeClip(queue_, source_, spec).ok());
  }

  // Starts the export, runs the main queue until a result is there and hands it back, checking
  // that the completion came on the main thread and came once. The callback writes to locals by
  // reference, which is why the function must not return while a completion may still be queued.
  ExportResult exportOnce(VideoExporter& exporter) {
    int calls = 0;
    std::optional<ExportResult> result;
    exporter.exportAsynchronously([&](const ExportResult& r) {
      EXPECT_TRUE(queue_.isMainThread());
      ++calls;
      result = r;
    });
    EXPECT_TRUE(test::waitUntil(queue_, [&] { return result.has_value(); }));
    // Runs whatever is still queued, so that a second completion would be counted before the
    // check.
    queue_.drain();
    EXPECT_EQ(calls, 1);
    // After a timeout there is no result; a default one lets the calling test go on to its own
    // assertions instead of throwing here.
    return result.value_or(ExportResult{});
  }

  std::string source_;
};

TEST_F(VideoExporterTest, HighestQualityOfAnH264ClipCopiesTheStreamsWithFaststart) {
  auto asset = MediaAsset::probe(MediaSource::file(source_));
  ASSERT_TRUE(asset.ok());
  const auto presets = VideoExporter::exportPresetsCompatibleWith(*asset);
  EXPECT_NE(std::find(presets.begin(), presets.end(), kExportPresetHighestQuality), presets.end());
  EXPECT_NE(std::find(presets.begin(), presets.end(), kExportPresetPassthrough), presets.end());

  const std::string out = path("copy.mp4");
  VideoExporter exporter(MediaSource::file(source_), kExportPresetHighestQuality);
  exporter.setOutputPath(out);
  exporter.setShouldOptimizeForNetworkUse(true);
  const ExportResult r = exportOnce(exporter);
  ASSERT_EQ(r.status, ExportStatus::Completed) << r.error.message;
  // remuxed tells that the packets were copied and not encoded again.
  EXPECT_TRUE(r.remuxed);
  EXPECT_EQ(r.outputPath, out);
  EXPECT_EQ(exporter.status(), ExportStatus::Completed);
  EXPECT_DOUBLE_EQ(exporter.progress(), 1.0);

  const auto boxes = test::topLevelBoxes(test::readFile(out));
  // A missing moov gives end(), which is before nothing, so that fails the check too.
  EXPECT_LT(std::find(boxes.begin(), boxes.end(), "moov"),
            std::find(boxes.begin(), boxes.end(), "mdat"));
  auto copy = MediaAsset::probe(MediaSource::file(out));
  ASSERT_TRUE(copy.ok());
  EXPECT_NEAR(copy->duration(), 2.0, 1.0 / 24);
  ASSERT_NE(copy->firstVideoTrack(), nullptr);
  ASSERT_NE(copy->firstAudioTrack(), nullptr);
  // The turn lives in the track's header and not in the pixels, so a stream copy has to write it
  // anew.
  EXPECT_EQ(copy->firstVideoTrack()->preferredTransform.rotationDegrees(), 90);
}

TEST_F(VideoExporterTest, ASmallerPresetOrALaterStartEncodesAgain) {
  struct Case {
    const char* preset;
    TimeRange range;
    QSize size;
    double duration;
  };
  // The first row keeps the size but starts at 0.5 s, and that alone forces encoding. In the
  // second the length of -1 means up to the end of the clip, and 320 × 240 is scaled to a height
  // of 144: 320 * 144 / 240 = 192 wide.
  const Case cases[] = {
      {kExportPresetHighestQuality, {0.5, 1.0}, QSize(160, 120), 1.0},
      {kExportPresetLowQuality, {0, -1}, QSize(192 & ~1, 144), 2.0},
  };
  // A 160 × 120 clip already fits the low preset's box: make a wider one for that case.
  test::ClipSpec wide;
  wide.width = 320;
  wide.height = 240;
  wide.frames = 48;
  const std::string big = path("big.mp4");
  ASSERT_TRUE(test::writeClip(queue_, big, wide).ok());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preset);
    // The low preset reads the wide clip; the other row keeps the turned one, whose transform is
    // checked after the loop.
    const std::string from = std::string(c.preset) == kExportPresetLowQuality ? big : source_;
    const std::string out = path(std::string("encoded-") + c.preset + ".mp4");
    VideoExporter exporter(MediaSource::file(from), c.preset);
    exporter.setOutputPath(out);
    exporter.setTimeRange(c.range);
    const ExportResult r = exportOnce(exporter);
    ASSERT_EQ(r.status, ExportStatus::Completed) << r.error.message;
    EXPECT_FALSE(r.remuxed);
    // The result reports the requested length exactly. The probed file gets 0.1 s of slack below,
    // because its tracks are made of whole frames and whole audio packets.
    EXPECT_NEAR(r.duration, c.duration, 1e-6);
    auto asset = MediaAsset::probe(MediaSource::file(out));
    ASSERT_TRUE(asset.ok());
    EXPECT_NEAR(asset->duration(), c.duration, 0.1);
    ASSERT_NE(asset->firstVideoTrack(), nullptr);
    EXPECT_EQ(asset->firstVideoTrack()->naturalSize, c.size);
    EXPECT_EQ(asset->firstVideoTrack()->codec, "h264");
    ASSERT_NE(asset->firstAudioTrack(), nullptr);
    EXPECT_EQ(asset->firstAudioTrack()->codec, "aac");
  }
  // The range starting at 0.5 s begins with frame 12.
  auto reader = VideoFrameReader::open(
      MediaSource::file(path(std::string("encoded-") + kExportPresetHighestQuality + ".mp4")));
  ASSERT_TRUE(reader.ok());
  // Reading without the transform shows the pixels as stored. The quadrants must be in their
  // original places with the 90 degrees kept beside them: had encoding turned the picture as well,
  // a viewer would see it turned twice.
  auto first = (*reader)->frameAt(0, {.applyTransform = false});
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(first->transform.rotationDegrees(), 90);
  EXPECT_EQ(test::quadrantsOf(first->image), (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(VideoExporterTest, AnExistingOutputFailsAndIsKept) {
  // The recorder converts a recording onto its own name: the source itself is the output.
  const std::string before = test::readFile(source_);
  VideoExporter exporter(MediaSource::file(source_), kExportPresetHighestQuality);
  exporter.setOutputPath(source_);
  const ExportResult r = exportOnce(exporter);
  EXPECT_EQ(r.status, ExportStatus::Failed);
  EXPECT_EQ(r.error.kind, MediaErrorKind::Refused);
  // Comparing the bytes shows that the refusal came before anything was written to the source.
  EXPECT_EQ(test::readFile(source_), before);
}

TEST_F(VideoExporterTest, NoFittingPresetFailsOnce) {
  // An audio-only file has no 640x480 export; an unknown preset none at all.
  const std::string out = path("nothing.mp4");
  for (const char* preset : {"NoSuchPreset", kExportPreset640x480}) {
    SCOPED_TRACE(preset);
    // For the 640x480 row the exporter is built before its source file is written a few lines
    // below. That works because construction does not need the source to exist.
    VideoExporter exporter(
        MediaSource::file(std::string(preset) == kExportPreset640x480 ? path("audio.m4a")
                                                                      : source_),
        preset);
    if (std::string(preset) == kExportPreset640x480) {
      VideoWriterSettings audioOnly;
      // Leaving out the video track is the point of this file: the preset is a known one, but
      // there is no picture to scale.
      audioOnly.hasVideo = false;
      audioOnly.hasAudio = true;
      audioOnly.audioSampleRate = 22050;
      auto w = *VideoWriter::create(path("audio.m4a"), audioOnly);
      ASSERT_TRUE(w->startWriting().ok());
      w->startSession(0);
      ASSERT_TRUE(w->appendAudio(test::toneChunk(0, 22050, 22050)).ok());
      std::optional<MediaStatus> done;
      // Finishing is asynchronous. The file has to be complete before the export opens it,
      // otherwise the failure could have another cause than the preset.
      w->finishWriting([&](MediaStatus s) { done = s; });
      ASSERT_TRUE(test::waitUntil(queue_, [&] { return done.has_value(); }));
      ASSERT_TRUE(done->ok());
    }
    exporter.setOutputPath(out);
    const ExportResult r = exportOnce(exporter);
    EXPECT_EQ(r.status, ExportStatus::Failed);
    EXPECT_EQ(r.error.kind, MediaErrorKind::Unsupported);
    // The second round uses the same output path, so a file left by the first would change its
    // error to a refusal.
    EXPECT_FALSE(test::fileExists(out));
  }
}

TEST_F(VideoExporterTest, ASecondStartCompletesAtOnceAsAFailure) {
  VideoExporter exporter(MediaSource::file(source_), kExportPresetHighestQuality);
  exporter.setOutputPath(path("twice.mp4"));
  std::vector<ExportStatus> seen;
  exporter.exportAsynchronously([&](const ExportResult& r) { seen.push_back(r.status); });
  // Called before the queue has run, so the first export is still under way. The second start
  // reports to its own handler and does not disturb the first.
  exporter.exportAsynchronously([&](const ExportResult& r) { seen.push_back(r.status); });
  ASSERT_TRUE(test::waitUntil(queue_, [&] { return seen.size() == 2; }));
  // The order of the two completions is left open. With exactly two entries, finding both statuses
  // means one of each.
  EXPECT_NE(std::find(seen.begin(), seen.end(), ExportStatus::Completed), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), ExportStatus::Failed), seen.end());
}

}  // namespace
}  // namespace ovra::platform::media

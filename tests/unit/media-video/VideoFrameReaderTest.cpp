// Pictures read back out of written clips: where the quadrants land with and without the
// track's transform, the scaling modes of the writer, frames at times, and paced delivery.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <optional>

#include "platform/media/video/VideoFrameReader.h"
#include "tests/support/media-video/MediaTestSupport.h"
#include "tests/support/media-video/MediaVideoTest.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform::media {
namespace {

// Palette indices: 0 red, 1 green, 2 blue, 3 yellow (top left, top right, bottom left, right).
using Quadrants = std::vector<int>;

// The clips show four differently coloured quadrants, so a turn, a mirrored picture or a crop
// shows up as a changed list of palette indices. Frame n of a clip starts at n/24 s, from which
// the expected frame numbers follow.
class VideoFrameReaderTest : public test::MediaVideoTest {};

TEST_F(VideoFrameReaderTest, FirstFrameShowsTheQuadrantsTurnedOnlyWhenAsked) {
  struct Case {
    int degrees;
    Quadrants upright;  // what a viewer sees
    QSize uprightSize;
  };
  // The angles turn clockwise. At 90 degrees the bottom left quadrant (2) comes to the top left
  // and the top left one (0) to the top right, giving {2, 0, 3, 1}; width and height change places
  // at 90 and 270.
  const Case cases[] = {{0, {0, 1, 2, 3}, QSize(160, 120)},
                        {90, {2, 0, 3, 1}, QSize(120, 160)},
                        {180, {3, 2, 1, 0}, QSize(160, 120)},
                        {270, {1, 3, 0, 2}, QSize(120, 160)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    test::ClipSpec spec;
    spec.frames = 6;
    spec.audio = false;
    spec.transform = AffineTransform::rotation(c.degrees, 160, 120);
    auto reader = VideoFrameReader::open(
        MediaSource::file(clip("r" + std::to_string(c.degrees) + ".mp4", spec)));
    ASSERT_TRUE(reader.ok()) << reader.error().message;

    auto stored = (*reader)->frameAt(0, {.applyTransform = false});
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(stored->image.size(), QSize(160, 120));
    EXPECT_EQ(test::quadrantsOf(stored->image), (Quadrants{0, 1, 2, 3}));
    EXPECT_EQ(stored->transform, spec.transform);
    // The stored picture with its orientation shows what a viewer sees.
    EXPECT_EQ(test::quadrantsOf(stored->toImage().uprightPixels()), c.upright);

    // The same reader is asked for time 0 again, so it must be able to return to a frame it has
    // already delivered, now with other options.
    auto upright = (*reader)->frameAt(0, {.applyTransform = true});
    ASSERT_TRUE(upright.ok());
    EXPECT_EQ(upright->image.size(), c.uprightSize);
    EXPECT_EQ(test::quadrantsOf(upright->image), c.upright);
    // Once the pixels are turned the transform has to be identity, or whoever displays the frame
    // would turn it a second time.
    EXPECT_TRUE(upright->transform.isIdentity());
  }
}

TEST_F(VideoFrameReaderTest, AFrameAtATimeIsTheOneOnScreenThen) {
  test::ClipSpec spec;
  spec.audio = false;
  auto reader = VideoFrameReader::open(MediaSource::file(clip("times.mp4", spec)));
  ASSERT_TRUE(reader.ok());
  struct Case {
    double time;
    std::int64_t frame;
  };
  // Frame n starts at n/24 s; times between two frames show the earlier one.
  const Case cases[] = {{1.0, 24}, {0.0, 0}, {0.52, 12}, {1.99, 47}, {-1.0, 0}, {30.0, 47}};
  // One reader serves the times in this order, so it has to go back as well as forward. 0.52 * 24
  // is 12.48 and shows frame 12, 1.99 * 24 is 47.76 and shows 47. A time before the start gives
  // the first frame, one past the end the last.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    auto frame = (*reader)->frameAt(c.time);
    ASSERT_TRUE(frame.ok());
    EXPECT_EQ(frame->frameNumber, c.frame);
    // The frame reports its own start and not the time asked for: 0.52 comes back as 0.5.
    EXPECT_NEAR(frame->time, c.frame / 24.0, 1e-3);
  }
  // The maximum size is a box that keeps the proportions: 160 × 120 into 40 × 40 is scaled by
  // 40/160, which gives 40 × 30.
  auto small = (*reader)->frameAt(0.5, {.maximumSize = QSize(40, 40)});
  ASSERT_TRUE(small.ok());
  EXPECT_EQ(small->image.size(), QSize(40, 30));
}

TEST_F(VideoFrameReaderTest, PicturesOfAnyEvenWidthComeOutWhole) {
  // Widths off the scaler's block size once wrote past the picture's last row.
  for (const QSize size : {QSize(202, 120), QSize(1624, 750), QSize(750, 1624)}) {
    SCOPED_TRACE(size.width());
    test::ClipSpec spec;
    spec.audio = false;
    // None of these widths is a multiple of 16: 202, 1624 and 750 leave 10, 8 and 14. They also
    // name the files, so they have to differ from one another.
    spec.width = size.width();
    spec.height = size.height();
    spec.frames = 2;
    auto reader = VideoFrameReader::open(
        MediaSource::file(clip(std::to_string(size.width()) + ".mp4", spec)));
    ASSERT_TRUE(reader.ok());
    auto frame = (*reader)->frameAt(0);
    ASSERT_TRUE(frame.ok());
    // The size must be the written one exactly, without any padding the codec needs to fill its
    // blocks.
    EXPECT_EQ(frame->image.size(), size);
    EXPECT_EQ(test::quadrantsOf(frame->image), (std::vector<int>{0, 1, 2, 3}));
  }
}

TEST_F(VideoFrameReaderTest, TheWriterCropsForAspectFillAndLetterboxesForAspect) {
  // A 320 × 120 picture: the 160 × 120 quadrants framed by magenta bands left and right.
  test::ClipSpec fill;
  fill.frames = 4;
  fill.audio = false;
  // The picture is twice as wide as the track. Filling needs a scale of 1, so 80 pixels fall away
  // on each side and just the quadrants are left.
  fill.pictureSize = QSize(320, 120);
  auto cropped = VideoFrameReader::open(MediaSource::file(clip("fill.mp4", fill)));
  ASSERT_TRUE(cropped.ok());
  auto f = (*cropped)->frameAt(0);
  ASSERT_TRUE(f.ok());
  EXPECT_EQ(test::quadrantsOf(f->image), (Quadrants{0, 1, 2, 3}));
  // This point lies in the red top left quadrant. Magenta is as red as red itself, so the low blue
  // value is what proves the band gone.
  const QColor edge = f->image.pixelColor(2, 30);
  EXPECT_GT(edge.red(), 200);
  EXPECT_LT(edge.blue(), 60) << "the magenta band was cropped away";

  // Same clip but for the scaling mode, so a difference in the pixels comes from that mode.
  test::ClipSpec fit = fill;
  fit.scaling = VideoGravity::ResizeAspect;
  auto boxed = VideoFrameReader::open(MediaSource::file(clip("fit.mp4", fit)));
  ASSERT_TRUE(boxed.ok());
  auto g = (*boxed)->frameAt(0);
  ASSERT_TRUE(g.ok());
  // 320 × 120 into 160 × 120: 160 × 60 in the middle, black above and below.
  EXPECT_LT(g->image.pixelColor(80, 10).lightness(), 30);
  EXPECT_LT(g->image.pixelColor(80, 110).lightness(), 30);
  // The bands are 80 wide in the picture and 40 after halving, so x = 4 lies in the left one. Row
  // 60 is the middle of the picture, which covers rows 30 to 89.
  const QColor band = g->image.pixelColor(4, 60);
  EXPECT_GT(band.red(), 200);
  EXPECT_GT(band.blue(), 200) << "the magenta band is inside the letterbox";
}

TEST_F(VideoFrameReaderTest, GeneratedFramesArriveOnTheMainQueueOncePerTime) {
  test::ClipSpec spec;
  spec.audio = false;
  const std::string p = clip("strip.mp4", spec);
  std::vector<std::pair<double, std::int64_t>> got;
  bool done = false;
  auto job = VideoFrameReader::generateFrames(
      MediaSource::file(p), {0.0, 0.5, 1.0, 1.5}, {.maximumSize = QSize(80, 80)},
      [&](double t, MediaExpected<VideoFrame> frame) {
        EXPECT_TRUE(queue_.isMainThread());
        // A failed assertion leaves this callback alone; the finish callback still ends the wait
        // below.
        ASSERT_TRUE(frame.ok());
        got.emplace_back(t, frame->frameNumber);
      },
      [&] { done = true; });
  ASSERT_TRUE(test::waitUntil(queue_, [&] { return done; }));
  EXPECT_TRUE(job->isFinished());
  const std::vector<std::pair<double, std::int64_t>> expected = {
      {0.0, 0}, {0.5, 12}, {1.0, 24}, {1.5, 36}};
  // Comparing whole pairs checks the order, the count and the time handed back with every frame.
  EXPECT_EQ(got, expected);

  // An unreadable source answers every time with its error.
  std::vector<MediaErrorKind> errors;
  // Without this reset the next wait would end at once on the value left by the first run.
  done = false;
  // The returned job is not kept, and the answers are still expected. This differs from playPaced,
  // where dropping the job stops the delivery.
  VideoFrameReader::generateFrames(
      MediaSource::bytes(std::string(64, 'x')), {0.0, 1.0}, {},
      [&](double, MediaExpected<VideoFrame> frame) { errors.push_back(frame.error().kind); },
      [&] { done = true; });
  ASSERT_TRUE(test::waitUntil(queue_, [&] { return done; }));
  EXPECT_EQ(errors, (std::vector<MediaErrorKind>{MediaErrorKind::Unsupported,
                                                 MediaErrorKind::Unsupported}));
}

TEST_F(VideoFrameReaderTest, PacedFramesNeverArriveBeforeTheirTimeOnTheClock) {
  test::ClipSpec spec;
  spec.frames = 24;
  spec.audio = false;
  spec.transform = AffineTransform::rotation(90, 160, 120);
  const std::string p = clip("paced.mp4", spec);
  std::vector<std::int64_t> numbers;
  std::optional<MediaStatus> ended;
  std::optional<TimePoint> start;
  auto job = VideoFrameReader::playPaced(
      MediaSource::file(p),
      [&](const VideoFrame& f) {
        // The clock is counted from the arrival of the first frame, whose own time is 0, so
        // opening the file does not count. Early frames fail the check; late ones pass, because
        // the clock here runs ahead in steps.
        if (!start) start = queue_.now();
        const double elapsed = std::chrono::duration<double>(queue_.now() - *start).count();
        EXPECT_GE(elapsed + 1e-6, f.time) << "frame " << f.frameNumber << " came early";
        // The paced frames are not turned: the 90 degrees of the clip arrive as an orientation
        // next to the stored pixels.
        EXPECT_EQ(f.orientation(), ImageOrientation::Right);
        EXPECT_EQ(f.image.format(), QImage::Format_ARGB32_Premultiplied);
        numbers.push_back(f.frameNumber);
      },
      [&](MediaStatus s) { ended = s; });
  // Virtual time moves in frame steps while the decoder works in real time.
  const auto step = std::chrono::microseconds(1'000'000 / 24);
  // The condition itself moves the clock, one step per evaluation; waiting alone would leave the
  // paced timer standing. A step is 41666 microseconds after integer division, slightly less than
  // a frame, so a frame may become due one step later.
  ASSERT_TRUE(test::waitUntil(queue_, [&] {
    queue_.advance(step);
    return ended.has_value();
  }));
  EXPECT_TRUE(ended->ok());
  // All 24 must arrive even when the decoder falls behind the clock: pacing delays frames but
  // drops none.
  ASSERT_EQ(numbers.size(), 24u);
  for (std::size_t i = 0; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], static_cast<long>(i));
  EXPECT_TRUE(job->isFinished());
}

TEST_F(VideoFrameReaderTest, NoPacedFrameArrivesAfterCancel) {
  test::ClipSpec spec;
  spec.frames = 24;
  spec.audio = false;
  const std::string p = clip("cancel.mp4", spec);
  int frames = 0;
  bool ended = false;
  auto job = VideoFrameReader::playPaced(
      MediaSource::file(p), [&](const VideoFrame&) { ++frames; },
      [&](MediaStatus) { ended = true; });
  ASSERT_TRUE(test::waitUntil(queue_, [&] {
    // 42 ms is just over one frame of 41.7 ms, so the clock goes on by about a frame per
    // evaluation and the clip is still far from its end when three have arrived.
    queue_.advance(std::chrono::milliseconds(42));
    return frames >= 3;
  }));
  job->cancel();
  // Read before the queue runs again, so a frame already decoded and waiting at the moment of
  // cancelling would count as one too many.
  const int seen = frames;
  // Before each step the decoder has done all it was given, so a frame it let through would
  // be counted here however slow the machine.
  for (int i = 0; i < 40; ++i) {
    ASSERT_TRUE(test::settleWorkers(queue_));
    queue_.advance(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(test::settleWorkers(queue_));
  EXPECT_EQ(frames, seen);
  // Cancelling silences the end callback as well; whoever cancels must not wait for it.
  EXPECT_FALSE(ended);
}

TEST_F(VideoFrameReaderTest, ADroppedPacedJobIsGoneAtOnceAndDeliversNothingMore) {
  test::ClipSpec spec;
  spec.frames = 24;
  spec.audio = false;
  const std::string p = clip("dropped.mp4", spec);
  int frames = 0;
  bool ended = false;
  auto job = VideoFrameReader::playPaced(
      MediaSource::file(p), [&](const VideoFrame&) { ++frames; },
      [&](MediaStatus) { ended = true; });
  ASSERT_TRUE(test::waitUntil(queue_, [&] {
    queue_.advance(std::chrono::milliseconds(42));
    return frames >= 3;
  }));
  // Neither its queued decoding nor its timer keeps the job (and its queue) alive.
  std::weak_ptr<FrameJob> weak = job;
  // This was the last owner. The weak pointer has to be expired before the queue runs again, which
  // shows that no pending task or timer holds a reference.
  job.reset();
  EXPECT_TRUE(weak.expired());
  const int seen = frames;
  // 40 steps of 50 ms are 2 s, twice the length of the clip, so both the remaining frames and the
  // end would have come due.
  for (int i = 0; i < 40; ++i) {
    ASSERT_TRUE(test::settleWorkers(queue_));
    queue_.advance(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(test::settleWorkers(queue_));
  EXPECT_EQ(frames, seen);
  EXPECT_FALSE(ended);
}

}  // namespace
}  // namespace ovra::platform::media

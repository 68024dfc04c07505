// Capture on the synthetic devices in virtual time: frame counts and queues of the data
// outputs, a still, a movie file with sound and orientation, the camera flip, zoom, torch,
// authorisation, and a real camera when the machine has one.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <atomic>
#include <mutex>
#include <optional>

#include "platform/media/audio/SyntheticAudioInput.h"
#include "platform/media/capture/AudioInputCaptureDevice.h"
#include "platform/media/capture/CaptureAudioDataOutput.h"
#include "platform/media/capture/CaptureMovieFileOutput.h"
#include "platform/media/capture/CaptureSession.h"
#include "platform/media/capture/CaptureStillImageOutput.h"
#include "platform/media/capture/CaptureVideoDataOutput.h"
#include "platform/media/capture/SyntheticCaptureDevice.h"
#include "platform/media/capture/V4l2CaptureDevice.h"
#include "platform/media/video/MediaAsset.h"
#include "tests/support/media-video/MediaTestSupport.h"
#include "tests/support/media-video/MediaVideoTest.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform::media {
namespace {

using namespace std::chrono_literals;

// Runs capture sessions on two synthetic cameras and a synthetic microphone, which the fixture
// hands out through the process-wide device provider. A test usually calls configure, adds its
// outputs, starts the session and then advances queue_; the synthetic devices produce frames and
// sound as that virtual clock moves, so counts can be exact. Encoders and delegate queues work in
// real time on their own threads, so a test has to wait for them before it looks at their results.
// Provider and authorisation outlive a test and are reset after it.
class CaptureSessionTest : public test::MediaVideoTest {
 protected:
  void SetUp() override {
    MediaVideoTest::SetUp();
    back_ = std::make_shared<SyntheticCaptureDevice>(CaptureDevicePosition::Back);
    front_ = std::make_shared<SyntheticCaptureDevice>(CaptureDevicePosition::Front);
    mic_ = SyntheticCaptureDevice::makeMicrophone();
    CaptureDevice::setDeviceProvider([this] {
      // Order matters: the default video device is the first camera listed, and the tests rely on
      // that being back_.
      return std::vector<std::shared_ptr<CaptureDevice>>{back_, front_, mic_};
    });
  }
  void TearDown() override {
    // The provider captured this, so it must be gone before the fixture is destroyed.
    CaptureDevice::setDeviceProvider({});
    MediaAuthorization::shared().resetForTesting();
  }

  // The camera screen's set-up: first camera, default microphone, 640x480.
  void configure(CaptureSession& session) {
    session.setSessionPreset(CaptureSessionPreset::Preset640x480);
    auto camera = CaptureDeviceInput::make(CaptureDevice::defaultDevice(MediaType::Video));
    auto microphone = CaptureDeviceInput::make(CaptureDevice::defaultDevice(MediaType::Audio));
    ASSERT_TRUE(camera.ok() && microphone.ok());
    ASSERT_TRUE(session.canAddInput(*camera));
    session.addInput(*camera);
    session.addInput(*microphone);
    // Because of this rule a camera change must remove the old input before it adds the new one.
    EXPECT_FALSE(session.canAddInput(*CaptureDeviceInput::make(front_))) << "one camera at a time";
  }

  // Virtual time in small steps; before each the encoders finish what they were given.
  void run(Duration d, Duration step = 20ms) {
    // Whole steps only: 300ms takes 15 steps of 20ms, while 30ms would take two and advance 40ms.
    for (Duration done{}; done < d; done += step) {
      // Moving the clock costs no real time, but encoding does. Without this pause the virtual
      // recording would run far ahead of the encoders.
      ASSERT_TRUE(test::settleWorkers(queue_)) << "the workers did not come to rest";
      queue_.advance(step);
    }
    queue_.drain();
  }

  std::shared_ptr<SyntheticCaptureDevice> back_, front_;
  std::shared_ptr<CaptureDevice> mic_;
};

TEST_F(CaptureSessionTest, SyntheticCameraGivesSixtyFramesInTwoSecondsOnTheCallersQueue) {
  CaptureSession session;
  configure(session);
  auto cameraQueue = makeSerialQueue("FekCameraController");
  // Both delegates share one serial queue and do not overlap; the lock is for the test's own
  // thread, which reads the same variables below.
  std::mutex m;
  std::vector<std::int64_t> numbers;
  std::int64_t audioFrames = 0;
  std::atomic<int> onMain{0};
  auto video = std::make_shared<CaptureVideoDataOutput>();
  // The clock jumps two seconds at once, so frames can pile up behind the delegate. With
  // discarding on, late ones could be dropped and the count would fall short of 60.
  video->setAlwaysDiscardsLateVideoFrames(false);
  video->setSampleBufferDelegate(
      [&](const VideoFrame& f) {
        if (queue_.isMainThread()) ++onMain;
        std::lock_guard lock(m);
        numbers.push_back(f.frameNumber);
        EXPECT_EQ(f.image.size(), QSize(640, 480));
      },
      cameraQueue);
  auto audio = std::make_shared<CaptureAudioDataOutput>();
  audio->setSampleBufferDelegate(
      [&](const AudioChunk& c) {
        if (queue_.isMainThread()) ++onMain;
        std::lock_guard lock(m);
        audioFrames += c.frames();
      },
      cameraQueue);
  session.addOutput(video);
  session.addOutput(audio);
  session.startRunning();
  queue_.advance(2s);
  // The delegates run on the thread of cameraQueue, which still has to work through its backlog in
  // real time after advance returns.
  ASSERT_TRUE(cameraQueue->waitIdle(10s));
  session.stopRunning();
  // Another second after the stop: a frame still produced now would push the count above 60.
  queue_.advance(1s);
  ASSERT_TRUE(cameraQueue->waitIdle(10s));

  std::lock_guard lock(m);
  ASSERT_EQ(numbers.size(), 60u);
  for (std::size_t i = 0; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], static_cast<long>(i));
  // Two seconds at 44100 Hz are 88200 frames; the tolerance is 5 percent of one second, 2205
  // frames either way, as sound arrives in whole chunks.
  EXPECT_NEAR(static_cast<double>(audioFrames), 2 * 44100, 44100 * 0.05);
  EXPECT_EQ(onMain, 0);
  EXPECT_FALSE(back_->isStreaming());
}

TEST_F(CaptureSessionTest, AStillIsTheNextPictureAsJpegOnTheMainQueue) {
  CaptureSession session;
  configure(session);
  auto still = std::make_shared<CaptureStillImageOutput>();
  session.addOutput(still);
  session.startRunning();
  for (bool mirrored : {false, true}) {
    SCOPED_TRACE(mirrored);
    still->connection(MediaType::Video)->setVideoMirrored(mirrored);
    std::optional<MediaExpected<std::string>> jpeg;
    still->captureStillImageAsynchronously(still->connection(MediaType::Video),
                                           [&](MediaExpected<std::string> j) {
                                             EXPECT_TRUE(queue_.isMainThread());
                                             jpeg = std::move(j);
                                           });
    EXPECT_TRUE(still->isCapturingStillImage());
    // The condition moves the clock itself: waiting in real time alone would not bring the next
    // synthetic frame.
    ASSERT_TRUE(test::waitUntil(queue_, [&] {
      queue_.advance(10ms);
      return jpeg.has_value();
    }));
    ASSERT_TRUE(jpeg->ok());
    const std::string& bytes = **jpeg;
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_EQ(bytes.substr(0, 3), "\xFF\xD8\xFF");
    const QImage picture = QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()),
                                            static_cast<int>(bytes.size()), "JPEG");
    EXPECT_EQ(picture.size(), QSize(640, 480));
    // Quadrants are listed row by row, so a mirror image swaps within each row: 0,1 becomes 1,0
    // and 2,3 becomes 3,2.
    EXPECT_EQ(test::quadrantsOf(picture),
              mirrored ? (std::vector<int>{1, 0, 3, 2}) : (std::vector<int>{0, 1, 2, 3}));
  }
  // Without a running session the request fails, once, on the main queue.
  session.stopRunning();
  std::optional<MediaErrorKind> error;
  still->captureStillImageAsynchronously(
      still->connection(MediaType::Video),
      [&](MediaExpected<std::string> j) { error = j.error().kind; });
  // The clock is not advanced here: the failure has to arrive without waiting for a frame.
  queue_.drain();
  EXPECT_EQ(error, MediaErrorKind::DeviceFailure);
}

TEST_F(CaptureSessionTest, TheMovieFileOutputRecordsAnMp4WithSoundAndItsOrientation) {
  CaptureSession session;
  configure(session);
  auto movie = std::make_shared<CaptureMovieFileOutput>();
  session.addOutput(movie);
  session.startRunning();
  // Held on its side: the camera's upright picture is stored with a quarter turn.
  movie->connection(MediaType::Video)->setVideoOrientation(CaptureVideoOrientation::LandscapeLeft);
  // The this-> is needed because the local variable of the same name is already in scope inside
  // its own initialiser.
  const std::string path = this->path("recording.mp4");
  int ends = 0;
  std::optional<MediaStatus> status;
  movie->startRecording(path, [&](const std::string& p, MediaStatus s) {
    EXPECT_TRUE(queue_.isMainThread());
    EXPECT_EQ(p, path);
    ++ends;
    status = s;
  });
  // These 300ms and the 1200ms below make up the 1.5 seconds expected of the file.
  run(300ms);
  EXPECT_TRUE(movie->isRecording());
  run(1200ms);
  movie->stopRecording();
  // Stopping only begins the end of the recording; the completion comes once the file is finished.
  ASSERT_TRUE(test::waitUntil(queue_, [&] { return status.has_value(); }));
  // Extra time, so that a second completion would be counted if there were one.
  run(200ms);
  EXPECT_EQ(ends, 1);
  ASSERT_TRUE(status->ok()) << status->error().message;

  auto asset = MediaAsset::probe(MediaSource::file(path));
  ASSERT_TRUE(asset.ok());
  EXPECT_NEAR(asset->duration(), 1.5, 0.15);
  const MediaTrack* v = asset->firstVideoTrack();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->codec, "h264");
  EXPECT_EQ(v->naturalSize, QSize(640, 480));
  // The pixels stay 640x480; the turn is stored beside them and swaps width and height only for
  // display.
  EXPECT_EQ(v->displaySize(), QSize(480, 640)) << "held on its side";
  const MediaTrack* a = asset->firstAudioTrack();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->codec, "aac");
  // The index box, moov, has to stand before the media data in mdat, so that a player reading from
  // the start can begin before it has the whole file.
  const auto boxes = test::topLevelBoxes(test::readFile(path));
  EXPECT_LT(std::find(boxes.begin(), boxes.end(), "moov"),
            std::find(boxes.begin(), boxes.end(), "mdat"));

  // The same path again: the recording ends at once with the refusal; the file stays.
  const std::string before = test::readFile(path);
  std::optional<MediaStatus> again;
  movie->startRecording(path, [&](const std::string&, MediaStatus s) { again = s; });
  queue_.drain();
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->error().kind, MediaErrorKind::Refused);
  // Opening the file for writing could already have emptied it, so the refusal has to come first.
  EXPECT_EQ(test::readFile(path), before);
}

TEST_F(CaptureSessionTest, AFlipSwapsTheCameraInsideOneConfiguration) {
  CaptureSession session;
  configure(session);
  std::vector<int> firstQuadrant;  // palette index under the back palette, or -1
  std::vector<CaptureDevicePosition> sources;
  auto video = std::make_shared<CaptureVideoDataOutput>();
  // No delegate queue is given, and the test reads the vectors right after advance without a lock,
  // so it counts on delivery within that call.
  video->setSampleBufferDelegate(
      [&](const VideoFrame& f) {
        firstQuadrant.push_back(test::quadrantsOf(f.image).front());
        // The camera is recognised by its colours: a frame that matches the front palette in the
        // order 0 to 3 is Front, and any other result counts as Back.
        sources.push_back(test::quadrantsOf(f.image, SyntheticPalette::front()) ==
                                  std::vector<int>{0, 1, 2, 3}
                              ? CaptureDevicePosition::Front
                              : CaptureDevicePosition::Back);
      },
      nullptr);
  session.addOutput(video);
  session.startRunning();
  queue_.advance(500ms);
  const std::size_t beforeFlip = sources.size();
  ASSERT_EQ(beforeFlip, 15u);

  auto current = session.input(MediaType::Video);
  auto other = CaptureDeviceInput::make(CaptureDevice::device(
      MediaType::Video, current->device()->position() == CaptureDevicePosition::Back
                            ? CaptureDevicePosition::Front
                            : CaptureDevicePosition::Back));
  ASSERT_TRUE(other.ok());
  // Begin and commit join the removal and the addition into one change, so the session is not left
  // to run without a camera between them.
  session.beginConfiguration();
  session.removeInput(current);
  ASSERT_TRUE(session.canAddInput(*other));
  session.addInput(*other);
  session.commitConfiguration();
  queue_.advance(500ms);

  EXPECT_FALSE(back_->isStreaming());
  EXPECT_TRUE(front_->isStreaming());
  // Half a second at 30 frames per second gives 15 from each camera: the flip neither loses a
  // frame nor adds one.
  ASSERT_EQ(sources.size(), 30u);
  for (std::size_t i = 0; i < sources.size(); ++i) {
    EXPECT_EQ(sources[i],
              i < beforeFlip ? CaptureDevicePosition::Back : CaptureDevicePosition::Front)
        << "frame " << i;
  }
  EXPECT_TRUE(back_->hasTorch());
  EXPECT_FALSE(front_->hasTorch());
}

TEST_F(CaptureSessionTest, ZoomShowsTheCentreAndRampsOnTheClock) {
  CaptureSession session;
  configure(session);
  std::optional<VideoFrame> last;
  auto video = std::make_shared<CaptureVideoDataOutput>();
  video->setSampleBufferDelegate([&](const VideoFrame& f) { last = f; }, nullptr);
  session.addOutput(video);
  session.startRunning();
  // A point in the red quadrant near the frame number's white box.
  const QPoint probe(640 / 3, static_cast<int>(480 * 0.45));
  queue_.advance(100ms);
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(test::paletteIndexAt(last->image, probe, SyntheticPalette::back()), 0);

  EXPECT_EQ(back_->setVideoZoomFactor(2).error().kind, MediaErrorKind::Refused) << "needs the lock";
  ASSERT_TRUE(back_->lockForConfiguration());
  ASSERT_TRUE(back_->setVideoZoomFactor(2).ok());
  queue_.advance(100ms);
  EXPECT_EQ(last->image.pixelColor(probe), QColor(Qt::white)) << "the centre box grew";
  EXPECT_EQ(test::quadrantsOf(last->image), (std::vector<int>{0, 1, 2, 3}));

  ASSERT_TRUE(back_->rampToVideoZoomFactor(4, 10).ok());
  EXPECT_TRUE(back_->isRampingVideoZoom());
  queue_.advance(100ms);
  // A tenth of a second into the ramp the factor lies strictly between start and target. The ramp
  // follows the virtual clock, so a slow machine cannot miss this moment.
  EXPECT_GT(back_->videoZoomFactor(), 2);
  EXPECT_LT(back_->videoZoomFactor(), 4);
  queue_.advance(1s);
  EXPECT_DOUBLE_EQ(back_->videoZoomFactor(), 4);
  EXPECT_FALSE(back_->isRampingVideoZoom());
  // One above the maximum is refused, not clamped.
  EXPECT_FALSE(back_->setVideoZoomFactor(back_->videoMaxZoomFactor() + 1).ok());

  ASSERT_TRUE(back_->setTorchMode(TorchMode::On).ok());
  EXPECT_EQ(back_->torchMode(), TorchMode::On);
  ASSERT_TRUE(back_->setFocusPointOfInterest({0.25, 0.75}).ok());
  EXPECT_EQ(back_->focusPointOfInterest(), QPointF(0.25, 0.75));
  back_->unlockForConfiguration();
  EXPECT_FALSE(back_->setTorchMode(TorchMode::Off).ok());

  // A camera that cannot be configured now says why, and its settings stay refused.
  back_->setConfigurationLockRefusal(mediaError(MediaErrorKind::DeviceFailure, "in use"));
  const MediaStatus refused = back_->lockForConfiguration();
  EXPECT_EQ(refused.error().kind, MediaErrorKind::DeviceFailure);
  EXPECT_EQ(refused.error().message, "in use");
  EXPECT_FALSE(back_->isLockedForConfiguration());
  back_->setConfigurationLockRefusal(std::nullopt);
  EXPECT_TRUE(back_->lockForConfiguration().ok());
  back_->unlockForConfiguration();
}

TEST_F(CaptureSessionTest, DeniedDevicesGiveNoInput) {
  // Denied and Restricted are different states but give the same error kind.
  MediaAuthorization::shared().setStatus(MediaType::Video, AuthorizationStatus::Denied);
  MediaAuthorization::shared().setStatus(MediaType::Audio, AuthorizationStatus::Restricted);
  for (MediaType type : {MediaType::Video, MediaType::Audio}) {
    auto input = CaptureDeviceInput::make(CaptureDevice::defaultDevice(type));
    ASSERT_FALSE(input.ok());
    EXPECT_EQ(input.error().kind, MediaErrorKind::Denied);
  }
  // No device gives NotFound, so the Denied above shows that permission was what failed, not the
  // search for a device.
  EXPECT_EQ(CaptureDeviceInput::make(nullptr).error().kind, MediaErrorKind::NotFound);
}

TEST_F(CaptureSessionTest, ARealCameraStreamsWhenTheMachineHasOne) {
  auto cameras = V4l2CaptureDevice::discover();
  if (cameras.empty()) GTEST_SKIP() << "no V4L2 camera on this machine";
  EXPECT_EQ(cameras.front()->position(), CaptureDevicePosition::Back);
  std::optional<VideoFrame> frame;
  CaptureDevice::Sink sink;
  sink.video = [&](const VideoFrame& f) { frame = f; };
  ASSERT_TRUE(cameras.front()->startStreaming(CaptureFormat{QSize(320, 240)}, sink).ok());
  // A real camera runs on the machine's clock, so the condition does not advance virtual time; the
  // limit is ten seconds.
  EXPECT_TRUE(test::waitUntil(
      queue_, [&] { return frame.has_value(); }, 10s));
  // Stopped before the ASSERT below: the sink refers to the local frame, and an early return would
  // leave the camera streaming into it.
  cameras.front()->stopStreaming();
  ASSERT_TRUE(frame.has_value());
  EXPECT_EQ(frame->image.size(), QSize(320, 240));
}

}  // namespace
}  // namespace ovra::platform::media

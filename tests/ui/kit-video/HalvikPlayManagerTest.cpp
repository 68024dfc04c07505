// The in-row preview: frames of stored videos at their own pace on the main queue, one
// preview per path, cancels that silence frames already on their way, the waiting line.
#include <gtest/gtest.h>

#include <map>

#include "OvraClientKit/Chat/Tool/NoxMediaPaths.h"
#include "OvraClientKit/Chat/Tool/operationVideoPlay/HalvikPlayManager.h"
#include "tests/ui/kit-video/VideoKitFixture.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;
using platform::ImageOrientation;
using platform::media::AffineTransform;

// Plays short stored clips through the preview manager and counts the frames that reach each
// callback. Clips are written into the media store, started by path, and then moved along in
// virtual time by the fixture, so frame counts can be compared exactly at 24 frames a second. The
// counters are kept by key rather than by path, which lets a test tell two previews of the same
// file apart. Later tests cover the limit on running previews, the waiting line and the
// orientation handed over with the frames.
class HalvikPlayManagerTest : public test::VideoKitFixture {
 protected:
  // A clip in the media store's video folder, named by the row's media name.
  std::string stored(const std::string& name, double seconds = 1, test::ClipSpec spec = {}) {
    spec.audio = false;
    return clip(NoxMediaPaths::videoPathWithFileName(name), seconds, spec);
  }
  // The callback writes into the fixture's maps, so the fixture has to outlive the manager; the
  // managers here are locals of the test bodies. A key that never got a frame reads as 0.
  HalvikPlayManager::VideoBlock counter(const std::string& key) {
    return [this, key](const platform::Image& image, const std::string& path) {
      ++frames[key];
      lastPath[key] = path;
      lastOrientation = image.orientation();
    };
  }
  std::map<std::string, int> frames;
  std::map<std::string, std::string> lastPath;
  ImageOrientation lastOrientation = ImageOrientation::Up;
};

TEST_F(HalvikPlayManagerTest, PlaysAStoredVideoOnceAtItsPace) {
  const std::string path = stored("row1");
  HalvikPlayManager manager;
  manager.startWithLocalPath(path, counter("a"));
  EXPECT_TRUE(manager.isPlaying(path));
  play(500ms);
  EXPECT_GT(frames["a"], 0);
  // Half a second is due 12 frames; the bound of 18 leaves slack yet would catch all 24 arriving
  // at once.
  EXPECT_LT(frames["a"], 18) << "never faster than the video (24 frames a second)";
  // Two seconds in total for a one-second clip, so a loop would push the count past 24.
  play(1500ms);
  EXPECT_EQ(frames["a"], 24) << "every frame once, no loop";
  EXPECT_EQ(lastPath["a"], path);
  EXPECT_FALSE(manager.isPlaying(path)) << "a finished preview leaves the table";
}

TEST_F(HalvikPlayManagerTest, OnePreviewPerPathAndCancelSilencesQueuedFrames) {
  const std::string path = stored("row2", 2);
  HalvikPlayManager manager;
  manager.startWithLocalPath(path, counter("first"));
  play(200ms);
  const int firstSoFar = frames["first"];
  // Starting the same path again replaces the running preview, which is why the running count
  // stays at 1 below.
  manager.startWithLocalPath(path, counter("second"));
  play(300ms);
  EXPECT_EQ(frames["first"], firstSoFar) << "no frame of the first after the second start";
  EXPECT_GT(frames["second"], 0);
  EXPECT_EQ(manager.runningCount(), 1u);

  // Frames the decoder already posted fall silent too: step until a shown frame's decode of the
  // next one has posted its result, and cancel before that post runs.
  for (int i = 0; i < 200 && ui.queue().pendingPosts() == 0; ++i) {
    ui.advance(5ms);
    ASSERT_TRUE(platform::WorkerPool::shared().waitIdle(60s));
  }
  ASSERT_GT(ui.queue().pendingPosts(), 0u);
  manager.cancelVideo(path);
  const int secondSoFar = frames["second"];
  play(1000ms);
  EXPECT_EQ(frames["second"], secondSoFar);
  EXPECT_FALSE(manager.isPlaying(path));
  manager.cancelVideo(path);  // nothing left to cancel
}

TEST_F(HalvikPlayManagerTest, UnplayableFilesDeliverNothingAndUnregister) {
  HalvikPlayManager manager;
  // Nothing is stored under this name, and the start gives up before it returns, so no waiting is
  // needed. The junk file below does exist, so its removal from the table is awaited.
  const std::string missing = NoxMediaPaths::videoPathWithFileName("gone");
  manager.startWithLocalPath(missing, counter("missing"));
  EXPECT_FALSE(manager.isPlaying(missing));

  const std::string junk = NoxMediaPaths::videoPathWithFileName("junk");
  ASSERT_TRUE(test::writeFile(junk, std::string(2048, 'z')));
  manager.startWithLocalPath(junk, counter("junk"));
  ASSERT_TRUE(waitFor([&] { return !manager.isPlaying(junk); }));
  EXPECT_EQ(frames["missing"] + frames["junk"], 0);

  // The path only names the file: the same name elsewhere reads the store's copy.
  const std::string path = stored("named", 0.5);
  // The frames come from the store's file, but the callback gets the path exactly as the caller
  // gave it. Half a second makes 12 frames.
  manager.startWithLocalPath("/elsewhere/named.mp4", counter("named"));
  play(1000ms);
  EXPECT_EQ(frames["named"], 12);
  EXPECT_EQ(lastPath["named"], "/elsewhere/named.mp4");
  (void)path;
}

TEST_F(HalvikPlayManagerTest, CancelAllStopsEveryRowAndTheWaitingLine) {
  HalvikPlayManager manager(2);
  const std::string a = stored("a", 2), b = stored("b", 2), c = stored("c", 0.5);
  bool stopped = false;
  manager.startWithLocalPath(a, counter("a"));
  manager.startWithLocalPath(b, counter("b"));
  manager.startWithLocalPath(c, counter("c"));
  // Attaches a block to run when the preview of c ends; it is given the path, which the test
  // compares with c.
  manager.reloadVideo([&](const std::string& p) { stopped = p == c; }, c);
  EXPECT_EQ(manager.runningCount(), 2u) << "at most two decode at once";
  play(300ms);
  EXPECT_EQ(frames["c"], 0) << "the third waits its turn";
  manager.cancelVideo(a);
  play(1000ms);
  EXPECT_EQ(frames["c"], 12) << "a freed slot starts the waiting one";
  EXPECT_TRUE(stopped) << "its stop block ran once it finished";

  // A cancelled path can be started again; the new key keeps its frames apart from the first run.
  manager.startWithLocalPath(a, counter("a2"));
  play(100ms);
  // By now b has played 1.4 of its 2 seconds, so a count that stands still afterwards comes from
  // the cancel and not from the clip's end.
  manager.cancelAllVideo();
  const int bSoFar = frames["b"], aSoFar = frames["a2"];
  play(1000ms);
  EXPECT_EQ(frames["b"], bSoFar);
  EXPECT_EQ(frames["a2"], aSoFar);
  EXPECT_EQ(manager.runningCount(), 0u);
  EXPECT_EQ(HalvikPlayManager::sharedInstance().maxConcurrentOperationCount(), 10u);
}

TEST_F(HalvikPlayManagerTest, FramesCarryTheTrackOrientation) {
  // Quarter turns give Right or Left. The last row flips one axis only and still comes out as
  // Down, the same as the half turn above it.
  const struct {
    AffineTransform t;
    ImageOrientation expected;
  } table[] = {
      {{0, 1, -1, 0, 0, 0}, ImageOrientation::Right},
      {{0, -1, 1, 0, 0, 0}, ImageOrientation::Left},
      {{1, 0, 0, 1, 0, 0}, ImageOrientation::Up},
      {{-1, 0, 0, -1, 0, 0}, ImageOrientation::Down},
      {{-1, 0, 0, 1, 0, 0}, ImageOrientation::Down},
  };
  for (const auto& row : table) {
    EXPECT_EQ(VideoPlayOperation::orientationFromTransform(row.t), row.expected);
  }

  test::ClipSpec portrait;
  // A quarter turn sends y to x = 120 - y; the shift keeps x from going negative for y up to 120.
  // The orientation is still Right, as in the table without a shift.
  portrait.transform = AffineTransform{0, 1, -1, 0, 120, 0};
  const std::string path = stored("portrait", 0.5, portrait);
  HalvikPlayManager manager;
  manager.startWithLocalPath(path, counter("p"));
  play(300ms);
  ASSERT_GT(frames["p"], 0);
  EXPECT_EQ(lastOrientation, ImageOrientation::Right);
}

}  // namespace
}  // namespace ovra

// The short-video panel through real touches: a press on (or left of) the record area records,
// a release below the line hands the video up as a router event, a release above it cancels
// and leaves no file, the 20.5 s limit ends a long press and hands its video up once (a later
// release cancels nothing), a press while a video is converted starts nothing, a recorder
// that made no video brings the record area back with its reason, and cancel leaves the panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/Tool/NoxMediaPaths.h"
#include "OvraClientKit/Chat/Tool/NoxVideoManager.h"
#include "OvraClientKit/Chat/View/moreView/NoxVideoView.h"
#include "platform/media/capture/CapturePreviewView.h"
#include "platform/media/video/MediaAsset.h"
#include "platform/media/video/MediaSource.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "tests/ui/kit-camera/CameraTestFixture.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Catches what the panel sends up the chain.
class EventSink : public platform::View {
 public:
  using View::View;
  void routerEvent(const std::string& name, const platform::AnyMap& userInfo) override {
    names.push_back(name);
    auto it = userInfo.find(std::string(VideoPathKey));
    if (it != userInfo.end()) path = it->second.valueOr<std::string>("");
  }
  std::vector<std::string> names;
  std::string path;
};

class NoxVideoViewTest : public test::CameraFixture {
 protected:
  void SetUp() override {
    CameraFixture::SetUp();
    NoxVideoManager::shareManager().resetForTesting();
  }
  void TearDown() override {
    NoxVideoManager::shareManager().resetForTesting();
    CameraFixture::TearDown();
  }
  void make() {
    sink = ui.root().addSubview(std::make_unique<EventSink>(ui.root().bounds()));
    panel = sink->addSubview(std::make_unique<NoxVideoView>(QRectF(0, 0, 375, 812 * 0.64)));
    NoxVideoManager::shareManager().setVideoPreviewLayer(*panel->videoLayerView());
    ui.layout();
  }
  QPointF recordCentre() { return test::centreInWindow(panel->recordBtn()); }
  bool finished() {
    return std::find(sink->names.begin(), sink->names.end(),
                     std::string(HuvRouterEventVideoRecordFinish)) != sink->names.end();
  }

  // The names in the video folder.
  std::set<std::string> videoFiles() {
    const fs::path folder = fs::path(NoxMediaPaths::videoPathWithFileName("x")).parent_path();
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename());
    return names;
  }
  int finishCount() {
    return int(std::count(sink->names.begin(), sink->names.end(),
                          std::string(HuvRouterEventVideoRecordFinish)));
  }

  EventSink* sink = nullptr;
  NoxVideoView* panel = nullptr;
};

TEST_F(NoxVideoViewTest, LaysOutThePreviewTheRecordAreaAndCancel) {
  make();
  const double h = 812 * 0.64;
  EXPECT_EQ(panel->recordBtn()->frame(), QRectF((375 - 70) / 2.0, h - 20 - 70 - 64, 70, 70));
  EXPECT_EQ(panel->videoLayerView()->frame(),
            QRectF(0, 10, 375, panel->recordBtn()->frame().top() - 30));
  EXPECT_EQ(panel->videoLayerView()->tag(), NoxVideoView::kVideoLayerTag);
  EXPECT_EQ(panel->cancelButton()->frame(),
            QRectF(375 - 90, panel->recordBtn()->center().y() - 20, 40, 40));
  EXPECT_EQ(panel->cancelButton()->titleForState(platform::kControlStateNormal), "取消");
  auto* loading = dynamic_cast<platform::Label*>(
      panel->videoLayerView()->viewWithTag(NoxVideoView::kLoadingLabelTag));
  ASSERT_NE(loading, nullptr);
  EXPECT_EQ(loading->text(), "正在加载...");
}

TEST_F(NoxVideoViewTest, WhereAPressStartsARecording) {
  make();
  const QRectF r = panel->recordBtn()->frame();
  struct Case {
    QPointF point;
    bool hits;
  };
  const Case cases[] = {{r.center(), true},
                        {{r.left() - 80, r.center().y()}, true},
                        {{r.left() - 81, r.center().y()}, false},
                        {{r.right() + 50, r.center().y()}, true},
                        {{r.right() + 51, r.center().y()}, false},
                        {{r.center().x(), r.top() - 1}, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(panel->touchInButtonWithPoint(c.point), c.hits) << c.point.x() << "," << c.point.y();
  }
  EXPECT_TRUE(panel->isMoveToTop({0, r.top() - 10.5}));
  EXPECT_FALSE(panel->isMoveToTop({0, r.top() - 10}));

  // A press beside the area: no recording, and its release does nothing.
  ui.touchDown({r.right() + 60, r.center().y()});
  EXPECT_FALSE(panel->isRecording());
  ui.touchUp({r.right() + 60, r.center().y()});
  run(300ms);
  EXPECT_TRUE(sink->names.empty());
  EXPECT_FALSE(panel->recordBtn()->isHidden());
}

TEST_F(NoxVideoViewTest, AReleaseBelowTheLineHandsTheVideoUp) {
  make();
  ui.touchDown(recordCentre());
  EXPECT_TRUE(panel->isRecording());
  EXPECT_TRUE(panel->recordBtn()->isHidden());
  EXPECT_EQ(panel->promptLabel()->text(), NoxVideoView::kPromptUp);
  run(1500ms);
  ASSERT_TRUE(ui.saveScreenshot("input", "short-video"));
  EXPECT_LT(panel->timeLine()->presentationFrame().width(), 375);
  ui.touchUp(recordCentre());
  ASSERT_TRUE(runUntil([&] { return finished(); }));
  EXPECT_EQ(sink->names, std::vector<std::string>{std::string(HuvRouterEventVideoRecordFinish)});
  EXPECT_TRUE(fs::exists(sink->path));
  EXPECT_FALSE(fs::exists(NoxMediaPaths::videoPathWithFileName(panel->videoName())));
}

TEST_F(NoxVideoViewTest, SlidingUpTurnsThePromptRedAndReleasingThereCancels) {
  make();
  const std::set<std::string> before = videoFiles();
  const QPointF start = recordCentre();
  ui.touchDown(start);
  run(1200ms);
  const double line = panel->recordBtn()->frame().top() - 10;
  ui.touchMove({start.x(), line - 20});
  EXPECT_EQ(panel->promptLabel()->text(), NoxVideoView::kPromptRelease);
  EXPECT_EQ(panel->promptLabel()->textColor(), QColor(255, 0, 0));
  ui.touchMove({start.x(), line + 5});
  EXPECT_EQ(panel->promptLabel()->text(), NoxVideoView::kPromptUp);
  ui.touchMove({start.x(), line - 20});
  ui.touchUp({start.x(), line - 20});
  ASSERT_TRUE(runUntil([&] { return !panel->recordBtn()->isHidden(); }));
  run(500ms);
  EXPECT_TRUE(sink->names.empty());
  // The recording is gone and no converted copy stays: the folder is as before the press.
  EXPECT_EQ(videoFiles(), before);
}

TEST_F(NoxVideoViewTest, TheLimitEndsALongPressOnceAndCancelLeaves) {
  make();
  ui.touchDown(recordCentre());
  run(20400ms);
  EXPECT_FALSE(panel->promptLabel()->isHidden());
  EXPECT_TRUE(sink->names.empty());
  run(200ms);
  // At 20.5 s the limit stops the recording and its video is handed up.
  EXPECT_TRUE(panel->promptLabel()->isHidden());
  ASSERT_TRUE(runUntil([&] { return finished(); }));
  EXPECT_TRUE(fs::exists(sink->path));
  ui.touchUp(recordCentre());  // after the limit the release stops nothing
  run(1500ms);
  EXPECT_EQ(sink->names, std::vector<std::string>{std::string(HuvRouterEventVideoRecordFinish)});

  ui.tap(test::centreInWindow(panel->cancelButton()));
  EXPECT_EQ(sink->names, (std::vector<std::string>{std::string(HuvRouterEventVideoRecordFinish),
                                                   std::string(HuvRouterEventVideoRecordExit)}));
}

// Past the limit the recording is already stopping: sliding up and letting go there cancels
// nothing, and the video the limit ended is handed up and kept.
TEST_F(NoxVideoViewTest, AReleaseAboveTheLineAfterTheLimitKeepsTheVideo) {
  make();
  const QPointF start = recordCentre();
  ui.touchDown(start);
  run(20400ms);
  ui.advance(200ms);  // the limit stops the recording
  const double line = panel->recordBtn()->frame().top() - 10;
  ui.touchMove({start.x(), line - 20});
  ui.touchUp({start.x(), line - 20});
  ASSERT_TRUE(runUntil([&] { return finished(); }));
  run(1s);
  EXPECT_EQ(finishCount(), 1);
  EXPECT_TRUE(fs::exists(sink->path)) << "the handed-up video is not deleted";
}

// A press while the last video is still being converted starts nothing: the first video is
// handed up once, and no second recording takes its place.
TEST_F(NoxVideoViewTest, APressWhileTheVideoIsConvertedIsIgnored) {
  make();
  ui.touchDown(recordCentre());
  run(1500ms);
  ui.touchUp(recordCentre());
  ui.touchDown(recordCentre());
  EXPECT_FALSE(panel->isRecording());
  run(1500ms);
  ui.touchUp(recordCentre());
  ASSERT_TRUE(runUntil([&] { return finished(); }));
  run(2s);
  EXPECT_EQ(finishCount(), 1);
  EXPECT_TRUE(fs::exists(sink->path));
  auto asset = platform::media::MediaAsset::probe(platform::media::MediaSource::file(sink->path));
  ASSERT_TRUE(asset.ok());
  EXPECT_NEAR(asset->duration(), 1.5, 0.4) << "the first press's video";
  // Once it is handed up the panel takes a press again.
  ui.touchDown(recordCentre());
  EXPECT_TRUE(panel->isRecording());
  run(1200ms);
  ui.touchUp(recordCentre());
  ASSERT_TRUE(runUntil([&] { return finishCount() == 2; }));
}

TEST_F(NoxVideoViewTest, WithoutAVideoTheRecordAreaComesBackAndSaysWhy) {
  withCameras = false;
  make();
  ui.touchDown(recordCentre());
  run(1200ms);
  EXPECT_TRUE(panel->recordBtn()->isHidden());
  ui.touchUp(recordCentre());
  ASSERT_TRUE(runUntil([&] { return !panel->recordBtn()->isHidden(); }));
  EXPECT_TRUE(panel->timeLine()->isHidden());
  EXPECT_TRUE(panel->promptLabel()->isHidden());
  EXPECT_TRUE(sink->names.empty()) << "nothing to send";
  EXPECT_NE(ui.dump().find(NoxVideoManager::kNoCameraText), std::string::npos);
  ui.advance(300ms);  // the HUD has faded in
  ASSERT_TRUE(ui.saveScreenshot("input", "short-video-no-camera"));
  // The panel takes the next press as before.
  ui.touchDown(recordCentre());
  EXPECT_TRUE(panel->isRecording());
  ui.touchUp(recordCentre());
}

}  // namespace
}  // namespace ovra

// The camera preview in a phone-sized window: the live synthetic picture under aspect fill,
// tap points mapped to the camera's points of interest and back, mirroring for the front
// camera, and its look saved for people to check.
#include <gtest/gtest.h>

#include <QDir>

#include "platform/media/capture/CapturePreviewView.h"
#include "platform/media/capture/CaptureSession.h"
#include "platform/media/capture/SyntheticCaptureDevice.h"
#include "tests/support/media-video/MediaTestSupport.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform::media {
namespace {

using namespace std::chrono_literals;

TEST(CapturePreviewTest, ShowsTheLivePictureAndMapsPointsUnderAspectFill) {
  test::UiTestDriver ui;
  auto camera = std::make_shared<SyntheticCaptureDevice>(CaptureDevicePosition::Back);
  CaptureSession session;
  session.setSessionPreset(CaptureSessionPreset::Preset640x480);
  session.addInput(*CaptureDeviceInput::make(camera));
  auto* preview = ui.root().addSubview(std::make_unique<CapturePreviewView>(ui.root().bounds()));
  preview->setVideoGravity(VideoGravity::ResizeAspectFill);
  preview->setSession(&session);
  session.startRunning();
  ui.advance(1s);

  ASSERT_FALSE(preview->displayedImage().isNull());
  EXPECT_EQ(preview->connection().videoOrientation(), CaptureVideoOrientation::Portrait);
  EXPECT_EQ(preview->displayedImage().size(), QSize(640, 480));
  // 640 × 480 filling 375 × 812: 812 high, 1082.7 wide, centred.
  const QRectF r = preview->videoRect();
  EXPECT_NEAR(r.height(), 812, 1e-9);
  EXPECT_NEAR(r.width(), 640 * 812 / 480.0, 1e-9);
  EXPECT_NEAR(r.center().x(), 187.5, 1e-9);

  struct Case {
    QPointF point;
    QPointF interest;
  };
  const double w = 640 * 812 / 480.0;
  const Case cases[] = {
      {{187.5, 406}, {0.5, 0.5}},
      {{0, 0}, {(w - 375) / 2 / w, 0}},
      {{375, 812}, {1 - (w - 375) / 2 / w, 1}},
  };
  for (const Case& c : cases) {
    const QPointF poi = preview->captureDevicePointOfInterestForPoint(c.point);
    EXPECT_NEAR(poi.x(), c.interest.x(), 1e-9);
    EXPECT_NEAR(poi.y(), c.interest.y(), 1e-9);
    const QPointF back = preview->pointForCaptureDevicePointOfInterest(poi);
    EXPECT_NEAR(back.x(), c.point.x(), 1e-9);
    EXPECT_NEAR(back.y(), c.point.y(), 1e-9);
  }
  // The window shows the top left (red) quadrant at the top left of the screen.
  const QImage shot = ui.render(nullptr, 1);
  EXPECT_EQ(test::paletteIndexAt(shot, QPoint(40, 200), SyntheticPalette::back()), 0);
  EXPECT_EQ(test::paletteIndexAt(shot, QPoint(335, 600), SyntheticPalette::back()), 3);
  QDir().mkpath(OVRA_SCREENS_DIR "/media");
  EXPECT_TRUE(ui.savePng(OVRA_SCREENS_DIR "/media/capture-preview.png"));

  preview->setMirrored(true);
  EXPECT_NEAR(preview->captureDevicePointOfInterestForPoint({0, 0}).x(), 1 - (w - 375) / 2 / w,
              1e-9);
  ui.advance(100ms);
  const QImage mirrored = ui.render(nullptr, 1);
  EXPECT_EQ(test::paletteIndexAt(mirrored, QPoint(40, 200), SyntheticPalette::back()), 1);

  session.stopRunning();
  preview->setSession(nullptr);
  EXPECT_TRUE(preview->displayedImage().isNull());
}

}  // namespace
}  // namespace ovra::platform::media

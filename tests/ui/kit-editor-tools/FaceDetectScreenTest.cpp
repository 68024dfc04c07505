// The face screen on the sample portrait through the synthetic cameras: a mark where the face
// is, marks following the report (a lost face's mark goes, a returning one is new), the flip
// between cameras clearing the marks, the roll and yaw transforms, and the focus square.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <chrono>
#include <memory>
#include <vector>

#include "OvraClientKit/Chat/Tool/QivEditImage/AVFoundation/FaceDetect/QivFaceDetectController.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/AVFoundation/FaceDetect/QivShotFocusView.h"
#include "platform/foundation/WorkerPool.h"
#include "platform/media/capture/CaptureDevice.h"
#include "platform/media/capture/CaptureDeviceInput.h"
#include "platform/media/capture/CaptureMetadataOutput.h"
#include "platform/media/capture/CapturePreviewView.h"
#include "platform/media/capture/CaptureSession.h"
#include "platform/media/capture/SyntheticCaptureDevice.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra {
namespace {

namespace media = platform::media;
using media::MetadataFaceObject;
using std::chrono::milliseconds;

// The portrait whole in a 16:9 camera picture: 720 high in the middle of 1280, grey sides.
QImage wide(const QImage& portrait) {
  // The portrait is scaled to a 720 square and starts at 280, half of the 1280 - 720 = 560 left
  // over, so both grey sides are equally wide. The face test works out its expected position from
  // these numbers.
  QImage out(1280, 720, QImage::Format_ARGB32_Premultiplied);
  out.fill(QColor(120, 120, 120));
  QPainter p(&out);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(QRectF(280, 0, 720, 720), portrait);
  return out;
}

class FaceDetectScreenTest : public ::testing::Test {
 protected:
  // Replaces the cameras with a back and a front one that show the portrait. The screen is not
  // created here, so a test can still change which cameras exist before it calls show().
  void SetUp() override {
    const QString file = QStringLiteral(OVRA_TEST_PHOTOS "/astronaut.png");
    portrait = QImage(file);
    // A missing picture ends the set-up before the cameras exist. The tear-down still runs then,
    // which is why it checks for a screen first.
    ASSERT_FALSE(portrait.isNull())
        << "no portrait at " << file.toStdString() << ": run scripts/install-deps";
    back = std::make_shared<media::SyntheticCaptureDevice>(media::CaptureDevicePosition::Back);
    front = std::make_shared<media::SyntheticCaptureDevice>(media::CaptureDevicePosition::Front);
    back->setPicture(wide(portrait));
    front->setPicture(wide(portrait.mirrored(true, false)));
    // The provider reads withCameras each time it is asked, so a change made before show() takes
    // effect. It holds a pointer to the fixture and must be removed in the tear-down.
    media::CaptureDevice::setDeviceProvider([this] {
      std::vector<std::shared_ptr<media::CaptureDevice>> all;
      if (withCameras) all = {back, front};
      return all;
    });
  }
  // The order matters: the session stops so that no new frames arrive, the workers finish, the
  // drain delivers what they posted, and only then is the screen released.
  void TearDown() override {
    if (screen) screen->session().stopRunning();
    EXPECT_TRUE(platform::WorkerPool::shared().waitIdle(std::chrono::seconds(60)));
    ui.drain();
    screen.reset();
    media::CaptureDevice::setDeviceProvider({});
  }
  void show() {
    screen = std::make_shared<QivFaceDetectController>();
    ui.setRootViewController(screen);
    ui.layout();
  }
  // Frames until the metadata output has reported again.
  void nextReport() {
    // Steps in camera frames of about 34 ms until the count of detected frames moves, and waits
    // for the workers after each one because detection is not done on this thread. After ten steps
    // it gives up without a failure, which the test without a camera depends on.
    const auto before = screen->metadataOutput()->detectedFrames();
    for (int i = 0; i < 10 && screen->metadataOutput()->detectedFrames() == before; ++i) {
      ui.advance(milliseconds(34));
      ASSERT_TRUE(platform::WorkerPool::shared().waitIdle(std::chrono::seconds(60)));
      ui.drain();
    }
    ui.layout();
  }
  // Counts the image views that are really in the overlay. The screen's own map of faces is
  // checked separately, because the two differ for a while after a camera flip.
  std::vector<platform::ImageView*> marks() const {
    std::vector<platform::ImageView*> out;
    for (auto* v : screen->overlayLayer()->subviews()) {
      if (auto* m = dynamic_cast<platform::ImageView*>(v)) out.push_back(m);
    }
    return out;
  }

  test::UiTestDriver ui;
  QImage portrait;
  bool withCameras = true;
  std::shared_ptr<media::SyntheticCaptureDevice> back, front;
  std::shared_ptr<QivFaceDetectController> screen;
};

TEST_F(FaceDetectScreenTest, MarksThePortraitsFaceInThePreview) {
  show();
  EXPECT_TRUE(screen->session().isRunning());
  // Both buttons are 30 from their edge on the 375 wide screen: 375 - 315 - 30 = 30.
  EXPECT_EQ(screen->switchCameraBtn()->frame(), QRectF(315, 44, 30, 30));
  EXPECT_EQ(screen->backBtn()->frame(), QRectF(30, 44, 30, 30));
  nextReport();
  ASSERT_EQ(marks().size(), 1u);
  ASSERT_EQ(screen->faceLayers().size(), 1u);
  // 1280 x 720 shown aspect-fit on 375 x 812: 375 x 211 from y 300.5. The portrait's face
  // (x 170-280, y 70-195 of 512) is x 519-674, y 98-274 of the picture: in the preview about
  // x 152-197, y 329-381.
  const QRectF box = marks()[0]->frame();
  // The allowed area spans x 135-215 and y 310-395, which is 14 to 19 points more than the
  // expected face on each side, so the detector need not hit an exact box.
  EXPECT_TRUE(QRectF(135, 310, 80, 85).contains(box))
      << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
  EXPECT_FALSE(marks()[0]->image().isNull());
  EXPECT_TRUE(ui.saveScreenshot("editor", "face-detect"));
  // The mark sits over the face: its green brackets are in the render there.
  const QImage shot = ui.render();
  int green = 0;
  // The render has two pixels for each point, so the box is doubled to find the mark in it.
  for (int y = int(box.top() * 2); y < int(box.bottom() * 2); ++y) {
    for (int x = int(box.left() * 2); x < int(box.right() * 2); ++x) {
      const QColor c = shot.pixelColor(x, y);
      // Strong green with little red and blue tells the brackets apart from the portrait under
      // them.
      if (c.green() > 150 && c.red() < 90 && c.blue() < 90) ++green;
    }
  }
  EXPECT_GT(green, 20);
}

TEST_F(FaceDetectScreenTest, MarksFollowTheReportsAndTheFlipClearsThem) {
  show();
  // The reports are handed to the screen directly, without a camera frame, so ids and positions
  // are known exactly. Bounds are fractions of the picture, not points.
  MetadataFaceObject a, b;
  a.faceID = 7;
  a.bounds = QRectF(0.1, 0.1, 0.2, 0.2);
  b.faceID = 8;
  b.bounds = QRectF(0.6, 0.1, 0.2, 0.2);
  screen->didDetectFaces({a, b});
  ASSERT_EQ(marks().size(), 2u);
  // Kept to show that face 7 holds on to the same view when a later report still contains it,
  // while the mark of face 8 goes.
  platform::ImageView* first = screen->faceLayers().at(7);
  screen->didDetectFaces({a});
  EXPECT_EQ(marks().size(), 1u);
  EXPECT_EQ(screen->faceLayers().count(8), 0u);
  EXPECT_EQ(screen->faceLayers().at(7), first);
  // Unrotated without angles, at its bounds in the preview.
  EXPECT_TRUE(first->transform().isIdentity());
  EXPECT_EQ(first->frame(), screen->previewLayer()->transformedMetadataObject(a).bounds);
  // Face 8 is back, so it needs a new mark next to the one that face 7 kept.
  screen->didDetectFaces({a, b});
  EXPECT_EQ(marks().size(), 2u);

  screen->switchCameraClicked(*screen->switchCameraBtn());
  EXPECT_EQ(screen->videoInput()->device(), front);
  EXPECT_TRUE(screen->previewLayer()->isMirrored());
  // The flip takes the marks off the overlay at once, but the map keeps both entries. Only their
  // number is read here, since their marks are no longer shown.
  EXPECT_TRUE(marks().empty());
  EXPECT_EQ(screen->faceLayers().size(), 2u) << "entries stay until the next report";
  // The next report brings both in step again: face 7 gets a visible mark and the entry of face 8,
  // which is not reported, goes.
  screen->didDetectFaces({a});
  EXPECT_EQ(marks().size(), 1u);
  EXPECT_EQ(screen->faceLayers().size(), 1u);
  screen->switchCameraClicked(*screen->switchCameraBtn());
  EXPECT_EQ(screen->videoInput()->device(), back);
}

TEST_F(FaceDetectScreenTest, RollAndYawTurnTheMark) {
  show();
  struct Case {
    media::CaptureVideoOrientation held;
    double roll, yaw;
    QTransform expected;
  };
  // A positive yaw turns the mark the negative way round the vertical axis.
  const QTransform yaw30 = QTransform().rotate(-30, Qt::YAxis);
  // In a product of Qt transforms the left one is applied first, so on a device held upside down
  // the yaw comes first and the half turn in the plane after it.
  const Case cases[] = {
      {media::CaptureVideoOrientation::Portrait, 15, 0, QTransform().rotate(15)},
      {media::CaptureVideoOrientation::Portrait, 0, 30, yaw30},
      {media::CaptureVideoOrientation::PortraitUpsideDown, 0, 30, yaw30 * QTransform().rotate(180)},
  };
  // Qt's own y turn sees from 1024 points, the mark's perspective from 1000: near enough for
  // points close to the middle.
  for (const auto& c : cases) {
    // The orientation has to be set before the report, because the transform is worked out while
    // the report is handled.
    screen->setDeviceOrientation(c.held);
    MetadataFaceObject f;
    // All cases use the same face id and so the same entry. The second case has no roll, so it
    // also shows that the 15 degrees of the first are replaced and not added to.
    f.faceID = 1;
    f.bounds = QRectF(0.4, 0.4, 0.2, 0.2);
    f.rollAngle = c.roll;
    f.yawAngle = c.yaw;
    screen->didDetectFaces({f});
    const QTransform t = screen->faceLayers().at(1)->transform();
    // For the point at -20, a turn of 30 degrees gives a depth of 10 and a width of about 17.3.
    // The two viewing distances then differ by about 0.004 points, within the limit of 0.01;
    // points further out would exceed it.
    for (const QPointF p : {QPointF(10, 10), QPointF(-20, 5)}) {
      EXPECT_NEAR(t.map(p).x(), c.expected.map(p).x(), 0.01);
      EXPECT_NEAR(t.map(p).y(), c.expected.map(p).y(), 0.01);
    }
  }
}

TEST_F(FaceDetectScreenTest, NoCameraLeavesTheSessionWithoutInput) {
  // This has to come before show(), since the screen picks its camera while it is being set up.
  withCameras = false;
  show();
  EXPECT_FALSE(screen->videoInput());
  EXPECT_TRUE(screen->session().inputs().empty());
  // Without an input no frame is reported, so this goes through all its steps and returns, and the
  // overlay has to be empty still.
  nextReport();
  EXPECT_TRUE(marks().empty());
}

TEST(QivShotFocusViewTest, TicksSitAtTheMiddleOfEachSide) {
  test::UiTestDriver ui;
  ui.root().setBackgroundColor(QColor(40, 40, 40));
  struct Case {
    QRectF frame;
  };
  std::vector<QivShotFocusView*> views;
  // One square and one wide view, side by side without overlap. The unequal sides show that the
  // ticks follow width and height separately: for 140 x 60 they are looked for at (70, 4), (4,
  // 30), (70, 56) and (136, 30).
  for (const Case& c : {Case{{60, 200, 80, 80}}, Case{{180, 200, 140, 60}}}) {
    views.push_back(ui.root().addSubview(std::make_unique<QivShotFocusView>(c.frame)));
  }
  ui.layout();
  EXPECT_TRUE(ui.saveScreenshot("editor", "focus-view"));
  // Rendered at one pixel for each point, so view coordinates can be used as pixel positions
  // without doubling.
  const QImage shot = ui.render(nullptr, 1);
  for (auto* v : views) {
    const QRectF f = v->frame();
    const double w = f.width(), h = f.height();
    // A point may lie on a line of the path without being inside it, so a narrow strip across the
    // top tick is accepted as well.
    EXPECT_TRUE(v->borderPath().contains(QPointF(w / 2, 4)) ||
                v->borderPath().intersects(QRectF(w / 2 - 0.5, 2, 1, 4)));
    // Each tick's middle is green in the render, the square's middle is not.
    for (const QPointF tick :
         {QPointF(w / 2, 4), QPointF(4, h / 2), QPointF(w / 2, h - 4), QPointF(w - 4, h / 2)}) {
      const QColor c = shot.pixelColor((f.topLeft() + tick).toPoint());
      // The background has a green value of 40, so more than 120 must come from a drawn tick, and
      // less than 80 in the centre shows that the view is not filled.
      EXPECT_GT(c.green(), 120) << f.width() << " tick " << tick.x() << "," << tick.y();
    }
    EXPECT_LT(shot.pixelColor(f.center().toPoint()).green(), 80);
  }
}

}  // namespace
}  // namespace ovra

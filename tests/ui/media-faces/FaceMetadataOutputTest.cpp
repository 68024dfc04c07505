// Faces found in a session's camera pictures: a real portrait through the synthetic camera
// is found where the face is, a tilted and a turned copy give the sign of roll and yaw, ids
// stay while a face stays, pictures coming during a detection are dropped, and the preview
// maps faces under aspect fill and mirroring.
#include "platform/media/capture/CaptureMetadataOutput.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/foundation/WorkerPool.h"
#include "platform/media/capture/CaptureDeviceInput.h"
#include "platform/media/capture/CapturePreviewView.h"
#include "platform/media/capture/CaptureSession.h"
#include "platform/media/capture/FaceDetector.h"
#include "platform/media/capture/SyntheticCaptureDevice.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform::media {
namespace {

using std::chrono::milliseconds;

QImage portrait() { return QImage(QStringLiteral(OVRA_TEST_PHOTOS "/astronaut.png")); }

// The portrait turned by degrees clockwise about its middle, on its own background size.
QImage tilted(const QImage& picture, double degrees) {
  QImage out(picture.size(), QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::gray);
  QPainter p(&out);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.translate(picture.width() / 2.0, picture.height() / 2.0);
  p.rotate(degrees);
  p.drawImage(QPointF(-picture.width() / 2.0, -picture.height() / 2.0), picture);
  return out;
}

// The portrait's head turned by degrees about the vertical axis, towards the picture's right
// for positive degrees: the head (centre x 226, half width 90 in the portrait) taken as a
// cylinder, each column moved to where the turned cylinder shows it.
QImage turned(const QImage& picture, double degrees) {
  const double cx = 226, r = 90, theta = degrees * 3.14159265358979323846 / 180;
  QImage source = picture.convertToFormat(QImage::Format_ARGB32);
  QImage out = source.copy();
  for (int x = int(cx - r); x < int(cx + r); ++x) {
    const double phi = std::asin(std::clamp((x + 0.5 - cx) / r, -1.0, 1.0)) - theta;
    if (phi < -1.5707963 || phi > 1.5707963) continue;  // the far side: keep the background
    const int from = std::clamp(int(cx + r * std::sin(phi)), 0, source.width() - 1);
    for (int y = 0; y < source.height(); ++y) out.setPixel(x, y, source.pixel(from, y));
  }
  return out;
}

// Two copies of the portrait's upper middle (the head) side by side on a 4:3 picture.
QImage twoFaces(const QImage& picture) {
  const QImage head = picture.copy(QRect(96, 0, 320, 480));
  QImage out(640, 480, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::gray);
  QPainter p(&out);
  p.drawImage(QPoint(0, 0), head);
  p.drawImage(QPoint(320, 0), head);
  return out;
}

class FaceMetadataOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    picture = portrait();
    ASSERT_FALSE(picture.isNull()) << "run scripts/install-deps for " OVRA_TEST_PHOTOS;
    camera = std::make_shared<SyntheticCaptureDevice>(CaptureDevicePosition::Front);
    camera->setPicture(picture);
    session.setSessionPreset(CaptureSessionPreset::Preset640x480);
    session.addInput(*CaptureDeviceInput::make(camera));
    faces->setMetadataObjectTypes({MetadataObjectType::Face});
    faces->setMetadataObjectsDelegate(
        [this](const std::vector<MetadataFaceObject>& f) { reports.push_back(f); });
    session.addOutput(faces);
    session.startRunning();
  }
  void TearDown() override {
    session.stopRunning();
    ASSERT_TRUE(WorkerPool::shared().waitIdle(std::chrono::seconds(60)));
    ui.drain();
  }
  // One camera frame, then the detection it started (the first one also reads the model).
  const std::vector<MetadataFaceObject>& nextReport() {
    const size_t before = reports.size();
    for (int i = 0; i < 10 && reports.size() == before; ++i) {
      ui.advance(milliseconds(34));
      EXPECT_TRUE(WorkerPool::shared().waitIdle(std::chrono::seconds(60)));
      ui.drain();
    }
    static const std::vector<MetadataFaceObject> none;
    return reports.size() > before ? reports.back() : none;
  }

  test::UiTestDriver ui;
  QImage picture;
  std::shared_ptr<SyntheticCaptureDevice> camera;
  CaptureSession session;
  std::shared_ptr<CaptureMetadataOutput> faces = std::make_shared<CaptureMetadataOutput>();
  std::vector<std::vector<MetadataFaceObject>> reports;
};

TEST_F(FaceMetadataOutputTest, FindsThePortraitsFaceWhereItIs) {
  const auto& found = nextReport();
  ASSERT_EQ(found.size(), 1u);
  // The 512 x 512 portrait fills the 640 x 480 picture: scaled to 640, 80 cut at the top.
  // Its face (eyes to chin) lies around x 180-270, y 75-185 of the portrait.
  const QRectF box = found[0].bounds;
  const double s = 640.0 / 512;
  const QRectF face((170 * s) / 640, (70 * s - 80) / 480, (110 * s) / 640, (125 * s) / 480);
  EXPECT_TRUE(face.adjusted(-0.05, -0.05, 0.05, 0.05).contains(box))
      << "box " << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
  EXPECT_GT(box.width(), 0.1);
  ASSERT_TRUE(found[0].rollAngle && found[0].yawAngle);
  EXPECT_LT(std::abs(*found[0].rollAngle), 12);
  EXPECT_GT(found[0].faceID, 0);
}

TEST_F(FaceMetadataOutputTest, TiltAndTurnGiveTheSignsOfRollAndYaw) {
  const double upright = *nextReport().at(0).rollAngle;
  struct Case {
    const char* what;
    QImage picture;
    double minRollChange;  // signed: the roll must move at least this far this way
  };
  const Case cases[] = {
      {"tilted clockwise", tilted(picture, 20), 12},
      {"tilted anticlockwise", tilted(picture, -20), -12},
  };
  for (const auto& c : cases) {
    camera->setPicture(c.picture);
    const auto& found = nextReport();
    // The grey corners of a turned picture may raise a weak second find; faces come
    // largest first.
    ASSERT_GE(found.size(), 1u) << c.what;
    const double change = *found[0].rollAngle - upright;
    if (c.minRollChange > 0) {
      EXPECT_GT(change, c.minRollChange) << c.what;
    } else {
      EXPECT_LT(change, c.minRollChange) << c.what;
    }
  }
  // The portrait looks straight on; its head turned either way gives the yaw's sign.
  camera->setPicture(picture);
  const double straight = *nextReport().at(0).yawAngle;
  EXPECT_LT(std::abs(straight), 8);
  camera->setPicture(turned(picture, 30));
  const double right = *nextReport().at(0).yawAngle;
  camera->setPicture(turned(picture, -30));
  const double left = *nextReport().at(0).yawAngle;
  std::printf("yaw straight %.1f, turned right %.1f, left %.1f\n", straight, right, left);
  EXPECT_GT(right, straight + 5);
  EXPECT_LT(left, straight - 5);
}

TEST_F(FaceMetadataOutputTest, IdsStayWhileAFaceStaysAndALostFaceReportsOnce) {
  camera->setPicture(twoFaces(picture));
  const auto two = nextReport();
  ASSERT_EQ(two.size(), 2u);
  EXPECT_NE(two[0].faceID, two[1].faceID);
  const auto again = nextReport();
  ASSERT_EQ(again.size(), 2u);
  // The left face keeps its id when the right one goes.
  const auto leftOf = [](const std::vector<MetadataFaceObject>& f) {
    return f[0].bounds.x() < f[1].bounds.x() ? f[0] : f[1];
  };
  const auto left = leftOf(again);
  QImage one = twoFaces(picture);
  QPainter(&one).fillRect(QRect(320, 0, 320, 480), Qt::gray);
  camera->setPicture(one);
  const auto single = nextReport();
  ASSERT_EQ(single.size(), 1u);
  EXPECT_EQ(single[0].faceID, left.faceID);
  EXPECT_EQ(leftOf(two).faceID, left.faceID);

  QImage empty(640, 480, QImage::Format_ARGB32_Premultiplied);
  empty.fill(Qt::gray);
  camera->setPicture(empty);
  EXPECT_TRUE(nextReport().empty());
  const size_t count = reports.size();
  for (int i = 0; i < 3; ++i) {
    ui.advance(milliseconds(34));
    ASSERT_TRUE(WorkerPool::shared().waitIdle(std::chrono::seconds(60)));
    ui.drain();
  }
  EXPECT_EQ(reports.size(), count) << "no face: one empty report, then silence";
  camera->setPicture(picture);
  const auto back = nextReport();
  ASSERT_EQ(back.size(), 1u);
  EXPECT_NE(back[0].faceID, left.faceID) << "a face that comes back is a new face";
}

TEST_F(FaceMetadataOutputTest, PicturesDuringADetectionAreDropped) {
  // Several frames before the worker may finish: only one detection can be in work.
  (void)nextReport();
  const auto detected = faces->detectedFrames();
  ui.advance(milliseconds(34 * 5));
  ASSERT_TRUE(WorkerPool::shared().waitIdle(std::chrono::seconds(60)));
  ui.drain();
  EXPECT_EQ(faces->detectedFrames() - detected, 1);
  EXPECT_GE(faces->droppedFrames(), 4);
}

TEST(FacePreviewMapping, AspectFillAndMirroringPlaceTheFaceInThePreview) {
  test::UiTestDriver ui;
  CaptureSession session;
  auto camera = std::make_shared<SyntheticCaptureDevice>(CaptureDevicePosition::Back);
  session.setSessionPreset(CaptureSessionPreset::Preset640x480);
  session.addInput(*CaptureDeviceInput::make(camera));
  auto* preview =
      ui.root().addSubview(std::make_unique<CapturePreviewView>(QRectF(0, 0, 300, 300)));
  preview->setVideoGravity(VideoGravity::ResizeAspectFill);
  preview->setSession(&session);
  session.startRunning();
  ui.advance(milliseconds(100));
  ui.layout();
  MetadataFaceObject face;
  face.bounds = QRectF(0.25, 0.5, 0.25, 0.25);
  face.rollAngle = 10;
  face.yawAngle = -20;
  // 640 x 480 filling 300 x 300: 400 x 300 shown, 50 cut on each side.
  auto mapped = preview->transformedMetadataObject(face);
  EXPECT_EQ(mapped.bounds, QRectF(50, 150, 100, 75));
  EXPECT_EQ(*mapped.rollAngle, 10);
  preview->setMirrored(true);
  mapped = preview->transformedMetadataObject(face);
  EXPECT_EQ(mapped.bounds, QRectF(150, 150, 100, 75));
  EXPECT_EQ(*mapped.rollAngle, -10);
  EXPECT_EQ(*mapped.yawAngle, 20);
  session.stopRunning();
}

TEST(FaceDetectorModel, AMissingModelIsAClearError) {
  FaceDetector detector("/nonexistent/landmarks.dat");
  auto r = detector.detect(QImage(64, 64, QImage::Format_RGB32));
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().message.find("/nonexistent/landmarks.dat"), std::string::npos);
}

}  // namespace
}  // namespace ovra::platform::media

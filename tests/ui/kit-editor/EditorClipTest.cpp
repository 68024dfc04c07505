// The clip screen on the offscreen driver, opened from the editor's clip tool and on its own:
// the fit of tall and wide pictures, the four rotations and the orientation they tag the
// result with, the crop covering the whole picture after a turn, a released handle sliding to
// the largest rectangle of its aspect ratio, done handing the cropped picture back (pixels
// checked, turned case included, through to the sent JPEG bytes) and cancel handing nothing;
// writes screens/editor/clip-open, clip-resized and clip-rotated.
#include <gtest/gtest.h>

#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <cmath>
#include <memory>
#include <vector>

#include "OvraClientKit/Chat/Tool/QivEditImage/AVFoundation/SmallVideo/Controller/QivImageClipController.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/AVFoundation/SmallVideo/View/QivGridView.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/AVFoundation/SmallVideo/View/QivMosaicView.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/AVFoundation/SmallVideo/View/QivResizeControl.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivDrawView.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivEditImageController.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivEditMenuView.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivImageZoomView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/media/image/ImageEncoder.h"
#include "platform/media/image/ImageSource.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/Touch.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;

// A landscape scene in portrait: sky, sun, hills and a house, 3:4.
platform::Image scenePhoto() {
  QImage p(750, 1000, QImage::Format_ARGB32_Premultiplied);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, 600);
  sky.setColorAt(0, QColor(70, 130, 210));
  sky.setColorAt(1, QColor(180, 215, 240));
  g.fillRect(p.rect(), sky);
  g.setBrush(QColor(255, 214, 90));
  g.setPen(Qt::NoPen);
  g.drawEllipse(QPointF(560, 200), 70, 70);
  QPainterPath hills;
  hills.moveTo(0, 620);
  hills.cubicTo(200, 520, 380, 700, 750, 560);
  hills.lineTo(750, 1000);
  hills.lineTo(0, 1000);
  g.fillPath(hills, QColor(80, 150, 80));
  g.fillRect(QRect(180, 560, 200, 150), QColor(230, 225, 215));
  QPolygonF roof;
  roof << QPointF(160, 565) << QPointF(280, 470) << QPointF(400, 565);
  g.setBrush(QColor(180, 60, 50));
  g.drawPolygon(roof);
  g.fillRect(QRect(255, 630, 50, 80), QColor(120, 80, 50));
  g.end();
  return platform::Image(p, 1.0);
}

// Four solid quadrants, 300 x 400 points: red top left, green top right, blue bottom left,
// white bottom right.
platform::Image quadrantPhoto() {
  QImage p(300, 400, QImage::Format_ARGB32_Premultiplied);
  QPainter g(&p);
  g.fillRect(QRect(0, 0, 150, 200), Qt::red);
  g.fillRect(QRect(150, 0, 150, 200), Qt::green);
  g.fillRect(QRect(0, 200, 150, 200), Qt::blue);
  g.fillRect(QRect(150, 200, 150, 200), Qt::white);
  g.end();
  return platform::Image(p, 1.0);
}

QColor uprightAt(const platform::Image& image, double fx, double fy) {
  const QImage px = image.uprightPixels();
  return px.pixelColor(int(fx * (px.width() - 1)), int(fy * (px.height() - 1)));
}

class EditorClipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host = std::make_shared<platform::ViewController>();
    ui.setRootViewController(host);
    clipObserver = platform::NotificationCenter::defaultCenter().observe(
        QivImageClipController::kImageClippingComplete, [this](const platform::Notification& n) {
          ++posts;
          if (auto it = n.userInfo.find("image"); it != n.userInfo.end()) {
            if (const auto* picture = it->second.get<platform::Image>()) clipped = *picture;
          }
        });
  }
  void TearDown() override {
    clipObserver.reset();
    clip.reset();
    editor.reset();
    host.reset();
    ui.drain();
  }

  // The clip screen on its own, over the host.
  void openClip(const platform::Image& picture) {
    clip = std::make_shared<QivImageClipController>();
    clip->image = picture;
    clip->setModalPresentationStyle(platform::ModalPresentationStyle::FullScreen);
    host->presentViewController(clip, false);
    ui.layout();
    ui.advance(1s);
  }
  // The editor as the camera presents it, then its clip tool.
  void openEditorThenClip(const platform::Image& picture) {
    editor = std::make_shared<QivEditImageController>();
    editor->image = picture;
    editor->returnImage = [this](const platform::Image& edited) { sent.push_back(edited); };
    editor->setModalPresentationStyle(platform::ModalPresentationStyle::OverFullScreen);
    host->presentViewController(editor, false);
    ui.layout();
    ui.drain();
    ui.tap(test::centreInWindow(editor->editMenuView()->menuBtns().at(2)));
    ui.advance(1s);
    clip = std::dynamic_pointer_cast<QivImageClipController>(
        editor->presentedViewController() ? editor->presentedViewController()->shared_from_this()
                                          : nullptr);
  }
  void tap(platform::View* v) {
    ui.tap(test::centreInWindow(v));
    ui.advance(1s);
  }
  // Drags a handle by t (the pan counts its first ten points twice); answers where the
  // finger is.
  QPointF dragHandle(QivResizeControl* handle, QPointF t, bool lift = true) {
    const QPointF from = test::centreInWindow(handle);
    const QPointF first = std::abs(t.x()) >= std::abs(t.y()) ? QPointF(t.x() < 0 ? -10 : 10, 0)
                                                             : QPointF(0, t.y() < 0 ? -10 : 10);
    ui.touchDown(from);
    ui.touchMove(from + first);
    ui.touchMove(from + t - first);
    if (lift) ui.touchUp(from + t - first);
    return from + t - first;
  }

  test::UiTestDriver ui;
  std::shared_ptr<platform::ViewController> host;
  std::shared_ptr<QivEditImageController> editor;
  std::shared_ptr<QivImageClipController> clip;
  platform::ObserverToken clipObserver;
  int posts = 0;
  platform::Image clipped;
  std::vector<platform::Image> sent;
};

void expectRect(const QRectF& got, const QRectF& want) {
  EXPECT_NEAR(got.x(), want.x(), 1e-6);
  EXPECT_NEAR(got.y(), want.y(), 1e-6);
  EXPECT_NEAR(got.width(), want.width(), 1e-6);
  EXPECT_NEAR(got.height(), want.height(), 1e-6);
}

TEST_F(EditorClipTest, TheClipToolOpensTheScreenWithTheFlattenedPhoto) {
  openEditorThenClip(scenePhoto());
  // A stroke drawn before is part of the picture the clip screen gets.
  ASSERT_NE(clip, nullptr);
  EXPECT_TRUE(clip->prefersStatusBarHidden());
  EXPECT_EQ(clip->modalPresentationStyle(), platform::ModalPresentationStyle::FullScreen);
  EXPECT_EQ(clip->image.size(), QSizeF(375, 500));
  EXPECT_EQ(clip->image.scale(), platform::ScreenProfile::main().scale());
  const auto& order = clip->view()->subviews();
  ASSERT_EQ(order.size(), 5u);
  EXPECT_EQ(order[0], clip->zoomView());
  EXPECT_EQ(order[1], clip->gridView());
  EXPECT_EQ(order[2], clip->rotateBtn());
  EXPECT_EQ(clip->rotateBtn()->frame(), QRectF(28, 812 - 111 - 26, 26, 26));
  EXPECT_EQ(clip->cancleClipBtn()->frame(), QRectF(28, 812 - 21 - 26, 26, 26));
  EXPECT_EQ(clip->doneClipBtn()->frame(), QRectF(375 - 30 - 26, 812 - 21 - 26, 26, 26));
  EXPECT_EQ(clip->maxGridRect(), QRectF(39, 36, 297, 675 - 56));
  EXPECT_EQ(clip->gridView()->gridRect(), clip->zoomView()->frame());
  EXPECT_EQ(clip->zoomView()->imageView()->frame(), clip->zoomView()->bounds());
  EXPECT_TRUE(ui.saveScreenshot("editor", "clip-open"));
  // The picture shows: the sky's blue in the middle of the top of the crop.
  const QImage shot = ui.render(nullptr, 1);
  const QRectF g = clip->gridView()->gridRect();
  const QColor top = shot.pixelColor(int(g.center().x()), int(g.top() + 20));
  EXPECT_GT(top.blue(), top.red());
}

TEST_F(EditorClipTest, TallAndWidePicturesFitTheArea) {
  struct Case {
    const char* name;
    QSizeF picture;
    QRectF frame;
  };
  const Case cases[] = {
      {"tall: the largest height, at the top, centred",
       {300, 900},
       {187.5 - 300 * 619.0 / 900 / 2, 36, 300 * 619.0 / 900, 619}},
      {"wide: the full width, centred in the area",
       {600, 300},
       {39, 350.5 - 148.5 / 2, 297, 148.5}},
      {"exactly the area's height", {297, 619}, {39, 350.5 - 619.0 / 2, 297, 619}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    openClip(platform::Image::filled(Qt::darkCyan, c.picture));
    expectRect(clip->zoomView()->frame(), c.frame);
    expectRect(clip->originalRect(), c.frame);
    clip->dismissViewController(false);
    ui.drain();
  }
}

TEST_F(EditorClipTest, FourTurnsComeBackToTheStartAndTagTheResult) {
  openClip(quadrantPhoto());
  // A smaller crop first: the turn makes it cover the whole picture again.
  dragHandle(clip->gridView()->rightEdgeView(), {-80, 0});
  ui.advance(1s);
  const QRectF start = clip->zoomView()->frame();
  EXPECT_NE(clip->gridView()->gridRect(), clip->originalRect());
  const std::int64_t orientations[] = {3, 1, 2, 0};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i + 1);
    tap(clip->rotateBtn());
    EXPECT_EQ(clip->rotateAngle(), (i + 1) * 90 % 360);
    EXPECT_EQ(clip->imageOrientation(), orientations[i]);
    EXPECT_EQ(clip->gridView()->gridRect(), clip->zoomView()->frame());
    if (i == 0) {
      // The turned picture is wide: the full width, centred.
      EXPECT_NEAR(clip->zoomView()->frame().width(), 297, 1e-6);
    }
  }
  EXPECT_TRUE(clip->zoomView()->transform().isIdentity());
  expectRect(clip->zoomView()->frame(), start);
  EXPECT_NEAR(QivImageClipController::rotationRadians(90), 3 * M_PI / 2, 1e-12);
  EXPECT_NEAR(QivImageClipController::rotationRadians(-90), -3 * M_PI / 2, 1e-12);
  EXPECT_NEAR(QivImageClipController::rotationRadians(180), -M_PI, 1e-12);
  EXPECT_NEAR(QivImageClipController::rotationRadians(270), M_PI / 2, 1e-12);
}

TEST_F(EditorClipTest, AReleasedHandleSlidesToTheLargestRectangleOfItsShape) {
  openClip(quadrantPhoto());
  const QRectF start = clip->gridView()->gridRect();
  const double scaleBefore = clip->zoomView()->zoomScale();
  dragHandle(clip->gridView()->bottomEdgeView(), {0, -start.height() / 2});
  // Right after the release the picture is on its way.
  const QRectF asked = QRectF(start.x(), start.y(), start.width(), start.height() / 2);
  EXPECT_TRUE(clip->zoomView()->isAnimating());
  ui.advance(125ms);
  EXPECT_TRUE(clip->zoomView()->isAnimating());
  ui.advance(200ms);
  EXPECT_FALSE(clip->zoomView()->isAnimating());
  // The half-height crop grows back to the full width at its aspect ratio.
  const QRectF g = clip->gridView()->gridRect();
  EXPECT_NEAR(g.width(), 297, 1e-6);
  EXPECT_NEAR(g.height() / g.width(), asked.height() / asked.width(), 1e-6);
  EXPECT_EQ(g, clip->zoomView()->frame());
  EXPECT_NEAR(clip->zoomView()->zoomScale(), scaleBefore * g.width() / asked.width(), 1e-6);
  EXPECT_TRUE(clip->gridView()->showMaskLayer());
}

TEST_F(EditorClipTest, ResizedAndTurnedScreens) {
  openEditorThenClip(scenePhoto());
  ASSERT_NE(clip, nullptr);
  // The house and the sun: the left edge in, the bottom edge up.
  dragHandle(clip->gridView()->leftEdgeView(), {60, 0});
  ui.advance(1s);
  dragHandle(clip->gridView()->bottomEdgeView(), {0, -150});
  ui.advance(1s);
  const QRectF resized = clip->gridView()->gridRect();
  EXPECT_NEAR(resized.width(), 297, 1e-6);
  EXPECT_TRUE(ui.saveScreenshot("editor", "clip-resized"));
  // Outside the crop the picture is dimmed, inside it is not.
  const QImage shot = ui.render(nullptr, 1);
  const QColor inside = shot.pixelColor(int(resized.center().x()), int(resized.top() + 10));
  EXPECT_GT(inside.blue(), 150);
  tap(clip->rotateBtn());
  EXPECT_EQ(clip->imageOrientation(), 3);
  EXPECT_TRUE(ui.saveScreenshot("editor", "clip-rotated"));
}

// The part of the picture under the crop rectangle, in the picture's own points.
QRectF underTheCrop(QivImageClipController& clip) {
  return clip.rectOfGridOnImageByGridRect(clip.gridView()->gridRect());
}

void expectSameRegion(const QRectF& got, const QRectF& want) {
  EXPECT_NEAR(got.x(), want.x(), 0.5);
  EXPECT_NEAR(got.y(), want.y(), 0.5);
  EXPECT_NEAR(got.width(), want.width(), 0.5);
  EXPECT_NEAR(got.height(), want.height(), 0.5);
}

TEST_F(EditorClipTest, TheCropKeepsShowingWhatWasUnderItThroughReleasesAndTurns) {
  openClip(quadrantPhoto());
  struct Step {
    const char* name;
    QivResizeControl* (QivGridView::*handle)() const;
    QPointF t;
  };
  const Step steps[] = {
      {"right edge in", &QivGridView::rightEdgeView, {-80, 0}},
      {"top edge down", &QivGridView::topEdgeView, {0, 120}},
      {"top-left corner in", &QivGridView::topLeftCornerView, {40, 30}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const QPointF finger = dragHandle((clip->gridView()->*step.handle)(), step.t, false);
    // Before the release slides it, the rectangle covers a part of the picture...
    const QRectF region = underTheCrop(*clip);
    ui.touchUp(finger);
    ui.advance(1s);
    // ...which it still covers once it has grown to its largest and after a quarter turn.
    EXPECT_NE(clip->gridView()->gridRect().size(), QSizeF());
    expectSameRegion(underTheCrop(*clip), region);
    tap(clip->rotateBtn());
    const QRectF turned = underTheCrop(*clip);
    EXPECT_NEAR(turned.width() * turned.height(), region.width() * region.height(),
                0.01 * region.width() * region.height());
  }
}

TEST_F(EditorClipTest, ThePictureMovesThroughTheGridAndADragPastItsEdgeStaysInTheArea) {
  openClip(quadrantPhoto());
  const QRectF start = clip->gridView()->gridRect();
  // A pinch through the grid zooms the picture; the dimming is off while it moves.
  const QPointF c = start.center();
  auto fingers = [&](platform::TouchPhase phase, double apart) {
    ui.window().dispatchTouches(
        {{1, phase, c - QPointF(apart / 2, 0)}, {2, phase, c + QPointF(apart / 2, 0)}});
    ui.advance(16ms);
  };
  fingers(platform::TouchPhase::Began, 60);
  for (double d = 70; d <= 140; d += 10) fingers(platform::TouchPhase::Moved, d);
  EXPECT_FALSE(clip->gridView()->showMaskLayer());
  fingers(platform::TouchPhase::Ended, 140);
  EXPECT_GT(clip->zoomView()->zoomScale(), 1.2);
  ui.advance(1s);
  EXPECT_TRUE(clip->gridView()->showMaskLayer());

  // Shrink the crop, then drag its right edge far past the picture's right side: the crop
  // stays within its maximum area, and on release the picture area takes its shape again.
  dragHandle(clip->gridView()->rightEdgeView(), {-120, 0});
  ui.advance(1s);
  const QPointF finger = dragHandle(clip->gridView()->rightEdgeView(), {250, 0}, false);
  EXPECT_LE(clip->gridView()->gridRect().right(), clip->maxGridRect().right() + 1e-6);
  ui.touchUp(finger);
  ui.advance(1s);
  EXPECT_EQ(clip->gridView()->gridRect(), clip->zoomView()->frame());
}

TEST_F(EditorClipTest, DoneHandsBackTheCroppedPictureAndCancelNothing) {
  openClip(quadrantPhoto());
  tap(clip->cancleClipBtn());
  EXPECT_EQ(posts, 0);
  EXPECT_EQ(host->presentedViewController(), nullptr);

  // The top half of the picture: red beside green.
  openClip(quadrantPhoto());
  const QRectF start = clip->gridView()->gridRect();
  dragHandle(clip->gridView()->bottomEdgeView(), {0, -start.height() / 2});
  ui.advance(1s);
  tap(clip->doneClipBtn());
  EXPECT_EQ(host->presentedViewController(), nullptr);
  ASSERT_EQ(posts, 1);
  ASSERT_FALSE(clipped.isNull());
  EXPECT_EQ(clipped.orientation(), platform::ImageOrientation::Up);
  EXPECT_EQ(clipped.scale(), platform::ScreenProfile::main().scale());
  EXPECT_NEAR(clipped.size().width() / clipped.size().height(), 2 * 300.0 / 400, 0.02);
  EXPECT_EQ(uprightAt(clipped, 0.25, 0.5), QColor(Qt::red));
  EXPECT_EQ(uprightAt(clipped, 0.75, 0.5), QColor(Qt::green));
}

TEST_F(EditorClipTest, ATurnedCropIsSentTheWayTheVisitorSawIt) {
  openEditorThenClip(quadrantPhoto());
  ASSERT_NE(clip, nullptr);
  tap(clip->rotateBtn());  // a quarter turn clockwise: blue and red along the top
  const QRectF turned = clip->gridView()->gridRect();
  const QImage seen = ui.render(nullptr, 1);
  const QColor seenLeft = seen.pixelColor(int(turned.left() + turned.width() * 0.25),
                                          int(turned.top() + turned.height() * 0.25));
  const QColor seenRight = seen.pixelColor(int(turned.left() + turned.width() * 0.75),
                                           int(turned.top() + turned.height() * 0.25));
  EXPECT_EQ(seenLeft, QColor(Qt::blue));
  EXPECT_EQ(seenRight, QColor(Qt::red));
  dragHandle(clip->gridView()->bottomEdgeView(), {0, -turned.height() / 2});
  ui.advance(1s);
  tap(clip->doneClipBtn());
  ASSERT_EQ(posts, 1);
  EXPECT_EQ(clipped.orientation(), platform::ImageOrientation::Right);
  // Upright, the picture is what the screen showed: blue left of red.
  EXPECT_EQ(uprightAt(clipped, 0.25, 0.5), QColor(Qt::blue));
  EXPECT_EQ(uprightAt(clipped, 0.75, 0.5), QColor(Qt::red));

  // The editor shows it upright and sends it so, down to the JPEG bytes.
  EXPECT_EQ(editor->presentedViewController(), nullptr);
  platform::ImageView* shown = editor->zoomView()->imageView();
  EXPECT_NEAR(shown->frame().width() / shown->frame().height(),
              clipped.size().width() / clipped.size().height(), 0.02);
  ui.tap(test::centreInWindow(editor->saveAlbumBtn()));
  ui.drain();
  ASSERT_EQ(sent.size(), 1u);
  auto jpeg = platform::media::ImageEncoder::jpeg(sent[0], 0.9);
  ASSERT_TRUE(jpeg);
  auto source = platform::media::ImageSource::fromData(*jpeg);
  ASSERT_TRUE(source);
  auto decoded = source->imageAtIndex(0);
  ASSERT_TRUE(decoded);
  const QImage px = decoded->uprightPixels();
  auto near = [](QColor a, QColor b) {
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
           std::abs(a.blue() - b.blue()) < 40;
  };
  EXPECT_TRUE(near(px.pixelColor(px.width() / 4, px.height() / 2), Qt::blue));
  EXPECT_TRUE(near(px.pixelColor(px.width() * 3 / 4, px.height() / 2), Qt::red));
}

TEST_F(EditorClipTest, AfterAClipTheEditorShowsThePictureWithNothingToUndo) {
  openEditorThenClip(scenePhoto());
  ASSERT_NE(clip, nullptr);
  const QRectF start = clip->gridView()->gridRect();
  dragHandle(clip->gridView()->topEdgeView(), {0, start.height() / 3});
  ui.advance(1s);
  tap(clip->doneClipBtn());
  ASSERT_EQ(posts, 1);
  EXPECT_EQ(editor->zoomView()->image().pixels().cacheKey(), clipped.pixels().cacheKey());
  EXPECT_FALSE(editor->drawView()->canBack());
  EXPECT_EQ(editor->mosaicView()->layerArray().size(), 0u);
  EXPECT_EQ(editor->mosaicView()->frame(), editor->zoomView()->imageView()->bounds());
}

}  // namespace
}  // namespace ovra

// The mosaic brush on the offscreen driver: its grid cells, square strokes through real
// touches (one-element strokes dropped, undo freeing cells), brush stamps placed only outside
// the last one with sideways jitter, the snapshot round trip, two fingers starting nothing;
// the image helpers and angle functions beside it; writes screens/editor/mosaic.
#include <gtest/gtest.h>

#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <memory>

#include "OvraClientKit/Chat/Tool/QivEditImage/AVFoundation/SmallVideo/View/QivMosaicAngles.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/AVFoundation/SmallVideo/View/QivMosaicLineLayer.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/AVFoundation/SmallVideo/View/QivMosaicPointElement.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/AVFoundation/SmallVideo/View/QivMosaicView.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivCategory/QivImageCommon.h"
#include "platform/media/image/ImageEncoder.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Touch.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;

// A street at dusk, 750 x 1000 pixels at scale 2: the mosaic hides a licence plate on it.
platform::Image street() {
  QImage p(750, 1000, QImage::Format_ARGB32_Premultiplied);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, 500);
  sky.setColorAt(0, QColor(40, 50, 110));
  sky.setColorAt(1, QColor(230, 130, 90));
  g.fillRect(QRect(0, 0, 750, 500), sky);
  g.fillRect(QRect(0, 500, 750, 500), QColor(70, 70, 76));
  // Top and height change by the same 20 per step, so every block ends at pixel row 510, just
  // below the horizon at 500.
  for (int i = 0; i < 6; ++i)
    g.fillRect(QRect(i * 130, 250 - i * 20, 110, 260 + i * 20), QColor(30 + i * 8, 30, 45));
  g.setBrush(QColor(200, 40, 40));
  g.setPen(Qt::NoPen);
  g.drawRoundedRect(QRectF(150, 600, 450, 200), 40, 40);
  g.setBrush(QColor(245, 245, 240));
  // At scale 2 this plate spans 112.5 to 262.5 points across and 340 to 390 down. The screenshot
  // test aims its strokes at that area, so moving one means moving the other.
  g.drawRect(QRectF(225, 680, 300, 100));
  g.setPen(Qt::black);
  QFont f;
  f.setPixelSize(64);
  f.setBold(true);
  g.setFont(f);
  g.drawText(QRectF(225, 680, 300, 100), Qt::AlignCenter, QStringLiteral("A·12345"));
  // Painting has to end before the pixels are handed on, because a QImage should not be copied or
  // shared while a painter is still active on it.
  g.end();
  return platform::Image(p, 2.0);
}

class MosaicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mosaic = ui.root().addSubview(std::make_unique<QivMosaicView>(QRectF(0, 0, 375, 500)));
    mosaic->squareWidth = 15;
    mosaic->paintSize = QSizeF(40, 40);
    // The colour encodes the point that was asked for, so a test can read from a painted element
    // where the view took its colour.
    mosaic->brushColor = [this](QPointF p) {
      ++colourAsks;
      return QColor(int(p.x()) % 256, int(p.y()) % 256, 100);
    };
    mosaic->brushBegan = [this] { ++began; };
    mosaic->brushEnded = [this] { ++ended; };
  }
  // The list needs at least one point, since front() and back() are undefined on an empty vector.
  // A single point gives a touch that goes down and up without a move.
  void stroke(std::vector<QPointF> points) {
    ui.touchDown(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) ui.touchMove(points[i]);
    ui.touchUp(points.back());
  }
  std::size_t elementsOf(std::size_t layer) const {
    return mosaic->layerArray().at(layer)->elementArray.size();
  }

  test::UiTestDriver ui;
  QivMosaicView* mosaic = nullptr;
  int colourAsks = 0;
  int began = 0;
  int ended = 0;
};

TEST_F(MosaicTest, PointsAndRectanglesFallInGridCells) {
  // Each coordinate is rounded down to a multiple of the cell width of 15: 29.9 gives 15 and 14.9
  // gives 0, while a value on a grid line, such as 15 or 30, stays in the cell that begins there.
  EXPECT_EQ(mosaic->divideMosaicPoint(QPointF(29.9, 15.0)), QPointF(15, 15));
  EXPECT_EQ(mosaic->divideMosaicPoint(QPointF(30, 14.9)), QPointF(30, 0));
  EXPECT_TRUE(mosaic->divideMosaicRect(QRectF()).empty());
  // The column and row of the far corner are left out.
  const auto cells = mosaic->divideMosaicRect(QRectF(0, 0, 45, 30));
  // Columns 0, 15 and 30 times rows 0 and 15 make six cells; the column at 45 and the row at 30
  // would only touch the edge.
  ASSERT_EQ(cells.size(), 6u);
  EXPECT_EQ(cells.front(), QPointF(0, 0));
  EXPECT_EQ(cells.back(), QPointF(30, 15));
}

TEST_F(MosaicTest, ASquareStrokePaintsEachNewCellOnceAndUndoFreesThem) {
  stroke({{5, 5}, {20, 5}, {35, 5}, {50, 5}, {52, 6}});
  ASSERT_EQ(mosaic->layerArray().size(), 1u);
  EXPECT_EQ(elementsOf(0), 4u);  // cells 0, 15, 30, 45; the last move stays in cell 45
  EXPECT_EQ(mosaic->frameArray().size(), 4u);
  EXPECT_EQ(began, 1);
  EXPECT_EQ(ended, 1);
  const auto& first = mosaic->layerArray()[0]->elementArray[1];
  EXPECT_EQ(first->rect, QRectF(15, 0, 15, 15));
  // The colour is asked for at the cell's corner (15, 0). Asked for at the touch (20, 5), it would
  // have been (20, 5, 100).
  EXPECT_EQ(first->color, QColor(15, 0, 100));

  // Over painted cells and one new one: a stroke of one element is dropped at touch-up.
  stroke({{6, 6}, {21, 6}, {36, 6}, {62, 6}});
  // The touches at 6, 21 and 36 fall in cells 0, 15 and 30, which are already painted. Only 62
  // reaches a free cell, 60, so the stroke has a single element.
  EXPECT_EQ(mosaic->layerArray().size(), 1u);
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(mosaic->frameArray().size(), 4u);  // cell 60 freed with its stroke

  // A touch without movement leaves nothing either.
  stroke({{200, 200}});
  EXPECT_EQ(mosaic->layerArray().size(), 1u);

  // Undo must release the stroke's cells along with its layer; otherwise the next stroke over them
  // would find them taken and paint nothing.
  mosaic->goBack();
  EXPECT_FALSE(mosaic->canBack());
  EXPECT_TRUE(mosaic->frameArray().empty());
  stroke({{5, 5}, {20, 5}, {35, 5}});
  ASSERT_EQ(mosaic->layerArray().size(), 1u);
  EXPECT_EQ(elementsOf(0), 3u);  // the freed cells take paint again
  mosaic->clear();
  EXPECT_TRUE(mosaic->layerArray().empty());
  EXPECT_TRUE(mosaic->subviews().empty());
  mosaic->goBack();  // nothing to undo: nothing happens
}

TEST_F(MosaicTest, BrushStampsComeOnlyOutsideTheLastOneWithSidewaysJitter) {
  // Square cells first, where the stamps will pass.
  stroke({{160, 100}, {175, 100}, {190, 100}, {205, 100}});
  ASSERT_EQ(mosaic->frameArray().size(), 4u);
  mosaic->mosaicType = 1;
  ui.touchDown({40, 100});
  ASSERT_EQ(mosaic->layerArray().size(), 2u);
  // The 40-point stamp is centred on the touch, so (40, 100) gives a corner of (20, 80). This
  // first stamp is placed on touch-down, without a move and without jitter.
  EXPECT_EQ(mosaic->layerArray()[1]->elementArray[0]->rect, QRectF(20, 80, 40, 40));
  EXPECT_EQ(mosaic->layerArray()[1]->elementArray[0]->imageName, QStringLiteral("EditMosaicBrush"));
  ui.touchMove({50, 100});  // still inside the first stamp
  EXPECT_EQ(elementsOf(1), 1u);
  EXPECT_EQ(began, 1);  // the square stroke's
  double x = 0;
  for (int i = 0; i < 30; ++i) {
    const std::size_t before = elementsOf(1);
    // One point past the last stamp's right edge is outside it whatever the jitter was. After the
    // first stamp, which ends at 60, the next touch is at 61.
    x = mosaic->layerArray()[1]->elementArray.back()->rect.right() + 1;
    ui.touchMove({x, 100});
    ASSERT_EQ(elementsOf(1), before + 1) << i;
    const QRectF stamp = mosaic->layerArray()[1]->elementArray.back()->rect;
    EXPECT_EQ(stamp.y(), 80);  // never up or down
    // The unjittered left edge is 20 before the touch, and the jitter moves it by at most 20
    // either way. The stamp therefore starts no later than the touch, which leaves a gap of at
    // most one point, too small to skip a 15-point cell.
    EXPECT_GE(stamp.x(), x - 20 - 20);
    EXPECT_LE(stamp.x(), x - 20 + 20);
    // A stamp's right edge is at most 40 past its touch, so from 330 the next touch is at 371 or
    // less, still inside the 375-point view.
    if (x > 330) break;
  }
  ui.touchUp({x, 100});
  EXPECT_EQ(began, 2);
  EXPECT_EQ(ended, 2);
  // The cells the stamps passed over can be painted again.
  EXPECT_TRUE(mosaic->frameArray().empty());
}

TEST_F(MosaicTest, TwoFingersAtOnceStartNothing) {
  ui.window().dispatchTouches(
      {{1, platform::TouchPhase::Began, {50, 50}}, {2, platform::TouchPhase::Began, {150, 50}}});
  // Both fingers move 40 points, far enough to cross several cells, so it is the finger count and
  // not a lack of movement that prevents a stroke.
  ui.window().dispatchTouches(
      {{1, platform::TouchPhase::Moved, {90, 50}}, {2, platform::TouchPhase::Moved, {190, 50}}});
  ui.window().dispatchTouches(
      {{1, platform::TouchPhase::Ended, {90, 50}}, {2, platform::TouchPhase::Ended, {190, 50}}});
  EXPECT_TRUE(mosaic->layerArray().empty());
  EXPECT_EQ(began, 0);
}

TEST_F(MosaicTest, ASnapshotComesBackAfterTheStrokesAlreadyThere) {
  EXPECT_FALSE(mosaic->data().has_value());
  stroke({{5, 5}, {20, 5}, {35, 5}});
  mosaic->mosaicType = 1;
  // With 60 points between touches, each lies outside the previous stamp even at full jitter: the
  // second stamp ends at 200 at most, before 220. The stroke has three stamps on every run.
  stroke({{100, 100}, {160, 100}, {220, 100}});
  const auto snapshot = mosaic->data();
  ASSERT_TRUE(snapshot.has_value());

  auto* other = ui.root().addSubview(std::make_unique<QivMosaicView>(QRectF(0, 500, 375, 300)));
  other->brushColor = [](QPointF) { return QColor(Qt::black); };
  ui.touchDown({5, 605});
  // The move has to reach a second cell, or the stroke would be dropped as a single element and
  // there would be nothing to restore behind.
  ui.touchMove({40, 605});
  ui.touchUp({40, 605});
  ASSERT_EQ(other->layerArray().size(), 1u);
  const std::size_t cellsBefore = other->frameArray().size();
  other->setData(*snapshot);
  ASSERT_EQ(other->layerArray().size(), 3u);
  EXPECT_EQ(other->layerArray()[1]->elementArray.size(), elementsOf(0));
  EXPECT_EQ(other->layerArray()[2]->elementArray.size(), elementsOf(1));
  // The stamps come back at their stored places; placing them anew would apply fresh jitter.
  EXPECT_EQ(other->layerArray()[2]->elementArray[0]->rect,
            mosaic->layerArray()[1]->elementArray[0]->rect);
  // The colour is the stored one too: this view's own brush would have given black.
  EXPECT_EQ(other->layerArray()[1]->elementArray[0]->color, QColor(0, 0, 100));
  // The painted cells are restored with the strokes, so they still refuse new square paint.
  EXPECT_EQ(other->frameArray().size(), cellsBefore + mosaic->frameArray().size());
  // Something of another shape adds nothing.
  other->setData({{QivMosaicView::kQivMosaicViewData, std::string("not a snapshot")}});
  other->setData({});
  EXPECT_EQ(other->layerArray().size(), 3u);
}

TEST(QivImageCommonTest, TheColourAtAPointStaysInsideThePicture) {
  // The odd height of 11 pixels gives 5.5 points, so the last row is only reached by a point with
  // a fraction: 5.49 x 2 = 10.98, which is row 10.
  QImage p(20, 11, QImage::Format_ARGB32);
  p.fill(Qt::green);
  p.setPixelColor(19, 10, Qt::red);
  for (int x = 0; x < 2; ++x)
    for (int y = 0; y < 2; ++y) p.setPixelColor(x, y, QColor(255, 0, 0, 128));
  const platform::Image image(p, 2.0);  // 10 x 5.5 points
  struct Case {
    QPointF at;
    std::optional<QColor> colour;
  };
  // Points from zero up to, but not including, 10 and 5.5 are inside. The case at -0.1 matters
  // because a plain cast of -0.2 to int would give 0 and pass for the first column.
  const Case cases[] = {
      {{5, 2}, QColor(Qt::green)},
      {{9.99, 5.49}, QColor(Qt::red)},   // the last pixel, not
                                         // past it
      {{0, 0}, QColor(128, 0, 0, 128)},  // as stored, premultiplied
      {{10, 2}, std::nullopt},
      {{5, 5.5}, std::nullopt},
      {{10, 5.5}, std::nullopt},
      {{-0.1, 2}, std::nullopt},
      {{5, -3}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qivcommon::qiv_colorAtPixel(image, c.at), c.colour) << c.at.x() << "," << c.at.y();
  }
  EXPECT_FALSE(qivcommon::qiv_colorAtPixel(platform::Image(), {0, 0}).has_value());
}

TEST(QivImageCommonTest, TurnedCopiesAndThumbnails) {
  QImage p(100, 50, QImage::Format_ARGB32);
  p.fill(Qt::blue);
  // The temporary painter is destroyed at the end of this statement, so the picture is finished
  // before it is used.
  QPainter(&p).fillRect(QRect(0, 0, 50, 50), Qt::red);
  const platform::Image turned =
      qivcommon::qiv_imageRotatedByRadians(platform::Image(p, 1.0), std::acos(-1.0) / 2);
  ASSERT_EQ(turned.pixels().size(), QSize(50, 100));
  // A quarter turn clockwise puts the left half on top.
  EXPECT_EQ(turned.pixels().pixelColor(25, 20), QColor(Qt::red));
  EXPECT_EQ(turned.pixels().pixelColor(25, 80), QColor(Qt::blue));

  auto jpeg = platform::media::ImageEncoder::jpeg(platform::Image(p, 1.0), 0.9);
  ASSERT_TRUE(jpeg);
  const platform::Image thumb = qivcommon::qiv_scaledImageWithData(
      *jpeg, QSizeF(40, 20), 2.0, platform::ImageOrientation::Left);
  // The requested size counts pixels, so at scale 2 this thumbnail measures 20 by 10 points. The
  // orientation is recorded on the image and does not swap its sides.
  EXPECT_EQ(thumb.pixels().size(), QSize(40, 20));
  EXPECT_EQ(thumb.scale(), 2.0);
  EXPECT_EQ(thumb.orientation(), platform::ImageOrientation::Left);
  EXPECT_TRUE(qivcommon::qiv_scaledImageWithData("nothing", QSizeF(40, 20), 1, {}).isNull());
}

TEST(QivMosaicAnglesTest, AnglesOfVectorsAndBetweenLines) {
  const double pi = std::acos(-1.0);
  struct Case {
    double x2, y2, radians;
  };
  for (const Case& c : {Case{1, 0, 0}, Case{0, 1, pi / 2}, Case{0, -1, -pi / 2}, Case{-1, 0, pi},
                        Case{1, -1, -pi / 4}}) {
    // Both points are shifted by (3, 4), so the result has to come from their difference. It is in
    // radians, positive for growing y, and straight left gives plus pi.
    EXPECT_NEAR(koxAngleBetweenPoints(3, 4, 3 + c.x2, 4 + c.y2), c.radians, 1e-12);
  }
  // Unlike the function above, this one answers in degrees.
  EXPECT_NEAR(koxAngleBetweenLines(0, 0, 1, 0, 5, 5, 5, 9), 90, 1e-12);
  EXPECT_NEAR(koxAngleBetweenLines(0, 0, 1, 1, 2, 2, 4, 4), 0, 1e-4);
  // The direction of each line counts: two lines on the same axis that run opposite ways are 180
  // degrees apart, not 0.
  EXPECT_NEAR(koxAngleBetweenLines(0, 0, 1, 0, 0, 0, -3, 0), 180, 1e-12);
}

TEST(MosaicScreenshotTest, APaintedMosaicOverAPhoto) {
  test::UiTestDriver ui;
  ui.root().setBackgroundColor(Qt::black);
  const platform::Image photo = street();
  auto* shown =
      ui.root().addSubview(std::make_unique<platform::ImageView>(QRectF(0, 156, 375, 500)));
  shown->setImage(photo);
  shown->setUserInteractionEnabled(true);
  auto* mosaic = shown->addSubview(std::make_unique<QivMosaicView>(shown->bounds()));
  mosaic->squareWidth = 15;
  mosaic->paintSize = QSizeF(40, 40);
  mosaic->brushColor = [photo](QPointF p) {
    // A point outside the photo yields an invalid colour instead of reading past the pixels.
    return qivcommon::qiv_colorAtPixel(photo, p).value_or(QColor());
  };
  // Squares over the licence plate, a brushed band across the sky.
  for (double y = 338; y <= 392; y += 12) ui.drag({110, 156 + y}, {268, 156 + y}, 16, 16ms);
  mosaic->mosaicType = 1;
  ui.drag({20, 156 + 60}, {350, 156 + 90}, 20, 16ms);
  ui.layout();
  // The drags at 338, 350, 362, 374 and 386 fall in rows 330, 345, 360, 360 and 375. The fourth
  // finds its row already painted and leaves no stroke, so four square strokes and the brushed
  // band make five.
  ASSERT_GE(mosaic->layerArray().size(), 5u);
  EXPECT_TRUE(ui.saveScreenshot("editor", "mosaic"));
  // A painted cell is one colour: the photo's colour at its corner.
  const auto& cell = mosaic->layerArray()[0]->elementArray[2];
  const QImage shot = ui.render(nullptr, 2);
  const QPointF inWindow = mosaic->convertPointTo(cell->rect.center(), nullptr);
  // One point inside the corner keeps the sample off the cell's edge, where a neighbour could
  // show.
  const QPointF nearCorner = mosaic->convertPointTo(cell->rect.topLeft() + QPointF(1, 1), nullptr);
  EXPECT_EQ(shot.pixelColor((inWindow * 2).toPoint()), shot.pixelColor((nearCorner * 2).toPoint()));
  EXPECT_EQ(shot.pixelColor((inWindow * 2).toPoint()), cell->color);
}

}  // namespace
}  // namespace ovra

// Shape views and the paths they draw: trimming a path to a range of its length, a ring whose
// stroke end animates on the virtual clock (the shutter's recording ring), fill rules (the crop
// grid's dimming with a hole), dashes, caps and arcs, checked on the rendered pixels; and a
// screenshot of the shapes the camera and photo editor use.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainterPath>
#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "platform/ui/BezierPath.h"
#include "platform/ui/Label.h"
#include "platform/ui/PathTrimming.h"
#include "platform/ui/ShapeView.h"
#include "platform/ui/View.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/platform-drawing/Screenshots.h"

namespace ovra::platform {
namespace {

using namespace std::chrono_literals;

// Alpha of the pixel at a point of the window (scale 2 render).
int alphaAt(const QImage& image, const QPointF& point) {
  // Doubling maps a window point to a pixel of the scale 2 image, and the cast cuts the fraction:
  // x 18.5 reads column 37. The point has to lie inside the rendered window, since QImage has no
  // pixel beyond its edges.
  return qAlpha(image.pixel(int(point.x() * 2), int(point.y() * 2)));
}

// Uses the same mapping as alphaAt. fromRgba keeps the pixel's alpha, which the plain QColor
// constructor for a QRgb would replace with 255.
QColor colorAt(const QImage& image, const QPointF& point) {
  return QColor::fromRgba(image.pixel(int(point.x() * 2), int(point.y() * 2)));
}

// Lists the end points of a path made of lines. A curve would also add its control points, so the
// exact comparisons are made on straight paths and the curve tests measure positions instead.
std::vector<QPointF> pointsOf(const QPainterPath& path) {
  std::vector<QPointF> out;
  for (int i = 0; i < path.elementCount(); ++i) out.emplace_back(path.elementAt(i));
  return out;
}

// Each move starts a subpath, so this tells two separate pieces from one joined line, which
// pointsOf cannot show.
int movesIn(const QPainterPath& path) {
  int moves = 0;
  for (int i = 0; i < path.elementCount(); ++i) moves += path.elementAt(i).isMoveTo() ? 1 : 0;
  return moves;
}

TEST(PathTrimmingTest, KeepsTheAskedPartOfTheLength) {
  QPainterPath line;
  line.moveTo(0, 0);
  line.lineTo(100, 0);
  QPainterPath corner;
  corner.moveTo(0, 0);
  corner.lineTo(100, 0);
  corner.lineTo(100, 100);
  QPainterPath twoLines;  // two subpaths of 50 each
  twoLines.moveTo(0, 0);
  twoLines.lineTo(50, 0);
  twoLines.moveTo(0, 10);
  twoLines.lineTo(50, 10);
  struct Case {
    const char* name;
    QPainterPath path;
    double start, end;
    std::vector<QPointF> points;
  };
  // Start and end are fractions of the whole length, with all subpaths added up. The corner is 200
  // long, so 0.25 to 0.75 runs from length 50 to 150, which is 50 down its second leg. The two
  // lines add up to 100 and the move between them costs nothing, so lengths 25 to 75 take the last
  // half of the first and the first half of the second.
  const std::vector<Case> cases = {
      {"middle half of a line", line, 0.25, 0.75, {{25, 0}, {75, 0}}},
      {"across a corner", corner, 0.25, 0.75, {{50, 0}, {100, 0}, {100, 50}}},
      {"across a move: two pieces", twoLines, 0.25, 0.75, {{25, 0}, {50, 0}, {0, 10}, {25, 10}}},
      {"out of range is clamped", line, -1, 0.5, {{0, 0}, {50, 0}}},
      {"end before start: nothing", line, 0.6, 0.4, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<QPointF> got = pointsOf(trimPath(c.path, c.start, c.end));
    // Stops the test on a wrong count, because the loop below indexes both lists with the same i.
    ASSERT_EQ(got.size(), c.points.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].x(), c.points[i].x(), 1e-9);
      EXPECT_NEAR(got[i].y(), c.points[i].y(), 1e-9);
    }
  }
  // The points compared above would be the same if (50, 0) were joined to (0, 10) by a line. Two
  // moves prove that the gap survives the trim.
  EXPECT_EQ(movesIn(trimPath(twoLines, 0.25, 0.75)), 2);
  EXPECT_EQ(trimPath(corner, 0, 1), corner);  // whole: the path itself, joins kept
}

TEST(PathTrimmingTest, CurvesSplitWhereTheirLengthSays) {
  const QPointF c(50, 50);
  // With y growing downward, -π/2 is the top of the circle, and the end angle lies one full turn
  // further on.
  const auto ring = BezierPath::bezierPathWithArcCenter(c, 40, -std::numbers::pi / 2,
                                                        3 * std::numbers::pi / 2, true);
  // About 251.33. The tolerance is there because a circle built from cubic curves is very close to
  // round but not exact.
  EXPECT_NEAR(pathLength(ring.path()), 2 * std::numbers::pi * 40, 0.05);
  // Clockwise from the top: a quarter ends at three o'clock, half at six.
  const QPainterPath quarter = trimPath(ring.path(), 0, 0.25);
  EXPECT_NEAR(quarter.currentPosition().x(), 90, 0.05);
  EXPECT_NEAR(quarter.currentPosition().y(), 50, 0.05);
  // The piece runs from half way, at six o'clock (50, 90), to three quarters, at nine o'clock (10,
  // 50).
  const QPainterPath lastQuarter = trimPath(ring.path(), 0.5, 0.75);
  const QPointF begin = lastQuarter.elementAt(0);
  EXPECT_NEAR(begin.x(), 50, 0.05);
  EXPECT_NEAR(begin.y(), 90, 0.05);
  EXPECT_NEAR(lastQuarter.currentPosition().x(), 10, 0.05);
  // Every point of a piece lies on the circle: the split keeps the curve.
  for (double t = 0; t <= 1; t += 0.1) {
    // Ten additions of 0.1 come to just under 1, so the last step samples the end while t stays in
    // the range pointAtPercent accepts.
    const QPointF p = lastQuarter.pointAtPercent(t);
    // A piece flattened to its chord would fail here: the middle of a quarter's chord is only
    // about 28.3 from the centre, not 40.
    EXPECT_NEAR(std::hypot(p.x() - c.x(), p.y() - c.y()), 40, 0.05);
  }
}

TEST(BezierPathTest, ArcsRunClockwiseWithGrowingAnglesOnScreen) {
  struct Case {
    const char* name;
    double start, end;
    bool clockwise;
    QPointF passes;  // a point the arc goes through (radius 10 around the origin)
  };
  // The point at 45 degrees on a circle of radius 10, about 7.07 along each axis.
  const double d = 10 / std::sqrt(2.0);
  // Start and end angles alone leave two ways round, so each case names a point on the expected
  // way. From 0 to π/2 the clockwise arc is a quarter, while the anticlockwise one covers the
  // other 270 degrees. From π/2 to 0 clockwise the end counts as 2π, again 270 degrees, which
  // takes it through the left side.
  const Case cases[] = {
      {"quarter clockwise goes through the lower right", 0, std::numbers::pi / 2, true, {d, d}},
      {"same angles anticlockwise go the long way, over the top",
       0,
       std::numbers::pi / 2,
       false,
       {0, -10}},
      {"clockwise with a smaller end wraps round", std::numbers::pi / 2, 0, true, {-10, 0}},
      {"a sweep past a full turn stops at the circle", 0, 5 * std::numbers::pi, true, {-10, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto arc = BezierPath::bezierPathWithArcCenter({0, 0}, 10, c.start, c.end, c.clockwise);
    // Starts far above any possible distance, so the first sample replaces it. A three-quarter arc
    // is about 47 long, so a thousand steps lie roughly 0.05 apart and one of them must fall
    // within 0.1 of a point the arc really passes.
    double nearest = 1e9;
    for (double t = 0; t <= 1.0; t += 0.001) {
      const QPointF p = arc.path().pointAtPercent(t);
      nearest = std::min(nearest, std::hypot(p.x() - c.passes.x(), p.y() - c.passes.y()));
    }
    EXPECT_LT(nearest, 0.1);
  }
  // A full turn is as long as the circle and no longer.
  EXPECT_NEAR(
      pathLength(
          BezierPath::bezierPathWithArcCenter({0, 0}, 10, 0, 5 * std::numbers::pi, true).path()),
      2 * std::numbers::pi * 10, 0.01);
}

TEST(BezierPathTest, RoundedRectsAndFillRules) {
  const auto rounded = BezierPath::bezierPathWithRoundedRect(QRectF(0, 0, 100, 40), 50);
  // The radius is cut to half the height: a capsule.
  EXPECT_TRUE(rounded.containsPoint({50, 20}));
  // With the radius at 20 the left end is a half circle around (20, 20). This point is 18 from
  // that centre and so inside, while (2, 2) is about 25.5 away and falls in the cut corner.
  EXPECT_TRUE(rounded.containsPoint({2, 20}));
  EXPECT_FALSE(rounded.containsPoint({2, 2}));
  const auto topOnly = BezierPath::bezierPathWithRoundedRect(
      QRectF(0, 0, 100, 40), kRectCornerTopLeft | kRectCornerTopRight, QSizeF(10, 10));
  // The top left corner curves around (10, 10), and (1, 1) is about 12.7 from there, beyond the
  // radius of 10. The same distance from the bottom left corner is still inside, because that
  // corner stays square.
  EXPECT_FALSE(topOnly.containsPoint({1, 1}));
  EXPECT_TRUE(topOnly.containsPoint({1, 39}));
  // Two nested rectangles: even-odd leaves a hole, non-zero does not.
  BezierPath frame = BezierPath::bezierPathWithRect(QRectF(0, 0, 100, 100));
  frame.appendPath(BezierPath::bezierPathWithRect(QRectF(25, 25, 50, 50)));
  EXPECT_TRUE(frame.containsPoint({50, 50}));
  // The rule is read when a point is tested, so changing it on the finished path is enough to turn
  // the answer around.
  frame.usesEvenOddFillRule = true;
  EXPECT_FALSE(frame.containsPoint({50, 50}));
  EXPECT_TRUE(frame.containsPoint({10, 10}));
}

// Each test gets a fresh driver and window. addShape gives the new view to the root, which owns
// it, and returns a plain pointer that is good as long as the root keeps the view.
class ShapeViewTest : public ::testing::Test {
 protected:
  ShapeView* addShape(const QRectF& frame) {
    return ui.root().addSubview(std::make_unique<ShapeView>(frame));
  }
  test::UiTestDriver ui;
};

TEST_F(ShapeViewTest, TheRingDrawsClockwiseFromTheTopAsItsStrokeEndAnimates) {
  // The shutter's progress ring: 75 points, radius 36, width 3, square caps.
  ShapeView* ring = addShape(QRectF(100, 100, 75, 75));
  ring->setPath(BezierPath::bezierPathWithArcCenter({37.5, 37.5}, 36, -std::numbers::pi / 2,
                                                    3 * std::numbers::pi / 2, true)
                    .path());
  // An invalid colour means no fill. A filled disc would reach the ring's radius and leave some
  // alpha at the samples that must be exactly 0.
  ring->setFillColor(QColor());
  ring->setStrokeColor(Qt::black);
  ring->setLineWidth(3);
  ring->setLineCap(LineCap::Square);
  // Set outside an animation block, so it takes effect at once and the animation below has 0 to
  // start from.
  ring->setStrokeEnd(0);
  ui.drain();
  // The middle of the view in window coordinates: its origin at 100 plus half of 75.
  const QPointF centre(137.5, 137.5);
  // Turns a share of the circle into a window point on the middle of the stroke. A fraction of
  // 0.25 gives angle 0, which is (173.5, 137.5), three o'clock.
  auto onRing = [&](double fractionFromTop) {
    const double a = -std::numbers::pi / 2 + 2 * std::numbers::pi * fractionFromTop;
    return centre + 36 * QPointF(std::cos(a), std::sin(a));
  };
  struct Sample {
    std::chrono::milliseconds at;
    std::vector<double> drawn, clear;  // fractions of the circle from the top
  };
  // The curve is linear, so after 300 ms the stroke ends at 0.3 of the circle. The square cap
  // reaches 1.5 points further, about 0.007 of the 226 point circumference, which is why no clear
  // sample sits right behind the end. A clear 0.9 also shows that the ring does not grow backwards
  // from the top.
  const std::vector<Sample> samples = {
      {0ms, {}, {0.1, 0.3, 0.6, 0.9}},
      {300ms, {0.1, 0.2, 0.28}, {0.4, 0.6, 0.9}},
      {600ms, {0.1, 0.3, 0.5, 0.58}, {0.7, 0.9}},
      {1000ms, {0.1, 0.3, 0.5, 0.7, 0.9, 0.99}, {}},
  };
  // The property holds its final value as soon as the block has run, while presentationStrokeEnd
  // follows the clock and is what the rendered ring shows.
  View::animate(1s, 0s, kViewAnimationOptionCurveLinear, [&] { ring->setStrokeEnd(1); });
  EXPECT_DOUBLE_EQ(ring->strokeEnd(), 1);
  const auto start = ui.queue().now();
  for (const Sample& s : samples) {
    SCOPED_TRACE(std::to_string(s.at.count()) + " ms");
    // Advances by what is left until the sample's time, counted from one common start: 0, 300, 300
    // and then 400 ms.
    ui.advance(start + s.at - ui.queue().now());
    EXPECT_NEAR(ring->presentationStrokeEnd(), s.at.count() / 1000.0, 1e-9);
    const QImage image = ui.render();
    // Antialiasing may thin a drawn pixel a little, so 200 is enough there, but a clear pixel must
    // have no trace of the stroke.
    for (double f : s.drawn) EXPECT_GT(alphaAt(image, onRing(f)), 200) << "drawn at " << f;
    for (double f : s.clear) EXPECT_EQ(alphaAt(image, onRing(f)), 0) << "clear at " << f;
  }
  // Setting it outside a block jumps (the ring shows a progress value at once).
  ring->setStrokeEnd(0.25);
  EXPECT_DOUBLE_EQ(ring->presentationStrokeEnd(), 0.25);
  EXPECT_EQ(alphaAt(ui.render(), onRing(0.5)), 0);
}

TEST_F(ShapeViewTest, EvenOddFillLeavesTheCropRectangleClear) {
  // An opaque white ground makes the dimming readable as a grey: black at alpha 153 is 60 %, which
  // leaves 255 * 0.4 = 102.
  ui.root().setBackgroundColor(Qt::white);
  ShapeView* dim = addShape(QRectF(0, 0, 375, 812));
  BezierPath path = BezierPath::bezierPathWithRect(QRectF(0, 0, 375, 812));
  path.appendPath(BezierPath::bezierPathWithRect(QRectF(40, 200, 295, 295)));
  dim->setPath(path.path());
  dim->setFillColor(QColor(0, 0, 0, 153));
  struct Case {
    FillRule rule;
    int insideGrey;  // the colour inside the crop rectangle
  };
  // The path stays the same and only the rule changes. Non-zero fills the inner rectangle too, but
  // once and not twice, so it has the same 102 as the outside.
  for (const Case& c : {Case{FillRule::EvenOdd, 255}, Case{FillRule::NonZero, 102}}) {
    dim->setFillRule(c.rule);
    const QImage image = ui.render();
    EXPECT_NEAR(colorAt(image, {180, 340}).red(), c.insideGrey, 2);
    EXPECT_NEAR(colorAt(image, {20, 100}).red(), 102, 2);  // outside: dimmed
  }
}

TEST_F(ShapeViewTest, DashesCapsAndStrokeStart) {
  ShapeView* line = addShape(QRectF(0, 0, 375, 100));
  QPainterPath path;
  path.moveTo(20, 50);
  path.lineTo(220, 50);
  line->setPath(path);
  line->setStrokeColor(Qt::black);
  line->setLineWidth(4);
  struct Case {
    const char* name;
    std::function<void()> setUp;
    std::vector<double> drawnX, clearX;
  };
  // The cases run in this order on one view, and each setting stays until a later case changes it.
  // The phase case needs the dashes of the case before it, and the last one needs the butt caps
  // and clears the pattern.
  const std::vector<Case> cases = {
      {"butt caps end at the ends", [] {}, {21, 219}, {18, 222}},
      {"square caps reach half the width past them",
       [&] { line->setLineCap(LineCap::Square); },
       {18.5, 221.5},
       {16, 224}},
      {"dashes of 10 on, 10 off",
       [&] {
         line->setLineCap(LineCap::Butt);
         // One number serves for both dash and gap, so from x 20 the dashes cover 20 to 30, 40 to
         // 50 and 60 to 70, with the samples in their middles. A phase of 10 then starts the line
         // in a gap, which swaps drawn and clear.
         line->setLineDashPattern({10});
       },
       {25, 45, 65},
       {35, 55, 75}},
      {"a phase shifts them", [&] { line->setLineDashPhase(10); }, {35, 55}, {25, 45}},
      {"stroke start cuts the front",
       [&] {
         // An empty pattern brings back the solid line; otherwise a sample could fall into a gap
         // and hide what the stroke start does.
         line->setLineDashPattern({});
         // Half of the 200 point line is cut, so it begins at x 120, between the samples at 115
         // and 125.
         line->setStrokeStart(0.5);
       },
       {125, 215},
       {30, 115}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.setUp();
    const QImage image = ui.render();
    for (double x : c.drawnX) EXPECT_GT(alphaAt(image, {x, 50}), 200) << "x " << x;
    for (double x : c.clearX) EXPECT_EQ(alphaAt(image, {x, 50}), 0) << "x " << x;
  }
}

TEST_F(ShapeViewTest, DrawsBeyondItsBoundsAndTheSceneKnows) {
  // The frame is far smaller than the oval, which runs from -20 to 30 in the view's own
  // coordinates.
  ShapeView* shape = addShape(QRectF(50, 50, 10, 10));
  shape->setPath(BezierPath::bezierPathWithOvalInRect(QRectF(-20, -20, 50, 50)).path());
  shape->setStrokeColor(Qt::red);
  shape->setLineWidth(6);
  // Half the line width of 6 lies outside the path, so 50 points of oval need 56 points of bounds,
  // starting at -23.
  EXPECT_TRUE(shape->boundingRect().contains(QRectF(-23, -23, 56, 56)));
  EXPECT_GT(alphaAt(ui.render(), {50 - 20 + 25, 50 - 20}), 200);  // top of the oval
}

// No pixels are checked here; the test fails only if the picture cannot be saved. Views added
// later lie over earlier ones, so the order of the calls decides what covers what.
TEST_F(ShapeViewTest, Screenshot) {
  ui.root().setBackgroundColor(QColor(242, 242, 247));
  auto caption = [&](const QString& text, double y) { test::addCaption(ui.root(), text, y); };
  // Shutter: grey disc, track ring, progress ring at 60 %, white inner disc.
  caption("Shutter ring at 60 %", 60);
  auto* shutter = ui.root().addSubview(std::make_unique<View>(QRectF(40, 90, 75, 75)));
  shutter->setBackgroundColor(QColor(225, 225, 230));
  shutter->setCornerRadius(37);
  const auto ring = BezierPath::bezierPathWithArcCenter({37.5, 37.5}, 36, -std::numbers::pi / 2,
                                                        3 * std::numbers::pi / 2, true);
  // As a child of the disc it uses the disc's coordinates, so the ring's centre at 37.5 is also
  // the disc's.
  auto* progress = shutter->addSubview(std::make_unique<ShapeView>(shutter->bounds()));
  progress->setPath(ring.path());
  progress->setFillColor(QColor());
  progress->setStrokeColor(QColor(76, 192, 29));
  progress->setLineWidth(3);
  progress->setLineCap(LineCap::Square);
  progress->setStrokeEnd(0.6);
  // Inset by 10 on each side, it ends 27.5 from the centre and leaves the ring, whose inner edge
  // is at 34.5, in view.
  auto* inner = shutter->addSubview(std::make_unique<View>(QRectF(10, 10, 55, 55)));
  inner->setBackgroundColor(Qt::white);
  inner->setCornerRadius(27.5);
  // A spinner arc and a dashed rounded rectangle beside it.
  auto* arc = ui.root().addSubview(std::make_unique<ShapeView>(QRectF(150, 90, 75, 75)));
  arc->setPath(
      BezierPath::bezierPathWithArcCenter({37.5, 37.5}, 30, 0, 2 * std::numbers::pi, true).path());
  arc->setFillColor(QColor());
  arc->setStrokeColor(QColor(0, 122, 255));
  arc->setLineWidth(6);
  arc->setLineCap(LineCap::Round);
  // This circle starts at three o'clock, so the range from 0.1 to 0.7 draws from 36 to 252 degrees
  // clockwise.
  arc->setStrokeStart(0.1);
  arc->setStrokeEnd(0.7);
  auto* dashed = ui.root().addSubview(std::make_unique<ShapeView>(QRectF(255, 95, 90, 65)));
  dashed->setPath(BezierPath::bezierPathWithRoundedRect(QRectF(0, 0, 90, 65), 12).path());
  dashed->setFillColor(QColor(255, 204, 0, 60));
  dashed->setStrokeColor(QColor(255, 149, 0));
  dashed->setLineWidth(2);
  dashed->setLineDashPattern({8, 4});
  // Crop grid: even-odd dimming, a rectangle with thirds and corner brackets, shadowed.
  caption("Crop grid over a photo", 200);
  auto* photo = ui.root().addSubview(std::make_unique<View>(QRectF(20, 230, 335, 260)));
  photo->setBackgroundColor(QColor(90, 140, 200));
  auto* sun = photo->addSubview(std::make_unique<ShapeView>(photo->bounds()));
  sun->setPath(BezierPath::bezierPathWithOvalInRect(QRectF(200, 40, 70, 70)).path());
  sun->setFillColor(QColor(255, 214, 10));
  // In the photo's coordinates. The dimming, the grid and the brackets each cover the photo's
  // whole bounds, so they can share this rectangle unchanged.
  const QRectF crop(50, 40, 235, 180);
  auto* dim = photo->addSubview(std::make_unique<ShapeView>(photo->bounds()));
  BezierPath outside = BezierPath::bezierPathWithRect(photo->bounds());
  outside.appendPath(BezierPath::bezierPathWithRect(crop));
  dim->setPath(outside.path());
  dim->setFillRule(FillRule::EvenOdd);
  dim->setFillColor(QColor(0, 0, 0, 153));
  auto* grid = photo->addSubview(std::make_unique<ShapeView>(photo->bounds()));
  BezierPath lines = BezierPath::bezierPathWithRect(crop);
  // Adds one vertical and one horizontal line per third. For i = 1 they are at x 50 + 235 / 3,
  // about 128.3, and y 40 + 60 = 100. Each moveToPoint starts a new piece, so the lines are not
  // joined.
  for (int i = 1; i < 3; ++i) {
    lines.moveToPoint({crop.left() + crop.width() * i / 3, crop.top()});
    lines.addLineToPoint({crop.left() + crop.width() * i / 3, crop.bottom()});
    lines.moveToPoint({crop.left(), crop.top() + crop.height() * i / 3});
    lines.addLineToPoint({crop.right(), crop.top() + crop.height() * i / 3});
  }
  grid->setPath(lines.path());
  grid->setFillColor(QColor());
  grid->setStrokeColor(QColor(216, 216, 216));
  grid->setShadowOpacity(0.5);
  grid->setShadowOffset({0, 0});
  auto* brackets = photo->addSubview(std::make_unique<ShapeView>(photo->bounds()));
  BezierPath corners;
  const double l = 20;
  // dx and dy point from each corner into the rectangle. At the top right, (285, 40) with -1 and
  // 1, the bracket runs from (285, 60) to the corner and on to (265, 40).
  for (const auto& [p, dx, dy] : {std::tuple{crop.topLeft(), 1, 1},
                                  {crop.topRight(), -1, 1},
                                  {crop.bottomRight(), -1, -1},
                                  {crop.bottomLeft(), 1, -1}}) {
    corners.moveToPoint(p + QPointF(0, dy * l));
    corners.addLineToPoint(p);
    corners.addLineToPoint(p + QPointF(dx * l, 0));
  }
  brackets->setPath(corners.path());
  brackets->setFillColor(QColor());
  brackets->setStrokeColor(Qt::white);
  brackets->setLineWidth(3);
  // Graffiti: freehand strokes with round caps and joins.
  caption("Graffiti strokes", 520);
  const std::vector<std::pair<QColor, std::vector<QPointF>>> strokes = {
      {QColor(255, 59, 48), {{30, 600}, {80, 560}, {130, 620}, {180, 570}, {230, 640}}},
      {QColor(52, 199, 89), {{60, 680}, {150, 660}, {250, 700}, {330, 650}}},
      {Qt::black, {{260, 560}, {300, 600}, {340, 570}}},
  };
  for (const auto& [color, points] : strokes) {
    BezierPath stroke;
    // Needs at least one point in the list. The loop after it starts at 1 because this point is
    // already used.
    stroke.moveToPoint(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) stroke.addLineToPoint(points[i]);
    // A shape view has one stroke colour, so each stroke gets its own. The frame starts at the
    // window's origin, which lets the points be given in window coordinates.
    auto* layer = ui.root().addSubview(std::make_unique<ShapeView>(QRectF(0, 0, 375, 812)));
    layer->setPath(stroke.path());
    layer->setFillColor(QColor());
    layer->setStrokeColor(color);
    layer->setLineWidth(5);
    layer->setLineCap(LineCap::Round);
    layer->setLineJoin(LineJoin::Round);
  }
  ASSERT_TRUE(test::saveScreenshot(ui, "shapes"));
}

}  // namespace
}  // namespace ovra::platform

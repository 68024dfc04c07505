// Gradient views (stops, locations, direction, animated colours), masks on any view (a shape's
// stroke, an image's alpha, animated, and the same through the shown window's scene) and the
// blur-behind effect view (blurs and tints what is behind, not its own subviews, follows what
// moves behind it), checked on rendered pixels; screenshots of each.
#include <gtest/gtest.h>

#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "platform/ui/BezierPath.h"
#include "platform/ui/GradientView.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ShapeView.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewAnimator.h"
#include "platform/ui/VisualEffectView.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/platform-drawing/Screenshots.h"

namespace ovra::platform {
namespace {

using namespace std::chrono_literals;

// Renders are premultiplied: the colour as drawn, with its alpha.
QColor pixel(const QImage& image, const QPointF& point) {
  // Turns a point into a pixel of the default scale 2 render, so (100, 0.5) reads pixel (200, 1).
  // fromRgba keeps the alpha, which the plain QColor(QRgb) constructor would drop.
  return QColor::fromRgba(qUnpremultiply(image.pixel(int(point.x() * 2), int(point.y() * 2))));
}

// Checks each channel on its own, so a failure tells which one is off.
void expectColor(const QColor& got, const QColor& want, int tolerance = 3) {
  EXPECT_NEAR(got.red(), want.red(), tolerance);
  EXPECT_NEAR(got.green(), want.green(), tolerance);
  EXPECT_NEAR(got.blue(), want.blue(), tolerance);
  EXPECT_NEAR(got.alpha(), want.alpha(), tolerance);
}

class DrawingTest : public ::testing::Test {
 protected:
  // Builds the view in place and hands it to the root, which owns it from then on. The returned
  // pointer is only for access, and views added later lie over earlier ones.
  template <class T, class... A>
  T* add(A&&... args) {
    return ui.root().addSubview(std::make_unique<T>(std::forward<A>(args)...));
  }
  test::UiTestDriver ui;
};

// --- Gradient ---------------------------------------------------------------------------------

TEST_F(DrawingTest, GradientStopsFollowLocationsAndDirection) {
  auto* g = add<GradientView>(QRectF(0, 0, 200, 100));
  struct Case {
    const char* name;
    std::vector<QColor> colors;
    std::vector<double> locations;
    QPointF start, end;
    std::vector<std::pair<QPointF, QColor>> samples;
  };
  const QColor red(255, 0, 0), blue(0, 0, 255), white(255, 255, 255);
  // With locations 0.25 and 0.75 on a view 100 high, y = 10 lies before the first stop and stays
  // red, y = 90 lies past the last and stays blue, and y = 50 is (0.5 - 0.25) / 0.5 = half way, so
  // 128, 0, 128.
  const std::vector<Case> cases = {
      {"top to bottom by default, spread evenly",
       {red, blue},
       {},
       {0.5, 0},
       {0.5, 1},
       {{{100, 0.5}, red}, {{100, 50}, QColor(128, 0, 128)}, {{100, 99.5}, blue}}},
      {"locations move the stops; the ends continue",
       {red, blue},
       {0.25, 0.75},
       {0.5, 0},
       {0.5, 1},
       {{{100, 10}, red}, {{100, 50}, QColor(128, 0, 128)}, {{100, 90}, blue}}},
      {"left to right, three colours",
       {red, white, blue},
       {},
       {0, 0.5},
       {1, 0.5},
       {{{1, 50}, red}, {{100, 50}, white}, {{199, 50}, blue}}},
      {"one colour fills", {blue}, {}, {0.5, 0}, {0.5, 1}, {{{10, 10}, blue}, {{190, 90}, blue}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One view serves every case, so each case sets all four properties; one left out would carry
    // over from the case before.
    g->setColors(c.colors);
    g->setLocations(c.locations);
    g->setStartPoint(c.start);
    g->setEndPoint(c.end);
    const QImage image = ui.render();
    for (const auto& [at, want] : c.samples) {
      expectColor(pixel(image, at), want, 4);
      // colorAt must agree with the drawn pixel. The same point works for both because the view
      // sits at the root's origin.
      expectColor(g->colorAt(at), want, 4);
    }
  }
  g->setColors({});
  EXPECT_EQ(qAlpha(ui.render().pixel(100, 100)), 0);  // no colours: nothing drawn
}

TEST_F(DrawingTest, GradientColoursAnimate) {
  auto* g = add<GradientView>(QRectF(0, 0, 100, 100));
  g->setColors({QColor(0, 0, 0), QColor(0, 0, 0)});
  ui.drain();
  View::animate(1s, 0s, kViewAnimationOptionCurveLinear, [&] {
    g->setColors({QColor(200, 0, 0), QColor(0, 200, 0)});
  });
  ui.advance(500ms);
  const auto shown = g->presentationColors();
  ASSERT_EQ(shown.size(), 2u);
  // Half of a linear second has passed, so each channel heading from 0 to 200 is at 100.
  expectColor(shown[0], QColor(100, 0, 0), 1);
  expectColor(shown[1], QColor(0, 100, 0), 1);
  // The render must use the colours in motion, not the model's. One point down of 100 is about 1%
  // of the way to the second stop, well inside the tolerance.
  expectColor(pixel(ui.render(), {50, 1}), QColor(100, 0, 0), 3);
}

// --- Mask -----------------------------------------------------------------------------------

// The shutter's green ring: a gradient masked by a stroked circle.
struct Ring {
  // Neither pointer owns: the parent holds the gradient and the gradient holds its mask, so both
  // are good only while the gradient lives.
  GradientView* gradient;
  ShapeView* mask;
};

Ring addRing(View& parent, const QRectF& frame) {
  auto* gradient = parent.addSubview(std::make_unique<GradientView>(frame));
  gradient->setColors({QColor(76, 192, 29), QColor(76, 192, 29)});
  auto mask = std::make_unique<ShapeView>(gradient->bounds());
  // The stroke straddles its path, so the radius is drawn in by half the line width: for a width
  // of 75 it is 36, and the 3 point line covers 34.5 to 37.5, just touching the frame.
  const double r = (frame.width() - 3) / 2;
  // One full clockwise turn from twelve o'clock, so a stroke end of f shows the first f of the
  // ring counted from the top.
  mask->setPath(BezierPath::bezierPathWithArcCenter(gradient->bounds().center(), r,
                                                    -std::numbers::pi / 2, 3 * std::numbers::pi / 2,
                                                    true)
                    .path());
  // An invalid colour means no fill. A filled circle would let the gradient show through the
  // middle of the ring.
  mask->setFillColor(QColor());
  // Only the opacity of the stroke matters to the mask; the ring's green comes from the gradient.
  mask->setStrokeColor(Qt::black);
  mask->setLineWidth(3);
  mask->setStrokeEnd(0);
  // Taken before the move below, which leaves mask empty.
  ShapeView* shape = mask.get();
  gradient->setMaskView(std::move(mask));
  return {gradient, shape};
}

TEST_F(DrawingTest, AShapeMaskShowsOnlyItsStrokeAndFollowsItsAnimation) {
  Ring ring = addRing(ui.root(), QRectF(100, 100, 75, 75));
  ui.drain();
  const QPointF centre(137.5, 137.5);
  // Maps a fraction of the turn to the middle of the stroke, matching the arc in addRing: 0 is the
  // top, 0.25 the right at (173.5, 137.5), 0.75 the left.
  auto onRing = [&](double f) {
    const double a = -std::numbers::pi / 2 + 2 * std::numbers::pi * f;
    return centre + 36 * QPointF(std::cos(a), std::sin(a));
  };
  EXPECT_EQ(pixel(ui.render(), onRing(0.1)).alpha(), 0);  // stroke end 0: nothing
  View::animate(1s, 0s, kViewAnimationOptionCurveLinear, [&] { ring.mask->setStrokeEnd(1); });
  ui.advance(500ms);
  QImage image = ui.render();
  // The stroke end stands at 0.5, so 0.2 is already drawn and 0.75 is still bare.
  expectColor(pixel(image, onRing(0.2)), QColor(76, 192, 29), 3);
  EXPECT_EQ(pixel(image, onRing(0.75)).alpha(), 0);
  EXPECT_EQ(pixel(image, centre).alpha(), 0);  // inside the ring: masked away
  // 1.1 seconds in all, past the end of the animation, so the whole ring is drawn.
  ui.advance(600ms);
  image = ui.render();
  expectColor(pixel(image, onRing(0.75)), QColor(76, 192, 29), 3);
  // The mask is no subview and takes no touches; the masked view is hit as before.
  EXPECT_TRUE(ring.gradient->subviews().empty());
  EXPECT_EQ(ui.viewAt(centre), ring.gradient);
}

TEST_F(DrawingTest, AMaskStopsAnimatingWhenItsViewLeavesTheTree) {
  Ring ring = addRing(ui.root(), QRectF(100, 100, 75, 75));
  std::vector<bool> completions;
  // A repeating animation does not run out by itself, so the completion below can only come from
  // the view leaving the tree.
  View::animate(
      1s, 0s, kViewAnimationOptionRepeat, [&] { ring.mask->setStrokeEnd(1); },
      [&](bool finished) { completions.push_back(finished); });
  ui.advance(300ms);
  // Holding the view keeps the mask alive too, which shows that leaving the tree is enough to end
  // the animation, without anything being destroyed.
  std::unique_ptr<View> kept = ring.gradient->takeFromSuperview();  // alive, out of the tree
  ui.advance(100ms);
  EXPECT_EQ(completions, std::vector<bool>{false});
  EXPECT_EQ(ViewAnimator::shared().runningAnimationCount(), 0u);
}

TEST_F(DrawingTest, AnImageMaskKeepsItsAlpha) {
  auto* red = add<View>(QRectF(0, 0, 100, 100));
  red->setBackgroundColor(Qt::red);
  auto* child = red->addSubview(std::make_unique<View>(QRectF(50, 0, 50, 100)));
  child->setBackgroundColor(Qt::blue);  // subviews are masked with their superview
  // Two pixels stretched over the mask: the left side opaque, the right side half transparent. The
  // samples at x = 10 and x = 90 stay clear of the middle, where scaling may blend the two.
  QImage alpha(2, 1, QImage::Format_ARGB32);
  alpha.setPixel(0, 0, qRgba(0, 0, 0, 255));
  alpha.setPixel(1, 0, qRgba(0, 0, 0, 128));
  // Half as high as the view it masks, so everything below y = 50 falls outside the mask and
  // vanishes.
  auto mask = std::make_unique<ImageView>(QRectF(0, 0, 100, 50));
  mask->setImage(Image(alpha));
  mask->setContentMode(ContentMode::ScaleToFill);
  red->setMaskView(std::move(mask));
  const QImage image = ui.render();
  EXPECT_EQ(pixel(image, {10, 10}).alpha(), 255);
  EXPECT_EQ(pixel(image, {10, 10}).red(), 255);
  EXPECT_NEAR(pixel(image, {90, 10}).alpha(), 128, 3);
  // The mask scales the alpha and leaves the hue: once unpremultiplied, the child's blue is still
  // nearly full.
  EXPECT_GT(pixel(image, {90, 10}).blue(), 200);
  EXPECT_EQ(pixel(image, {10, 75}).alpha(), 0);  // outside the mask's frame
  // Removing the mask shows all again.
  red->setMaskView(nullptr);
  EXPECT_EQ(pixel(ui.render(), {10, 75}).alpha(), 255);
}

TEST_F(DrawingTest, ShownWindowsMaskThroughTheScene) {
  Ring ring = addRing(ui.root(), QRectF(100, 100, 75, 75));
  ring.mask->setStrokeEnd(0.5);
  ui.drain();
  QImage scene(375, 812, QImage::Format_ARGB32_Premultiplied);
  scene.fill(Qt::transparent);
  {
    QPainter painter(&scene);
    ui.window().scene().render(&painter, QRectF(0, 0, 375, 812), QRectF(0, 0, 375, 812));
  }
  // Scale 1 makes a pixel here the same place as a pixel of the scene image; the default render
  // would be twice as large.
  const QImage offscreen = ui.render(nullptr, 1);
  // The top, right, left and centre of the ring. The wide tolerance leaves room for the two ways
  // of drawing to differ on edge pixels, such as at the top, where the stroke begins.
  for (const QPointF& p : {QPointF(137.5, 101.5), QPointF(173.5, 137.5), QPointF(101.5, 137.5),
                           QPointF(137.5, 137.5)}) {
    SCOPED_TRACE(QString("%1,%2").arg(p.x()).arg(p.y()).toStdString());
    EXPECT_NEAR(qAlpha(scene.pixel(p.toPoint())), qAlpha(offscreen.pixel(p.toPoint())), 40);
  }
  // With a stroke end of 0.5 the ring runs from the top over the right side to the bottom.
  // Comparing the two images alone would also pass if both were blank, so these lines pin what
  // must show.
  EXPECT_GT(qAlpha(scene.pixel(173, 137)), 150);  // drawn half: the right side
  EXPECT_EQ(qAlpha(scene.pixel(101, 137)), 0);    // not the left
}

// --- Blur -----------------------------------------------------------------------------------

TEST_F(DrawingTest, BlurSoftensAndTintsWhatIsBehindButNotItsOwnSubviews) {
  ui.root().setBackgroundColor(Qt::white);
  auto* black = add<View>(QRectF(0, 0, 187.5, 812));  // a hard edge at x = 187.5
  black->setBackgroundColor(Qt::black);
  // Spans x from 37.5 to 337.5, so the black edge runs through its middle. It is added after the
  // black view and so has it behind.
  auto* blur = add<VisualEffectView>(BlurEffectStyle::Light, QRectF(37.5, 300, 300, 200));
  // Covers (37.5, 300) to (57.5, 320) in the root. The samples at the end lie half a point inside
  // two opposite corners, where any blurring would mix in the backdrop.
  auto* sharp = blur->addSubview(std::make_unique<View>(QRectF(0, 0, 20, 20)));
  sharp->setBackgroundColor(Qt::red);
  const QImage image = ui.render();
  // Outside the blur the edge is hard; inside, the sides blend across it.
  EXPECT_EQ(pixel(image, {185, 100}).red(), 0);
  EXPECT_EQ(pixel(image, {190, 100}).red(), 255);
  // Both samples are 5.5 points from the edge, one on each side. White under this tint stays 255,
  // so a right side below 235 means black has bled across.
  const int leftOfEdge = pixel(image, {182, 400}).red();
  const int rightOfEdge = pixel(image, {193, 400}).red();
  EXPECT_GT(leftOfEdge, 60);
  EXPECT_LT(rightOfEdge, 235);
  EXPECT_LT(leftOfEdge, rightOfEdge);
  // Far from the edge: the backdrop under the light tint.
  const QColor tint = VisualEffectView::tintColor(BlurEffectStyle::Light);
  // Far from the edge the blur sees only black, and a white tint of alpha a over black gives 255 *
  // a / 255 = a.
  EXPECT_NEAR(pixel(image, {45, 400}).red(), tint.alpha() * 255 / 255, 6);
  EXPECT_EQ(pixel(image, {330, 400}).red(), 255);
  // Its own subviews are drawn on top, sharp.
  expectColor(pixel(image, {38, 300.5}), QColor(255, 0, 0));
  expectColor(pixel(image, {57, 319.5}), QColor(255, 0, 0));
}

TEST_F(DrawingTest, BlurFollowsWhatMovesBehindIt) {
  ui.root().setBackgroundColor(Qt::white);
  // Starts at x 0 to 100, clear of the effect view, which begins at 200.
  auto* block = add<View>(QRectF(0, 300, 100, 200));
  block->setBackgroundColor(Qt::black);
  auto* blur = add<VisualEffectView>(BlurEffectStyle::Dark, QRectF(200, 300, 175, 200));
  const int before = pixel(ui.render(), {290, 400}).red();
  // Now spans 220 to 360, putting the sample at x = 290 in its middle, 70 points from either side.
  block->setFrame(QRectF(220, 300, 140, 200));  // slides under the effect view
  const int after = pixel(ui.render(), {290, 400}).red();
  // Demands a drop of more than 20 levels, so a rounding difference cannot pass for movement.
  EXPECT_LT(after + 20, before);
  blur->setEffect(std::nullopt);  // no effect: the block shows as it is
  // Exactly 0 means that neither blur nor tint is left over the black block.
  EXPECT_EQ(pixel(ui.render(), {290, 400}).red(), 0);
}

// --- Screenshots ------------------------------------------------------------------------------

using test::addCaption;

// The screenshot tests check only that the file is saved; the look is left to people.
TEST_F(DrawingTest, GradientScreenshot) {
  ui.root().setBackgroundColor(Qt::white);
  struct Swatch {
    QString caption;
    std::vector<QColor> colors;
    std::vector<double> locations;
    QPointF start, end;
  };
  const std::vector<Swatch> swatches = {
      {"Top to bottom, two stops",
       {QColor(76, 192, 29), QColor(0, 122, 255)},
       {},
       {0.5, 0},
       {0.5, 1}},
      {"Left to right, three stops",
       {QColor(255, 59, 48), QColor(255, 204, 0), QColor(52, 199, 89)},
       {},
       {0, 0.5},
       {1, 0.5}},
      {"Diagonal, stops at 0.2 and 0.8",
       {QColor(88, 86, 214), QColor(255, 45, 85)},
       {0.2, 0.8},
       {0, 0},
       {1, 1}},
      {"Clear to black (a shade over photos)",
       {QColor(0, 0, 0, 0), QColor(0, 0, 0, 200)},
       {},
       {0.5, 0},
       {0.5, 1}},
  };
  double y = 60;
  for (const Swatch& s : swatches) {
    addCaption(ui.root(), s.caption, y);
    auto* g = add<GradientView>(QRectF(20, y + 26, 335, 130));
    g->setColors(s.colors);
    g->setLocations(s.locations);
    g->setStartPoint(s.start);
    g->setEndPoint(s.end);
    g->setCornerRadius(10);
    g->setClipsToBounds(true);
    // Caption offset and swatch take 26 + 130 = 156 points, which leaves a gap of 24. The fourth
    // swatch ends at 756, inside the 812 of the window.
    y += 180;
  }
  ASSERT_TRUE(test::saveScreenshot(ui, "gradient"));
}

TEST_F(DrawingTest, MaskScreenshot) {
  ui.root().setBackgroundColor(QColor(242, 242, 247));
  addCaption(ui.root(), "Gradient ring masked by a stroke at 0.3, 0.65, 1", 60);
  const double ends[] = {0.3, 0.65, 1.0};
  for (int i = 0; i < 3; ++i) {
    auto* disc = add<View>(QRectF(35 + i * 110, 100, 75, 75));
    disc->setBackgroundColor(QColor(225, 225, 230));
    disc->setCornerRadius(37);
    // The ring goes inside the disc, so it takes the disc's bounds rather than its frame, which
    // would shift it by the disc's position.
    Ring ring = addRing(*disc, disc->bounds());
    ring.mask->setStrokeEnd(ends[i]);
    // Added after the ring and 27.5 in radius, while the ring starts at 34.5, so 7 points of grey
    // disc show between them.
    auto* inner = disc->addSubview(std::make_unique<View>(QRectF(10, 10, 55, 55)));
    inner->setBackgroundColor(Qt::white);
    inner->setCornerRadius(27.5);
  }
  addCaption(ui.root(), "A photo masked by a star path (even-odd)", 220);
  auto* photo = add<GradientView>(QRectF(62, 250, 250, 250));
  photo->setColors({QColor(255, 149, 0), QColor(175, 82, 222)});
  photo->setStartPoint({0, 0});
  photo->setEndPoint({1, 1});
  auto star = std::make_unique<ShapeView>(photo->bounds());
  BezierPath path;
  for (int i = 0; i < 5; ++i) {
    // Each step turns 4π/5, or 144 degrees, and so skips a corner: five lines that cross each
    // other draw the star in one closed path.
    const double a = -std::numbers::pi / 2 + i * 4 * std::numbers::pi / 5;
    // The centre sits 5 points below the middle because a star reaches 120 up but only about 97
    // down, giving y from 10 to 227.
    const QPointF p(125 + 120 * std::cos(a), 130 + 120 * std::sin(a));
    if (i == 0) {
      path.moveToPoint(p);
    } else {
      path.addLineToPoint(p);
    }
  }
  path.closePath();
  star->setPath(path.path());
  // The path winds twice around the inner pentagon, so even-odd leaves it out and the photo has a
  // hole there; a non-zero rule would fill it.
  star->setFillRule(FillRule::EvenOdd);
  photo->setMaskView(std::move(star));
  addCaption(ui.root(), "A panel faded out by an image's alpha", 540);
  auto* panel = add<View>(QRectF(20, 570, 335, 150));
  panel->setBackgroundColor(QColor(0, 122, 255));
  // Added to the panel and not to the root, so the mask fades the words as well.
  auto* text = addCaption(*panel, "Masked subviews fade with it", 16);
  text->setTextColor(Qt::white);
  QImage fade(256, 1, QImage::Format_ARGB32);
  // One pixel for each alpha level, from 255 at the left to 0 at the right; ScaleToFill then
  // stretches the row over the whole panel.
  for (int x = 0; x < 256; ++x) fade.setPixel(x, 0, qRgba(0, 0, 0, 255 - x));
  auto mask = std::make_unique<ImageView>(panel->bounds());
  mask->setImage(Image(fade));
  mask->setContentMode(ContentMode::ScaleToFill);
  panel->setMaskView(std::move(mask));
  ASSERT_TRUE(test::saveScreenshot(ui, "mask"));
}

TEST_F(DrawingTest, BlurScreenshot) {
  // A busy backdrop: stripes, discs and text, with three effect views over it.
  auto* backdrop = add<GradientView>(QRectF(0, 0, 375, 812));
  backdrop->setColors({QColor(255, 204, 0), QColor(255, 45, 85), QColor(88, 86, 214)});
  for (int i = 0; i < 9; ++i) {
    auto* stripe = add<View>(QRectF(0, 40 + i * 90, 375, 30));
    stripe->setBackgroundColor(i % 2 ? QColor(255, 255, 255, 200) : QColor(0, 0, 0, 160));
    // The remainder scatters the discs across the width: i = 4 gives 268 and i = 5 wraps to 35.
    // The furthest one ends at 358, within the 375 of the window.
    auto* disc = add<View>(QRectF(30 + (i * 67) % 300, 20 + i * 88, 60, 60));
    disc->setBackgroundColor(QColor(52, 199, 89));
    disc->setCornerRadius(30);
    addCaption(ui.root(), "Behind the blur: stripes, discs and words", 76 + i * 90)
        ->setTextColor(Qt::black);
  }
  const std::vector<std::pair<BlurEffectStyle, QString>> styles = {
      {BlurEffectStyle::ExtraLight, "Extra light (the editor's buttons)"},
      {BlurEffectStyle::Light, "Light (boards)"},
      {BlurEffectStyle::Dark, "Dark (HUDs)"},
  };
  double y = 120;
  for (const auto& [style, name] : styles) {
    // Added after the whole backdrop, so all of it lies behind. Steps of 210 for views 150 high
    // leave 60 points of plain backdrop between them to compare with.
    auto* effect = add<VisualEffectView>(style, QRectF(30, y, 315, 150));
    effect->setCornerRadius(14);
    effect->setClipsToBounds(true);
    auto* label = addCaption(*effect, name, 16);
    // A caption comes 335 wide, more than the effect view's 315, so it is narrowed to 283, which
    // leaves 16 on each side.
    label->setFrame(QRectF(16, 16, 283, 24));
    label->setFont(FontAliases::shared().boldSystemFont(17));
    label->setTextColor(style == BlurEffectStyle::Dark ? Qt::white : Qt::black);
    y += 210;
  }
  ASSERT_TRUE(test::saveScreenshot(ui, "blur"));
}

}  // namespace
}  // namespace ovra::platform

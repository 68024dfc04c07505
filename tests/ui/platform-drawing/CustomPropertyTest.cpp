// Properties a view declares (AnimatableProperty) animate with the block that sets them: their
// own way of mixing values, the block's curve and delay, one completion shared with built-in
// properties, supersession from the shown value, retargeting outside a block, and a view
// destroyed mid-animation. Also the path of a shape view moving point by point.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "platform/ui/AnimatableProperty.h"
#include "platform/ui/BezierPath.h"
#include "platform/ui/ShapeView.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewAnimator.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {

using namespace std::chrono_literals;

// A step count that mixes to whole steps only (a custom type with its own mix).
struct Steps {
  int count = 0;
  bool operator==(const Steps&) const = default;
};

// A dial with a declared angle (default mix) and step count (its own mix).
class Dial : public View {
 public:
  Dial()
      : View(QRectF(0, 0, 40, 40)),
        angle_(*this, 0.0),
        steps_(*this, Steps{}, [](const Steps& a, const Steps& b, double t) {
          return Steps{a.count + int((b.count - a.count) * t)};  // truncates towards a
        }) {}
  AnimatableProperty<double> angle_;
  AnimatableProperty<Steps> steps_;
};

class CustomPropertyTest : public ::testing::Test {
 protected:
  Dial* addDial() {
    auto* dial = ui.root().addSubview(std::make_unique<Dial>());
    ui.drain();
    return dial;
  }
  test::UiTestDriver ui;
};

TEST_F(CustomPropertyTest, DeclaredPropertiesFollowTheBlockWithTheirOwnMix) {
  Dial* dial = addDial();
  std::vector<bool> completions;
  View::animate(
      1s, 200ms, kViewAnimationOptionCurveLinear,
      [&] {
        dial->angle_.set(90);
        dial->steps_.set(Steps{10});
        dial->setAlpha(0);
      },
      [&](bool finished) { completions.push_back(finished); });
  EXPECT_DOUBLE_EQ(dial->angle_.value(), 90);  // the model at once
  EXPECT_EQ(dial->steps_.value().count, 10);
  EXPECT_TRUE(dial->isAnimating());
  ui.advance(100ms);  // still delayed: the start shows
  EXPECT_DOUBLE_EQ(dial->angle_.presentation(), 0);
  ui.advance(450ms);  // 35% in
  EXPECT_NEAR(dial->angle_.presentation(), 31.5, 1e-9);
  EXPECT_EQ(dial->steps_.presentation().count, 3);  // the declared mix, not a rounded one
  EXPECT_NEAR(dial->presentationAlpha(), 0.65, 1e-9);
  ui.advance(650ms);
  EXPECT_DOUBLE_EQ(dial->angle_.presentation(), 90);
  EXPECT_FALSE(dial->isAnimating());
  EXPECT_EQ(completions, std::vector<bool>{true});  // one completion for all three
}

TEST_F(CustomPropertyTest, SupersedingStartsFromTheModelOrFromWhatIsShown) {
  struct Case {
    const char* name;
    unsigned options;
    double startOfSecond;  // where the second animation starts
  };
  const Case cases[] = {
      {"default: from the first one's target", kViewAnimationOptionCurveLinear, 100},
      {"begin from current state: from the shown value",
       kViewAnimationOptionCurveLinear | kViewAnimationOptionBeginFromCurrentState, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dial* dial = addDial();
    std::vector<bool> first;
    View::animate(
        1s, 0s, kViewAnimationOptionCurveLinear, [&] { dial->angle_.set(100); },
        [&](bool finished) { first.push_back(finished); });
    ui.advance(500ms);
    View::animate(1s, 0s, c.options, [&] { dial->angle_.set(0); });
    EXPECT_NEAR(dial->angle_.presentation(), c.startOfSecond, 1e-9);
    ui.drain();
    EXPECT_EQ(first, std::vector<bool>{false});
    ui.advance(500ms);
    EXPECT_NEAR(dial->angle_.presentation(), c.startOfSecond / 2, 1e-9);
    ui.advance(600ms);
    dial->removeFromSuperview();
  }
}

TEST_F(CustomPropertyTest, SettingOutsideABlockRetargetsTheRunningAnimation) {
  Dial* dial = addDial();
  View::animate(1s, 0s, kViewAnimationOptionCurveLinear, [&] { dial->angle_.set(100); });
  ui.advance(500ms);
  dial->angle_.set(200);  // no block: the model moves, the animation heads there
  EXPECT_NEAR(dial->angle_.presentation(), 100, 1e-9);  // half way from 0 to 200
  ui.advance(600ms);
  EXPECT_DOUBLE_EQ(dial->angle_.presentation(), 200);
}

TEST_F(CustomPropertyTest, AViewDestroyedMidAnimationCompletesUnfinished) {
  auto dial = std::make_unique<Dial>();
  ui.root().addSubview(dial.get());
  std::vector<bool> completions;
  View::animate(
      1s, [&] { dial->angle_.set(30); }, [&](bool finished) { completions.push_back(finished); });
  ui.advance(300ms);
  dial.reset();
  ui.advance(2s);
  EXPECT_EQ(completions, std::vector<bool>{false});
  EXPECT_EQ(ViewAnimator::shared().runningAnimationCount(), 0u);
  EXPECT_FALSE(ViewAnimator::shared().isFrameScheduled());
}

TEST_F(CustomPropertyTest, PathsOfTheSameShapeMovePointByPointOthersJump) {
  auto* shape = ui.root().addSubview(std::make_unique<ShapeView>(QRectF(0, 0, 300, 300)));
  shape->setPath(BezierPath::bezierPathWithRect(QRectF(0, 0, 100, 100)).path());
  ui.drain();
  View::animate(1s, 0s, kViewAnimationOptionCurveLinear, [&] {
    shape->setPath(BezierPath::bezierPathWithRect(QRectF(100, 50, 200, 100)).path());
  });
  ui.advance(500ms);
  EXPECT_EQ(shape->presentationPath().controlPointRect(), QRectF(50, 25, 150, 100));
  // A path of other elements cannot be mixed with it: it shows at once.
  View::animate(1s, [&] {
    shape->setPath(BezierPath::bezierPathWithOvalInRect(QRectF(0, 0, 10, 10)).path());
  });
  EXPECT_EQ(shape->presentationPath().controlPointRect(), QRectF(0, 0, 10, 10));
  ui.advance(1s);
}

}  // namespace
}  // namespace ovra::platform

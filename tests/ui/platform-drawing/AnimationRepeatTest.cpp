// Repeat and autoreverse of view animations on the virtual clock, for a built-in property
// (alpha, as a recording pulse) and a declared one (a shape's stroke end, as a spinner's arc):
// where the presentation is at each moment, when (and whether) the completion runs, and that
// the frame timer goes away once the animation is removed.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ShapeView.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewAnimator.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {

using namespace std::chrono_literals;
using Ms = std::chrono::milliseconds;

// Steps a virtual clock through repeating and reversing animations and compares the value on
// screen with the expected one at chosen moments. A setter called in an animation block changes
// the model at once, while the presentation getters report the value in flight; once an animation
// ends or is removed, the two agree again. The first test runs a table of cases against each
// animated property, and the others cover endless animations that are cut short and nested blocks.
// The animator is shared by the whole process, so each test finishes by checking that it left
// nothing running and no frame scheduled.
constexpr double kForever = std::numeric_limits<double>::infinity();

// One animated quantity going from 0 to 1: how to set it and how to read what is shown.
struct Subject {
  std::string name;
  std::function<void(View&, double)> set;
  std::function<double(View&)> shown;
};

// The stroke end pair casts its argument, so it works only on a ShapeView, which is what addShape
// provides.
std::vector<Subject> subjects() {
  return {
      {"alpha", [](View& v, double x) { v.setAlpha(x); },
       [](View& v) { return v.presentationAlpha(); }},
      {"strokeEnd", [](View& v, double x) { static_cast<ShapeView&>(v).setStrokeEnd(x); },
       [](View& v) { return static_cast<ShapeView&>(v).presentationStrokeEnd(); }},
  };
}

struct Case {
  std::string name;
  unsigned options;
  double repeatCount;  // 0: no modifyAnimations
  // Used only when repeatCount is not 0; otherwise the options alone decide about reversing.
  bool autoreverses;
  // Times must ascend, because the clock is only moved forwards from one sample to the next.
  std::vector<std::pair<Ms, double>> samples;  // time since start → shown value
  std::optional<Ms> completesAt;               // nullopt: runs until removed
};

class AnimationRepeatTest : public ::testing::Test {
 protected:
  ShapeView* addShape() {
    auto* shape = ui.root().addSubview(std::make_unique<ShapeView>(QRectF(0, 0, 100, 100)));
    ui.drain();
    return shape;
  }
  // Both conditions matter: an animator with no animations left but a frame still scheduled would
  // keep waking up for nothing.
  bool idle() {
    return ViewAnimator::shared().runningAnimationCount() == 0 &&
           !ViewAnimator::shared().isFrameScheduled();
  }
  test::UiTestDriver ui;
};

TEST_F(AnimationRepeatTest, CyclesForwardsAndBackAsAsked) {
  const unsigned linear = kViewAnimationOptionCurveLinear;
  // Each leg lasts one second. Plain repetition shows the fraction of the current second, so 5750
  // ms gives 0.75. With autoreverse a cycle takes two seconds: 3250 ms is 1250 ms into its cycle,
  // 250 ms into the way back, which gives 0.75. Two and a half cycles stop at about 0.5 and then
  // jump to the model value of 1.
  const std::vector<Case> cases = {
      {"repeat for ever",
       linear | kViewAnimationOptionRepeat,
       0,
       false,
       {{250ms, 0.25}, {1250ms, 0.25}, {5750ms, 0.75}},
       std::nullopt},
      {"autoreverse once: there and back, then the model",
       linear | kViewAnimationOptionAutoreverse,
       0,
       false,
       {{500ms, 0.5}, {1250ms, 0.75}, {1750ms, 0.25}, {2000ms, 1.0}, {3000ms, 1.0}},
       2000ms},
      {"repeat and autoreverse for ever",
       linear | kViewAnimationOptionRepeat | kViewAnimationOptionAutoreverse,
       0,
       false,
       {{2250ms, 0.25}, {3250ms, 0.75}, {10500ms, 0.5}},
       std::nullopt},
      {"two and a half cycles end part way, then show the model",
       linear,
       2.5,
       false,
       {{1250ms, 0.25}, {2250ms, 0.25}, {2499ms, 0.499}, {2500ms, 1.0}},
       2500ms},
      {"one autoreversing cycle through modifyAnimations",
       linear,
       1,
       true,
       {{600ms, 0.6}, {1600ms, 0.4}, {2000ms, 1.0}},
       2000ms},
      {"for ever through modifyAnimations", linear, kForever, false, {{7300ms, 0.3}}, std::nullopt},
  };
  for (const Subject& subject : subjects()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(subject.name + ": " + c.name);
      ShapeView* view = addShape();
      // Set outside any animation block, so the value starts at 0 without being animated itself.
      subject.set(*view, 0);
      std::vector<bool> completions;
      const auto start = ui.queue().now();
      View::animate(
          1s, 0s, c.options,
          [&] {
            if (c.repeatCount == 0) {
              subject.set(*view, 1);
              return;
            }
            // The count and the reversing apply to what is set inside this inner closure, so the
            // setter has to be called there.
            View::modifyAnimations(c.repeatCount, c.autoreverses, [&] { subject.set(*view, 1); });
          },
          [&](bool finished) { completions.push_back(finished); });
      for (const auto& [at, expected] : c.samples) {
        // Advancing takes a duration, so the distance to the absolute sample time is computed.
        // After the sample at 250 ms, the one at 1250 ms needs a step of 1000 ms, and rounding
        // cannot build up.
        ui.advance(start + at - ui.queue().now());
        EXPECT_NEAR(subject.shown(*view), expected, 1e-3) << "at " << at.count() << " ms";
        // The end itself counts as over: at exactly 2000 ms of a 2000 ms animation the completion
        // must already have run.
        const bool over = c.completesAt && at >= *c.completesAt;
        EXPECT_EQ(completions.size(), over ? 1u : 0u) << "at " << at.count() << " ms";
      }
      if (c.completesAt) {
        ASSERT_EQ(completions, std::vector<bool>{true});
      } else {
        // Only removing the animation ends it, unfinished; the model shows at once.
        view->removeAllAnimations();
        // Checked before draining, to show that the model value appears without waiting for the
        // queue. The completion is looked at only after the drain.
        EXPECT_DOUBLE_EQ(subject.shown(*view), 1.0);
        ui.drain();
        EXPECT_EQ(completions, std::vector<bool>{false});
      }
      EXPECT_TRUE(idle());
      view->removeFromSuperview();
      ui.drain();
    }
  }
}

TEST_F(AnimationRepeatTest, EndlessAnimationsEndUnfinishedWhenTheirViewGoes) {
  struct Ending {
    std::string name;
    std::function<void(test::UiTestDriver&, std::unique_ptr<ShapeView>&)> end;
  };
  const std::vector<Ending> endings = {
      {"removed from its superview",
       [](test::UiTestDriver&, std::unique_ptr<ShapeView>& view) { view->removeFromSuperview(); }},
      {"destroyed", [](test::UiTestDriver&, std::unique_ptr<ShapeView>& view) { view.reset(); }},
      {"superseded by a plain animation",
       [](test::UiTestDriver&, std::unique_ptr<ShapeView>& view) {
         // Both properties of the endless block are animated again, so that neither keeps its old
         // repeating animation.
         View::animate(100ms, [&] {
           view->setAlpha(0.5);
           view->setStrokeEnd(0.5);
         });
       }},
  };
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.name);
    // The test owns the view, so an ending can destroy it through the reference it is given, and
    // removal from the superview does not.
    auto owned = std::make_unique<ShapeView>(QRectF(0, 0, 50, 50));
    ui.root().addSubview(owned.get());
    std::vector<bool> completions;
    View::animate(
        400ms, 0s, kViewAnimationOptionRepeat | kViewAnimationOptionAutoreverse,
        [&] {
          owned->setAlpha(0.2);
          owned->setStrokeEnd(0.1);
        },
        [&](bool finished) { completions.push_back(finished); });
    // A full cycle takes 800 ms, so this passes three complete cycles without the completion being
    // called.
    ui.advance(3s);
    EXPECT_TRUE(completions.empty());
    ending.end(ui, owned);
    ui.advance(1s);
    // One block reports once, although it animated two properties.
    EXPECT_EQ(completions, std::vector<bool>{false});
    // The pointer is null when the ending destroyed the view.
    if (owned) {
      owned->removeFromSuperview();
      owned.reset();
    }
    ui.advance(1s);
    EXPECT_TRUE(idle());
  }
}

TEST_F(AnimationRepeatTest, NestedBlocksInheritRepeatUnlessTheySetTheirOwn) {
  View* outer = ui.root().addSubview(std::make_unique<View>(QRectF(0, 0, 10, 10)));
  View* plain = ui.root().addSubview(std::make_unique<View>(QRectF(0, 0, 10, 10)));
  View* own = ui.root().addSubview(std::make_unique<View>(QRectF(0, 0, 10, 10)));
  ui.drain();
  View::animate(1s, 0s, kViewAnimationOptionCurveLinear | kViewAnimationOptionRepeat, [&] {
    outer->setAlpha(0);
    // Names no options of its own, so it takes over the endless repeat of the enclosing block.
    View::animate(1s, [&] { plain->setAlpha(0); });
    // Gives its own options, which replace the inherited repeat: one second there, one back, then
    // done.
    View::animate(1s, 0s, kViewAnimationOptionAutoreverse, [&] { own->setAlpha(0); });
  });
  // Alpha runs from 1 to 0. At 1500 ms the repeating views are halfway through their second run
  // and the reversing one is halfway back, so all three show 0.5. At 2500 ms the repeating ones
  // are halfway again, while the reversing one ended at 2000 ms.
  ui.advance(1500ms);
  EXPECT_NEAR(outer->presentationAlpha(), 0.5, 1e-9);
  EXPECT_NEAR(plain->presentationAlpha(), 0.5, 1e-9);  // repeating with the outer block
  EXPECT_NEAR(own->presentationAlpha(), 0.5, 1e-9);    // on its way back, once
  ui.advance(1000ms);
  EXPECT_DOUBLE_EQ(own->presentationAlpha(), 0.0);  // done: shows its model
  EXPECT_NEAR(plain->presentationAlpha(), 0.5, 1e-9);
  // These two would repeat for ever and keep the animator busy; the third has already finished by
  // itself.
  outer->removeAllAnimations();
  plain->removeAllAnimations();
  ui.drain();
  EXPECT_TRUE(idle());
}

}  // namespace
}  // namespace ovra::platform

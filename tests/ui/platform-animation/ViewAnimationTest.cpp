// Life cycle of View::animate: model values at once, presentation over time on the virtual
// clock, curves, delay, one completion per block (false when superseded or removed), nested
// blocks and the frame timer that exists only while something animates.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/View.h"
#include "platform/ui/ViewAnimator.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {

using namespace std::chrono_literals;

// Records every call of a completion.
struct Calls {
  // One entry per call, so comparing the whole vector checks both how often the completion ran and
  // with what value.
  std::vector<bool> finished;
  // The returned function keeps a pointer to this object, which must therefore stay in place until
  // the block has completed.
  std::function<void(bool)> record() {
    return [this](bool f) { finished.push_back(f); };
  }
};

class ViewAnimationTest : public ::testing::Test {
 protected:
  View* addBox(const QRectF& frame) { return ui.root().addSubview(std::make_unique<View>(frame)); }
  // The animator is shared by the whole process, so this also catches animations left behind by an
  // earlier case. The queue check finds timers that the animator itself no longer knows about.
  bool idle() {
    return ViewAnimator::shared().runningAnimationCount() == 0 &&
           !ViewAnimator::shared().isFrameScheduled() && ui.queue().pendingTimers() == 0;
  }

  test::UiTestDriver ui;
};

TEST_F(ViewAnimationTest, ModelTakesTheEndAtOncePresentationIsHalfWayAtHalfTheDuration) {
  View* box = addBox(QRectF(0, 0, 100, 50));
  box->setBackgroundColor(QColor(0, 0, 0));
  ui.drain();
  ASSERT_TRUE(idle());

  View::animate(1s, 0s, kViewAnimationOptionCurveLinear,
                [&] {
                  // The frame is set while the transform is still the identity, which fixes the
                  // center at (350, 175) and the bounds at 300 × 150. The quarter turn and the
                  // scale then apply around that center, so the frame read back is 450 wide and
                  // 900 high.
                  box->setFrame(QRectF(200, 100, 300, 150));
                  box->setAlpha(0);
                  box->setTransform(QTransform().rotate(90).scale(3, 3));
                  box->setBackgroundColor(QColor(200, 100, 50));
                },
                {});
  // Code reading the view right after the block sees the end state.
  EXPECT_EQ(box->frame(), QTransform()
                              .rotate(90)
                              .scale(3, 3)
                              .mapRect(QRectF(-150, -75, 300, 150))
                              .translated(350, 175));
  EXPECT_EQ(box->center(), QPointF(350, 175));
  EXPECT_EQ(box->alpha(), 0);
  // The presentation has not moved yet: (50, 25) is the center of the starting frame.
  EXPECT_EQ(box->presentationCenter(), QPointF(50, 25));
  EXPECT_EQ(box->presentationAlpha(), 1);

  ui.advance(500ms);
  // The frame timer moved the drawn item on its own, to within a frame (300 points/s) of half.
  EXPECT_NEAR(box->pos().x(), 200, 6);
  // Opacity falls by 1 in a second, about 0.017 per frame, so 0.02 allows the drawn item to be one
  // frame late.
  EXPECT_NEAR(box->opacity(), 0.5, 0.02);
  // Half of the way from (50, 25) to (350, 175); the size below is likewise half-way from 100 × 50
  // to 300 × 150.
  EXPECT_EQ(box->presentationCenter(), QPointF(200, 100));
  EXPECT_EQ(box->presentationBounds().size(), QSizeF(200, 100));
  EXPECT_DOUBLE_EQ(box->presentationAlpha(), 0.5);
  // Rotation and scale are interpolated separately. Averaging the two matrices entry by entry
  // would send (1, 0) to (0.5, 1.5) instead of about (1.41, 1.41), and the view would shrink and
  // skew on its way.
  const QTransform half = box->presentationTransform();
  EXPECT_NEAR(half.map(QPointF(1, 0)).x(), 2 * std::cos(M_PI / 4), 1e-9);  // 45°, scale 2
  EXPECT_NEAR(half.map(QPointF(1, 0)).y(), 2 * std::sin(M_PI / 4), 1e-9);
  const QColor colour = box->presentationBackgroundColor();
  EXPECT_NEAR(colour.red(), 100, 1);
  EXPECT_NEAR(colour.green(), 50, 1);
  EXPECT_NEAR(colour.blue(), 25, 1);
  // Asking brings the drawn item to the clock's time exactly.
  EXPECT_EQ(box->pos(), QPointF(200, 100));
  EXPECT_DOUBLE_EQ(box->opacity(), 0.5);

  ui.advance(500ms);
  EXPECT_EQ(box->presentationFrame(), box->frame());
  EXPECT_EQ(box->presentationTransform(), box->transform());
  EXPECT_EQ(box->presentationBackgroundColor(), QColor(200, 100, 50));
  EXPECT_FALSE(box->isAnimating());
  EXPECT_TRUE(idle());
}

TEST_F(ViewAnimationTest, CurvesShapeTheProgressBetweenTheEnds) {
  struct Case {
    unsigned options;
    // Measured at 250 and 500 ms of a 1 s block.
    double atQuarter, atHalf;  // shown fraction of the move
  };
  // Ease-in and ease-out mirror each other, so their values at half add up to 1 (0.315 + 0.685).
  const Case cases[] = {
      {kViewAnimationOptionCurveLinear, 0.25, 0.5},
      {kViewAnimationOptionCurveEaseInOut, 0.129, 0.5},
      {kViewAnimationOptionCurveEaseIn, 0.093, 0.315},
      {kViewAnimationOptionCurveEaseOut, 0.378, 0.685},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    View* box = addBox(QRectF(0, 0, 10, 10));
    View::animate(1s, 0s, c.options, [&] { box->setCenter(QPointF(1005, 5)); });
    ui.advance(250ms);
    // The center starts at x = 5 and travels 1000 points. The tolerance of 1.5 points is 0.0015 of
    // the move, enough for fractions rounded to three digits.
    EXPECT_NEAR(box->presentationCenter().x() - 5, 1000 * c.atQuarter, 1.5);
    ui.advance(250ms);
    EXPECT_NEAR(box->presentationCenter().x() - 5, 1000 * c.atHalf, 1.5);
    ui.advance(500ms);
    EXPECT_EQ(box->presentationCenter(), QPointF(1005, 5));
    box->removeFromSuperview();
  }
}

TEST_F(ViewAnimationTest, CompletionRunsOnceWithTrueWhenTheDurationIsOver) {
  View* box = addBox(QRectF(0, 0, 10, 10));
  Calls calls;
  View::animate(
      300ms, [&] { box->setAlpha(0.2); }, calls.record());
  // One millisecond short of the end, so the next step checks that the completion comes exactly at
  // 300 ms.
  ui.advance(299ms);
  EXPECT_TRUE(calls.finished.empty());
  EXPECT_TRUE(box->isAnimating());
  ui.advance(1ms);
  EXPECT_EQ(calls.finished, std::vector<bool>{true});
  EXPECT_DOUBLE_EQ(box->opacity(), 0.2);
  ui.advance(2s);
  EXPECT_EQ(calls.finished, std::vector<bool>{true});
  EXPECT_TRUE(idle());
}

TEST_F(ViewAnimationTest, BlocksThatAnimateNothingCompleteOnTheNextTurn) {
  View* box = addBox(QRectF(0, 0, 10, 10));
  struct Case {
    const char* name;
    Duration duration;
    std::function<void()> changes;
  };
  // Both count as finished, with true: an empty block does not wait for its 300 ms, and a zero
  // duration sets the value directly.
  const Case cases[] = {
      {"no changes", 300ms, [] {}},
      {"zero duration", 0s, [&] { box->setCenter(QPointF(50, 50)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Calls calls;
    View::animate(c.duration, c.changes, calls.record());
    EXPECT_TRUE(calls.finished.empty());  // never from inside the caller's block
    // Only the posted work is run here; the test does not advance the clock.
    ui.drain();
    EXPECT_EQ(calls.finished, std::vector<bool>{true});
    EXPECT_TRUE(idle());
  }
  EXPECT_EQ(box->pos(), QPointF(50, 50));  // the zero-duration change shows at once
}

TEST_F(ViewAnimationTest, ANewBlockOnTheSamePropertySupersedesTheOldOne) {
  struct Case {
    unsigned options;
    double startX;  // shown right after the second block began
  };
  // The first block moved the center x from 0 to 100 (linear) and ran 30% of its time.
  const Case cases[] = {
      {kViewAnimationOptionCurveLinear, 100},  // old model
      {kViewAnimationOptionCurveLinear | kViewAnimationOptionBeginFromCurrentState, 30},  // shown
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    // A 10 × 10 box at (-5, -5) has its center at 0, so the center's x reads directly as the
    // distance moved.
    View* box = addBox(QRectF(-5, -5, 10, 10));
    Calls first, second;
    View::animate(
        1s, 0s, kViewAnimationOptionCurveLinear,
        [&] {
          box->setCenter({100, 0});
        },
        first.record());
    ui.advance(300ms);
    View::animate(
        1s, 0s, c.options,
        [&] {
          box->setCenter({200, 0});
        },
        second.record());
    // Without BeginFromCurrentState the picture jumps from 30 to the old model value 100; with it
    // the move goes on from 30.
    EXPECT_DOUBLE_EQ(box->presentationCenter().x(), c.startX);
    // The superseded block learns of it through the queue, hence the drain before the check.
    ui.drain();
    EXPECT_EQ(first.finished, std::vector<bool>{false});
    ui.advance(500ms);
    // Half of the remaining way: 100 + 50 = 150 in the first case, 30 + 85 = 115 in the second.
    EXPECT_DOUBLE_EQ(box->presentationCenter().x(), c.startX + (200 - c.startX) / 2);
    ui.advance(500ms);
    // 1.3 s after it began, the first block is past its own end as well, and that must not add a
    // second call.
    EXPECT_EQ(first.finished, std::vector<bool>{false});
    EXPECT_EQ(second.finished, std::vector<bool>{true});
    EXPECT_EQ(box->pos(), QPointF(200, 0));
    box->removeFromSuperview();
  }
}

TEST_F(ViewAnimationTest, OtherPropertiesAndUnanimatedSetsDoNotInterrupt) {
  View* box = addBox(QRectF(-5, -5, 10, 10));
  Calls fade, move;
  View::animate(
      1s, 0s, kViewAnimationOptionCurveLinear, [&] { box->setAlpha(0); }, fade.record());
  // Times from the start: the fade runs from 0 to 1000 ms, the move from 250 to 1250 ms, and the
  // plain set comes at 500 ms.
  ui.advance(250ms);
  View::animate(
      1s, 0s, kViewAnimationOptionCurveLinear,
      [&] {
        box->setCenter({100, 0});
      },
      move.record());
  ui.advance(250ms);
  // A plain set while the move runs: the running animation heads for the new value instead.
  box->setCenter({300, 0});
  // The move keeps its start at 0 and its elapsed 250 ms; only the target changes, so the position
  // is 0.25 × 300 = 75.
  EXPECT_DOUBLE_EQ(box->presentationCenter().x(), 75);  // a quarter of the way to 300
  ui.advance(750ms);
  EXPECT_EQ(fade.finished, std::vector<bool>{true});
  EXPECT_EQ(move.finished, std::vector<bool>{true});
  EXPECT_EQ(box->pos(), QPointF(300, 0));
  EXPECT_DOUBLE_EQ(box->opacity(), 0);
}

TEST_F(ViewAnimationTest, DelayShowsTheStartUntilTheAnimationBegins) {
  View* box = addBox(QRectF(-5, -5, 10, 10));
  Calls calls;
  View::animate(
      1s, 500ms, kViewAnimationOptionCurveLinear,
      [&] {
        box->setCenter({100, 0});
      },
      calls.record());
  // The delay holds back only the presentation; the model takes the new value at once.
  EXPECT_EQ(box->center(), QPointF(100, 0));
  ui.advance(400ms);
  EXPECT_EQ(box->presentationCenter(), QPointF(0, 0));
  // 1000 ms after the call, of which 500 were delay, so the move is half done. It ends at 1500 ms.
  ui.advance(600ms);
  EXPECT_DOUBLE_EQ(box->presentationCenter().x(), 50);
  ui.advance(499ms);
  EXPECT_TRUE(calls.finished.empty());
  ui.advance(1ms);
  EXPECT_EQ(calls.finished, std::vector<bool>{true});
  EXPECT_TRUE(idle());
}

TEST_F(ViewAnimationTest, NestedBlocksInheritDurationAndCurveUnlessTheyOverride) {
  View* outer = addBox(QRectF(-5, -5, 10, 10));
  View* inherits = addBox(QRectF(-5, -5, 10, 10));
  View* own = addBox(QRectF(-5, -5, 10, 10));
  View* still = addBox(QRectF(-5, -5, 10, 10));
  Calls outerDone, inheritsDone, ownDone;
  View::animate(
      1s, 0s, kViewAnimationOptionCurveLinear,
      [&] {
        outer->setCenter({100, 0});
        // The 200 ms given here are ignored: inside another block this one takes over the outer 1
        // s and linear curve.
        View::animate(
            200ms,
            [&] {
              inherits->setCenter({100, 0});
            },
            inheritsDone.record());
        // Duration and curve each need their own override flag; the curve option alone would not
        // replace the inherited one.
        View::animate(
            200ms, 0s,
            kViewAnimationOptionOverrideInheritedDuration |
                kViewAnimationOptionOverrideInheritedCurve | kViewAnimationOptionCurveEaseIn,
            [&] {
              own->setCenter({100, 0});
            },
            ownDone.record());
        // Switches animation off for these changes although the outer block is still open.
        View::performWithoutAnimation([&] { still->setCenter({100, 0}); });
      },
      outerDone.record());
  EXPECT_EQ(still->pos(), QPointF(100, 0));
  EXPECT_FALSE(still->isAnimating());
  ui.advance(100ms);
  // Ease-in has covered 0.315 of the way at half time, here 31.5 of 100 points. Linear would give
  // 50.
  EXPECT_NEAR(own->presentationCenter().x(), 31.5, 1);  // ease-in at half of its own 200 ms
  ui.advance(100ms);
  EXPECT_EQ(ownDone.finished, std::vector<bool>{true});
  // 200 ms have passed, so this block would be done by now if it had kept its own duration.
  EXPECT_TRUE(inheritsDone.finished.empty());
  ui.advance(300ms);
  EXPECT_DOUBLE_EQ(inherits->presentationCenter().x(), 50);  // outer's 1 s, linear
  EXPECT_DOUBLE_EQ(outer->presentationCenter().x(), 50);
  ui.advance(500ms);
  EXPECT_EQ(inheritsDone.finished, std::vector<bool>{true});
  EXPECT_EQ(outerDone.finished, std::vector<bool>{true});
  EXPECT_TRUE(idle());
}

TEST_F(ViewAnimationTest, RemovingOrDestroyingAnAnimatingViewCompletesOnceWithFalse) {
  struct Case {
    const char* name;
    std::function<void(View& parent, View& box)> leave;
  };
  const Case cases[] = {
      {"removed", [](View&, View& box) { box.removeFromSuperview(); }},
      {"destroyed", [](View&, View& box) { box.takeFromSuperview().reset(); }},
      {"parent removed", [](View& parent, View&) { parent.removeFromSuperview(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    View* parent = addBox(QRectF(0, 0, 100, 100));
    View* box = parent->addSubview(std::make_unique<View>(QRectF(0, 0, 10, 10)));
    View* sibling = addBox(QRectF(0, 0, 10, 10));
    Calls calls;
    // One completion covers two views. It has to wait for the last of them, and a single
    // interrupted animation is enough to make it false.
    View::animate(
        1s,
        [&] {
          box->setAlpha(0);
          sibling->setAlpha(0);
        },
        calls.record());
    ui.advance(400ms);
    // 400 ms in. Removing the parent must end the animation of the box inside it too, though the
    // box itself is never detached from the parent.
    c.leave(*parent, *box);
    ui.advance(100ms);
    EXPECT_TRUE(calls.finished.empty());  // the sibling still runs
    // Now at 1000 ms, when the sibling reaches its end and the block can report.
    ui.advance(500ms);
    EXPECT_EQ(calls.finished, std::vector<bool>{false});
    ui.advance(1s);
    EXPECT_EQ(calls.finished, std::vector<bool>{false});
    EXPECT_TRUE(idle());
    // Iterates over a copy, because each removal changes the root's own list of subviews.
    for (View* view : std::vector<View*>(ui.root().subviews())) view->removeFromSuperview();
    // Lets whatever the removals posted run before the next case starts counting timers.
    ui.drain();
  }
}

TEST_F(ViewAnimationTest, AViewDestroyedInsideItsOwnBlockCompletesItOnceWithFalse) {
  View* box = addBox(QRectF(0, 0, 10, 10));
  Calls calls;
  View::animate(
      1s,
      [&] {
        box->setAlpha(0);
        // The alpha animation has been registered, but the block has not closed yet when its view
        // dies. The animator must not touch the view afterwards, and neither may the test.
        box->takeFromSuperview().reset();
      },
      calls.record());
  // No time is advanced: with nothing left to animate, the block reports on the next turn, not
  // after its full second.
  ui.drain();
  EXPECT_EQ(calls.finished, std::vector<bool>{false});
  ui.advance(2s);
  EXPECT_EQ(calls.finished, std::vector<bool>{false});
  EXPECT_TRUE(idle());
}

TEST_F(ViewAnimationTest, CompletionMayChainAnotherBlockOnTheSameView) {
  // A highlight that fades in, then out again from its completion.
  View* highlight = addBox(QRectF(0, 0, 40, 40));
  // Set outside a block, so it applies at once and gives the fade its start.
  highlight->setAlpha(0);
  std::vector<bool> calls;
  View::animate(
      80ms, [&] { highlight->setAlpha(1); },
      [&](bool finished) {
        calls.push_back(finished);
        View::animate(
            80ms, [&] { highlight->setAlpha(0); }, [&](bool again) { calls.push_back(again); });
      });
  // The first completion runs inside this step and starts the second block at 80 ms, so the view
  // is fully visible and already animating again.
  ui.advance(80ms);
  EXPECT_DOUBLE_EQ(highlight->opacity(), 1);
  EXPECT_TRUE(highlight->isAnimating());
  ui.advance(40ms);
  // At 120 ms the fade-out is half over, and its curve passes through 0.5 there.
  EXPECT_NEAR(highlight->presentationAlpha(), 0.5, 1e-6);
  ui.advance(40ms);
  // Two entries in all: each of the chained blocks completed once, and neither interrupted the
  // other.
  EXPECT_EQ(calls, (std::vector<bool>{true, true}));
  EXPECT_DOUBLE_EQ(highlight->opacity(), 0);
  EXPECT_TRUE(idle());
}

}  // namespace
}  // namespace ovra::platform

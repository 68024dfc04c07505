// Actions that take their sender as its own class: controls hand over a Button or a Slider
// (and the touch event behind the events), recognizers a TapGestureRecognizer or a
// PanGestureRecognizer; actions without parameters work too, and an action written for a class
// the sender is not is refused instead of being called with the wrong object.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizers.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Touch.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {

class TypedActionTest : public ::testing::Test {
 protected:
  test::UiTestDriver ui;
  std::vector<std::string> calls;
};

TEST_F(TypedActionTest, ControlsHandOverThemselvesAsTheirOwnClass) {
  auto* button = ui.root().addSubview(std::make_unique<Button>(QRectF(10, 10, 100, 40)));
  button->setTitle("Send");
  button->addTarget(kControlEventTouchUpInside, [&](Button& b) {
    calls.push_back("button " + b.currentTitle().toStdString());
  });
  button->addTarget(kControlEventTouchUpInside, [&](Control& c) {
    calls.push_back(std::string("control ") + (c.isTracking() ? "tracking" : "idle"));
  });
  button->addTarget(kControlEventTouchUpInside, [&](Button&, const TouchEvent* event) {
    calls.push_back("with event of " + std::to_string(event ? event->allTouches.size() : 0));
  });
  button->addTarget(kControlEventTouchUpInside, [&] { calls.push_back("no sender"); });
  // Written for a slider: refused (id 0), never called.
  EXPECT_EQ(button->addTarget(kControlEventTouchUpInside, [&](Slider&) { calls.push_back("!"); }),
            0);
  // An empty action is kept as nothing.
  EXPECT_GT(button->addTarget(kControlEventTouchUpInside, Control::Action()), 0);
  ui.tap({60, 30});
  const std::vector<std::string> expected = {"button Send", "control idle", "with event of 1",
                                             "no sender"};
  EXPECT_EQ(calls, expected);
  // Sent from code, the event is absent.
  calls.clear();
  button->sendActionsForControlEvents(kControlEventTouchUpInside);
  EXPECT_EQ(calls[2], "with event of 0");
}

TEST_F(TypedActionTest, RecognizersHandOverThemselvesAsTheirOwnClass) {
  auto* view = ui.root().addSubview(std::make_unique<View>(QRectF(0, 0, 200, 200)));
  auto* tap = view->addGestureRecognizer(
      std::make_unique<TapGestureRecognizer>([&](TapGestureRecognizer& t) {
        calls.push_back("taps " + std::to_string(t.numberOfTapsRequired));
      }));
  tap->addAction([&](GestureRecognizer& g) { calls.push_back(g.view() == view ? "base" : "?"); });
  tap->addAction([&] { calls.push_back("no sender"); });
  tap->addAction([&](PanGestureRecognizer&) { calls.push_back("!"); });  // not a pan: refused
  auto* pan = view->addGestureRecognizer(
      std::make_unique<PanGestureRecognizer>([&](PanGestureRecognizer& p) {
        if (p.state() == GestureState::Ended) calls.push_back("pan ended");
      }));
  (void)pan;
  ui.tap({100, 100});
  ui.drag({20, 20}, {150, 20});
  const std::vector<std::string> expected = {"taps 1", "base", "no sender", "pan ended"};
  EXPECT_EQ(calls, expected);
}

}  // namespace
}  // namespace ovra::platform

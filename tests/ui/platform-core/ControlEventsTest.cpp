// Control events follow the platform's table for touch sequences, including the
// tracking margin around the bounds, and per-state button content falls back to normal.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizers.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {

// Drives real buttons with scripted touches through a test driver and checks which control events,
// state flags and per-state content result. The main test registers one closure for each row of
// this table, so the short names pile up in the order the button sends its events and can be
// compared as one list. The other tests look at the highlight, repeated taps, the disabled state,
// content fallback and removal of a target during dispatch. Each builds its own driver and button,
// except the content test, whose button needs no window.
const std::pair<unsigned, const char*> kEventNames[] = {
    {kControlEventTouchDown, "down"},
    {kControlEventTouchDownRepeat, "downRepeat"},
    {kControlEventTouchDragInside, "dragInside"},
    {kControlEventTouchDragOutside, "dragOutside"},
    {kControlEventTouchDragEnter, "dragEnter"},
    {kControlEventTouchDragExit, "dragExit"},
    {kControlEventTouchUpInside, "upInside"},
    {kControlEventTouchUpOutside, "upOutside"},
    {kControlEventTouchCancel, "cancel"},
};

struct Step {
  enum Kind { Down, Move, Up, Cancel } kind;
  // Ignored for Cancel, which ends the touch without a position; that case leaves it
  // default-initialized.
  QPointF at;
};

// Button at (100, 100, 100, 50); the tracking area reaches 70 points beyond it.
TEST(ControlEventsTest, TouchSequencesProduceThePlatformsEvents) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> events;
  };
  // The button spans x 100 to 200 and y 100 to 150, so tracking reaches x 270 and y 220. A move to
  // x 260 is 60 points out and still inside; x 300 is 100 points out and counts as outside. The
  // move that crosses the edge yields two events, the exit or enter first and then the plain drag,
  // while later moves on the same side yield one.
  const Case cases[] = {
      {"tap", {{Step::Down, {150, 125}}, {Step::Up, {150, 125}}}, {"down", "upInside"}},
      {"drag inside",
       {{Step::Down, {150, 125}}, {Step::Move, {160, 125}}, {Step::Up, {160, 125}}},
       {"down", "dragInside", "upInside"}},
      {"within the margin is still inside",
       {{Step::Down, {150, 125}}, {Step::Move, {260, 125}}, {Step::Up, {260, 125}}},
       {"down", "dragInside", "upInside"}},
      {"drag out",
       {{Step::Down, {150, 125}}, {Step::Move, {300, 125}}, {Step::Move, {320, 125}}},
       {"down", "dragExit", "dragOutside", "dragOutside"}},
      {"drag out and up outside",
       {{Step::Down, {150, 125}}, {Step::Move, {300, 125}}, {Step::Up, {300, 125}}},
       {"down", "dragExit", "dragOutside", "upOutside"}},
      {"drag out and back in",
       {{Step::Down, {150, 125}},
        {Step::Move, {150, 300}},
        {Step::Move, {150, 130}},
        {Step::Up, {150, 130}}},
       {"down", "dragExit", "dragOutside", "dragEnter", "dragInside", "upInside"}},
      {"cancel", {{Step::Down, {150, 125}}, {Step::Cancel, {}}}, {"down", "cancel"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::UiTestDriver ui;
    auto* button = ui.root().addSubview(std::make_unique<Button>(QRectF(100, 100, 100, 50)));
    std::vector<std::string> seen;
    for (auto [bit, name] : kEventNames) {
      // The name is captured as a copied pointer; it refers to a string literal, so it stays valid
      // for as long as the target is registered.
      button->addTarget(bit, [&seen, n = name](Control&) { seen.push_back(n); });
    }
    for (const Step& s : c.steps) {
      switch (s.kind) {
        case Step::Down:
          ui.touchDown(s.at);
          break;
        case Step::Move:
          ui.touchMove(s.at);
          break;
        case Step::Up:
          ui.touchUp(s.at);
          break;
        case Step::Cancel:
          ui.touchCancel();
          break;
      }
    }
    EXPECT_EQ(seen, c.events);
    // Holds even for "drag out", which ends with the finger still down, because a finger outside
    // the tracking area leaves the button unhighlighted.
    EXPECT_FALSE(button->isHighlighted());
  }
}

TEST(ControlEventsTest, HighlightFollowsTheFingerInAndOut) {
  test::UiTestDriver ui;
  auto* button = ui.root().addSubview(std::make_unique<Button>(QRectF(100, 100, 100, 50)));
  ui.touchDown({150, 125});
  EXPECT_TRUE(button->isHighlighted());
  // 400 is 250 points below the bottom edge, well past the 70-point margin. Nearer than y 220 the
  // highlight would stay on.
  ui.touchMove({150, 400});
  EXPECT_FALSE(button->isHighlighted());
  ui.touchMove({150, 125});
  EXPECT_TRUE(button->isHighlighted());
  ui.touchUp({150, 125});
  EXPECT_FALSE(button->isHighlighted());
}

TEST(ControlEventsTest, SecondQuickTapReportsDownRepeat) {
  test::UiTestDriver ui;
  auto* button = ui.root().addSubview(std::make_unique<Button>(QRectF(0, 0, 100, 50)));
  int repeats = 0;
  button->addTarget(kControlEventTouchDownRepeat, [&](Control&) { ++repeats; });
  // Two taps in quick succession give one repeat, since the first press has nothing before it to
  // repeat.
  ui.tap({50, 25}, 2);
  EXPECT_EQ(repeats, 1);
}

TEST(ControlEventsTest, DisabledButtonSendsNothingAndPassesTouchesUp) {
  test::UiTestDriver ui;
  auto* parent = ui.root().addSubview(std::make_unique<View>(QRectF(0, 0, 300, 300)));
  int parentTaps = 0, actions = 0;
  parent->addGestureRecognizer(
      std::make_unique<TapGestureRecognizer>([&](GestureRecognizer&) { ++parentTaps; }));
  auto* button = parent->addSubview(std::make_unique<Button>(QRectF(0, 0, 100, 50)));
  // Registered for the full event mask, so an event of whatever kind from the disabled button
  // would raise the count.
  button->addTarget(kControlEventAllEvents, [&](Control&) { ++actions; });
  button->setEnabled(false);
  ui.tap({50, 25});
  EXPECT_EQ(actions, 0);
  EXPECT_EQ(parentTaps, 1);
  // An exact comparison: the tap must not have left a highlighted bit beside the disabled one.
  EXPECT_EQ(button->state(), unsigned(kControlStateDisabled));
}

TEST(ControlEventsTest, PerStateContentFallsBackToNormal) {
  Button button;
  button.setTitle("Play");
  button.setTitle("Pause", kControlStateSelected);
  button.setTitleColor(Qt::red, kControlStateHighlighted);
  EXPECT_EQ(button.currentTitle(), "Play");
  button.setSelected(true);
  EXPECT_EQ(button.currentTitle(), "Pause");
  button.setHighlighted(true);  // selected|highlighted falls back to selected
  EXPECT_EQ(button.currentTitle(), "Pause");
  EXPECT_EQ(button.titleColorForState(kControlStateHighlighted), QColor(Qt::red));
  // No colour was set for disabled or for normal, so the lookup ends at the button's default,
  // white. The red set for highlighted must not leak into other states.
  EXPECT_EQ(button.titleColorForState(kControlStateDisabled), QColor(Qt::white));
  EXPECT_EQ(button.debugDescription(), "title=\"Pause\" selected");
}

TEST(ControlEventsTest, ActionRemovingItsOwnTargetDuringDispatchIsSafe) {
  test::UiTestDriver ui;
  auto* button = ui.root().addSubview(std::make_unique<Button>(QRectF(0, 0, 100, 50)));
  int calls = 0;
  int id = 0;
  // The id is captured by reference because it gets its value only when addTarget returns, before
  // a tap can run the closure. The count goes up before the removal, so the closure uses no
  // capture after its own target is gone.
  id = button->addTarget(kControlEventTouchUpInside, [&](Control& c) {
    ++calls;
    c.removeTarget(id);
  });
  ui.tap({50, 25});
  ui.advance(std::chrono::seconds(1));
  ui.tap({50, 25});
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace ovra::platform

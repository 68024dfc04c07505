/*
 * Checks that a press whose release never arrives ends as a cancel, for a control and for a long
 * press on it. A table of cases presses the same point, holds until the long press begins, loses
 * the touch in one particular way and compares the recorded events and states. Two further tests
 * cover the neighbouring rules: a touch that has ended normally is not cancelled afterwards, and a
 * table's drag goes on while its cells leave the screen.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QHideEvent>
#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/AppLifecycle.h"
#include "platform/ui/Control.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/TableView.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {

// A hold-to-talk style control: records its control events and the states of a long press
// that does not cancel its touches.
struct HoldControl {
  // The callbacks keep this, so a HoldControl has to stay at the address where it was built; a
  // copy would leave them writing to the first object.
  explicit HoldControl(View& parent) {
    control = parent.addSubview(std::make_unique<Control>(QRectF(100, 600, 175, 50)));
    const std::pair<unsigned, const char*> names[] = {{kControlEventTouchDown, "down"},
                                                      {kControlEventTouchUpInside, "up-inside"},
                                                      {kControlEventTouchUpOutside, "up-outside"},
                                                      {kControlEventTouchCancel, "cancel"}};
    for (const auto& [event, name] : names) {
      control->addTarget(event,
                         [this, name = std::string(name)](Control&) { events.push_back(name); });
    }
    auto press = std::make_unique<LongPressGestureRecognizer>([this](GestureRecognizer& g) {
      states.push_back(g.state() == GestureState::Began       ? "began"
                       : g.state() == GestureState::Cancelled ? "cancelled"
                       : g.state() == GestureState::Ended     ? "ended"
                                                              : "other");
    });
    // The long press leaves the control's touch alone when it begins. Otherwise a cancel could
    // come from the hold itself and would prove nothing about the loss.
    press->setCancelsTouchesInView(false);
    control->addGestureRecognizer(std::move(press));
  }
  Control* control = nullptr;
  std::vector<std::string> events;
  std::vector<std::string> states;
};

// Sends a mouse event straight to the scene. buttons is the state Qt reports as held, separate
// from the button that caused the event, so a move with NoButton can stand for a release that was
// never delivered.
void mouse(QGraphicsScene& scene, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
  QGraphicsSceneMouseEvent e(type);
  e.setScenePos(at);
  e.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : Qt::LeftButton);
  e.setButtons(buttons);
  QApplication::sendEvent(&scene, &e);
}

// The point lies inside the control, which covers x 100 to 275 and y 600 to 650, so an up event
// would have been recorded as up-inside; the expected lists hold a cancel in its place.
TEST(LostTouchTest, PressesTheHostLosesEndAsCancelled) {
  const QPointF at(180, 625);
  struct Case {
    const char* name;
    std::function<void(test::UiTestDriver&, HoldControl&)> lose;
    std::vector<std::string> events;  // after the press and the loss
  };
  // Delivers the event directly to the host view, so no real window has to be deactivated, blocked
  // or hidden. The event may live on the caller's stack because sendEvent returns after it has
  // been handled.
  auto sendToHost = [](test::UiTestDriver& ui, QEvent& e) {
    QApplication::sendEvent(ui.showHost(), &e);
  };
  const Case cases[] = {
      {"window gives up its touches",
       [](test::UiTestDriver& ui, HoldControl&) { ui.window().cancelAllTouches(); },
       {"down", "cancel"}},
      {"host window deactivated",
       [&](test::UiTestDriver& ui, HoldControl&) {
         QEvent e(QEvent::WindowDeactivate);
         sendToHost(ui, e);
       },
       {"down", "cancel"}},
      {"modal dialog blocks the host",
       [&](test::UiTestDriver& ui, HoldControl&) {
         QEvent e(QEvent::WindowBlocked);
         sendToHost(ui, e);
       },
       {"down", "cancel"}},
      {"host hidden",
       [&](test::UiTestDriver& ui, HoldControl&) {
         QHideEvent e;
         sendToHost(ui, e);
       },
       {"down", "cancel"}},
      {"popup takes the focus",
       [&](test::UiTestDriver& ui, HoldControl&) {
         QFocusEvent e(QEvent::FocusOut, Qt::PopupFocusReason);
         sendToHost(ui, e);
       },
       {"down", "cancel"}},
      {"application resigns active",
       [](test::UiTestDriver&, HoldControl&) {
         // The lifecycle object is shared by the whole process, so the case makes it active again
         // before the next one runs.
         AppLifecycle::shared().willResignActive();
         AppLifecycle::shared().didBecomeActive();
       },
       {"down", "cancel"}},
      {"release lost: a move with no button",
       [&](test::UiTestDriver& ui, HoldControl&) {
         mouse(ui.window().scene(), QEvent::GraphicsSceneMouseMove, at + QPointF(5, 0),
               Qt::NoButton);
       },
       {"down", "cancel"}},
      {"release lost: the next press",
       [&](test::UiTestDriver& ui, HoldControl&) {
         // A second press with no release between means the first was lost: the old touch is
         // cancelled, then the new one goes down. The long press adds no second "began", as no
         // time passes after this press.
         mouse(ui.window().scene(), QEvent::GraphicsSceneMousePress, at, Qt::LeftButton);
       },
       {"down", "cancel", "down"}},
      {"the pressed view leaves the window",
       [](test::UiTestDriver&, HoldControl& c) { c.control->removeFromSuperview(); },
       {"down", "cancel"}},
  };
  for (const Case& c : cases) {
    // A new driver and control for each case, so that no touch or record carries over from the one
    // before.
    test::UiTestDriver ui;
    HoldControl hold(ui.root());
    mouse(ui.window().scene(), QEvent::GraphicsSceneMousePress, at, Qt::LeftButton);
    // The hold must have begun before the loss, as the check below makes sure; otherwise there
    // would be no "began" to be followed by "cancelled".
    ui.advance(std::chrono::milliseconds(600));
    ASSERT_EQ(hold.states, (std::vector<std::string>{"began"})) << c.name;
    c.lose(ui, hold);
    ui.drain();
    // The records live in hold and not in the control, so they can be read even in the case that
    // removed the control.
    EXPECT_EQ(hold.events, c.events) << c.name;
    EXPECT_EQ(hold.states, (std::vector<std::string>{"began", "cancelled"})) << c.name;
  }
}

TEST(LostTouchTest, ATouchThatEndedIsNotCancelledWhenItsActionRemovesTheView) {
  test::UiTestDriver ui;
  HoldControl hold(ui.root());
  // This target joins the recording one on the same event. Removing the view while its touch-up is
  // being handled must add no "cancel" after "up-inside".
  hold.control->addTarget(kControlEventTouchUpInside, [](Control& c) { c.removeFromSuperview(); });
  ui.tap({180, 625});
  EXPECT_EQ(hold.events, (std::vector<std::string>{"down", "up-inside"}));
}

// Rows of a table whose cells record cancelled touches.
class Rows : public TableViewDataSource {
 public:
  int numberOfRowsInSection(TableView&, int) override { return 100; }
  // Reuses a pooled cell when there is one and makes a new one otherwise, under the same
  // identifier, so cells that scroll away can come back for other rows.
  std::unique_ptr<TableViewCell> cellForRowAtIndexPath(TableView& t, const IndexPath&) override {
    auto cell = t.dequeueReusableCell("row");
    return cell ? std::move(cell)
                : std::make_unique<TableViewCell>(TableViewCellStyle::Default, "row");
  }
};

TEST(LostTouchTest, RemovingTheTouchedCellLeavesTheTablesDragGoing) {
  test::UiTestDriver ui;
  Rows rows;
  auto* table = ui.root().addSubview(std::make_unique<TableView>(QRectF(0, 0, 375, 600)));
  table->setDataSource(&rows);
  ui.layout();
  TableViewCell* first = table->cellForRowAtIndexPath({0, 0});
  ASSERT_NE(first, nullptr);
  // Started on a row whose cell goes back to the pool mid-drag.
  ui.drag({187, 500}, {187, 100}, 20, std::chrono::milliseconds(16), /*lift=*/false);
  // The finger moved 400 points up, so the table shows content from 400 to 1000 and row 0 is no
  // longer on screen. The drag has to outlast that, with the offset still following the finger one
  // to one.
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 0}), nullptr);
  EXPECT_TRUE(table->isDragging());
  EXPECT_NEAR(table->contentOffset().y(), 400, 1);
  ui.touchUp({187, 100});
  EXPECT_EQ(ui.window().activeTouchCount(), 0u);
  // rows is declared after the driver and is destroyed before it, so the table must stop pointing
  // to it.
  table->setDataSource(static_cast<TableViewDataSource*>(nullptr));
}

}  // namespace
}  // namespace ovra::platform

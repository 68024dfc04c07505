// Text HUDs and toasts stack and leave on the clock; application state reaches AppLifecycle.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "platform/foundation/AppLifecycle.h"
#include "platform/ui/Application.h"
#include "platform/ui/Hud.h"
#include "platform/ui/TextBlock.h"
#include "platform/ui/View.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {

using namespace std::chrono_literals;

// Shows text bubbles and toasts over the driver's root view, moves the test clock to see them
// leave, and sends application state changes to an observer. The times in a list of steps add up:
// {1s, 1}, {1s, 0} means one bubble left after a second and none after two. The toast style maker
// is kept by Hud and not by the driver, so a test that sets one puts null back at its end. Views
// returned by Hud are raw pointers, read while the bubble is still up.
struct HudsLeft {
  Duration after;  // more time since the previous step
  int count;
};

// Bubbles leave on the clock: checks how many are left after each step.
void expectHudsLeft(test::UiTestDriver& ui, const std::vector<HudsLeft>& steps) {
  for (const HudsLeft& step : steps) {
    ui.advance(step.after);
    EXPECT_EQ(Hud::visibleCount(&ui.root()), step.count);
  }
}

TEST(HudAndAppStateTest, EachTextGetsItsOwnBubbleThatHidesAfterItsDuration) {
  test::UiTestDriver ui;
  View* first = Hud::showText("first");
  ui.advance(1s);
  // The offset counts from the middle of the 375 by 812 root, so the center is at y = 406 + 203 =
  // 609.
  View* second = Hud::showText("second", nullptr, QPointF(0, 203));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Hud::visibleCount(&ui.root()), 2);
  EXPECT_EQ(ui.root().subviews().back(), second);  // the newer on top
  EXPECT_EQ(second->center(), QPointF(187.5, 609));
  EXPECT_FALSE(second->isUserInteractionEnabled());
  // The second bubble came one second later, so it also leaves one second later: one is left at 2
  // s and none at 3 s.
  expectHudsLeft(ui, {{1s, 1}, {1s, 0}});
}

TEST(HudAndAppStateTest, ToastsShownTogetherStackUpwards) {
  test::UiTestDriver ui;
  View* a = Hud::showToast("one");
  View* b = Hud::showToast("two", nullptr, 3s);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // y grows downwards, so the newer toast lies wholly above the older one.
  EXPECT_LT(b->frame().bottom(), a->frame().top());
  std::string dump = ui.dump();
  EXPECT_NE(dump.find("text=\"one\""), std::string::npos);
  // The first toast is gone after the default time, by 2 s; the second stays for the 3 s it was
  // given.
  expectHudsLeft(ui, {{2s, 1}, {1s, 0}});
}

TEST(HudAndAppStateTest, ToastsTakeTheConfigurationMadeAtTheFirstToastUntilReset) {
  test::UiTestDriver ui;
  int made = 0;
  QColor fill(0x3C, 0x8C, 0xFF);
  // The maker captures the counter and the color by reference, so each run sees their current
  // values.
  Hud::setToastStyleMaker([&] {
    ++made;
    ToastStyle style;
    style.backgroundColor = fill;
    style.textColor = QColor(0xFF, 0xEE, 0x00);
    style.lineHeight = 20;
    style.horizontalPadding = 26;
    style.verticalPadding = 8;
    style.cornerRadius = 8;
    style.minimumWidth = 120;
    style.minimumTopMargin = 60;
    style.minimumSideMargin = 40;
    return style;
  });
  EXPECT_EQ(made, 0) << "made on the first toast, not before";
  // showToast returns a plain View, and the text color can only be read through the TextBlock
  // behind it.
  auto* one = dynamic_cast<TextBlock*>(Hud::showToast("一"));
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->backgroundColor(), fill);
  EXPECT_EQ(one->textColor(), QColor(0xFF, 0xEE, 0x00));
  EXPECT_EQ(one->cornerRadius(), 8);
  EXPECT_EQ(one->frame().width(), 120) << "a short text still gets the minimum width";
  EXPECT_EQ(one->frame().height(), 20 + 2 * 8);
  // A long text wraps within the side margins, each line 20 high.
  auto* longer = Hud::showToast(QString(60, QChar(0x6587)));
  // The side margins leave 375 - 80 = 295. The lower bound of 275 shows that the text fills the
  // line before it wraps.
  EXPECT_LE(longer->frame().width(), 375 - 2 * 40);
  EXPECT_GT(longer->frame().width(), 375 - 2 * 40 - 20);
  // More than two lines and the padding, 56, less half a point of tolerance; the next check then
  // needs a whole number of 20 high lines.
  EXPECT_GT(longer->frame().height(), 2 * 20 + 2 * 8 - 0.5);
  EXPECT_EQ(std::fmod(longer->frame().height() - 2 * 8, 20.0), 0);
  // Changes of what the maker reads wait for a reset.
  fill = QColor(Qt::darkGreen);
  // The style made for the first toast is still in use, so the fill is the old one though the
  // variable has changed.
  EXPECT_EQ(dynamic_cast<TextBlock*>(Hud::showToast("二"))->backgroundColor(),
            QColor(0x3C, 0x8C, 0xFF));
  EXPECT_EQ(made, 1);
  Hud::resetToastStyle();
  // After the reset the next toast runs the maker again, which now reads the new color.
  EXPECT_EQ(dynamic_cast<TextBlock*>(Hud::showToast("三"))->backgroundColor(), fill);
  EXPECT_EQ(made, 2);
  // The maker refers to locals of this test and must not outlive them.
  Hud::setToastStyleMaker(nullptr);
}

TEST(HudAndAppStateTest, StackedToastsStopAtTheTopMargin) {
  test::UiTestDriver ui;
  Hud::setToastStyleMaker([] {
    ToastStyle style;
    style.minimumTopMargin = 60;
    return style;
  });
  View* last = nullptr;
  // The clock stands still, so no toast leaves and the stack grows until the top margin of 60
  // holds the last one.
  for (int i = 0; i < 40; ++i) last = Hud::showToast(QString::number(i));
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->frame().top(), 60);
  Hud::setToastStyleMaker(nullptr);
}

TEST(HudAndAppStateTest, TouchesPassThroughTheHud) {
  test::UiTestDriver ui;
  // Covers the whole window behind the HUD, so it gets the touch if the HUD lets it through.
  auto* below = ui.root().addSubview(std::make_unique<View>(ui.window().bounds()));
  View* hud = Hud::showText("busy");
  EXPECT_EQ(ui.viewAt(hud->center()), below);
}

TEST(HudAndAppStateTest, ApplicationStateChangesReachAppLifecycle) {
  std::vector<AppEvent> events;
  // The lifecycle object is shared, so state left by earlier tests is cleared before observing.
  AppLifecycle::shared().resetForTesting();
  ObserverToken token = AppLifecycle::shared().observe([&](AppEvent e) { events.push_back(e); });
  auto& app = Application::shared();
  app.willResignActive();
  app.didEnterBackground();
  EXPECT_TRUE(AppLifecycle::shared().isInBackground());
  app.willEnterForeground();
  app.didBecomeActive();
  EXPECT_EQ(events,
            (std::vector<AppEvent>{AppEvent::WillResignActive, AppEvent::DidEnterBackground,
                                   AppEvent::WillEnterForeground, AppEvent::DidBecomeActive}));
  EXPECT_TRUE(AppLifecycle::shared().isActive());
}

}  // namespace
}  // namespace ovra::platform

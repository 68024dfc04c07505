// Text HUDs and toasts stack and leave on the clock; application state reaches AppLifecycle.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "platform/foundation/AppLifecycle.h"
#include "platform/ui/Application.h"
#include "platform/ui/Hud.h"
#include "platform/ui/View.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {

using namespace std::chrono_literals;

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
  View* second = Hud::showText("second", nullptr, QPointF(0, 203));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Hud::visibleCount(&ui.root()), 2);
  EXPECT_EQ(ui.root().subviews().back(), second);  // the newer on top
  EXPECT_EQ(second->center(), QPointF(187.5, 609));
  EXPECT_FALSE(second->isUserInteractionEnabled());
  expectHudsLeft(ui, {{1s, 1}, {1s, 0}});
}

TEST(HudAndAppStateTest, ToastsShownTogetherStackUpwards) {
  test::UiTestDriver ui;
  View* a = Hud::showToast("one");
  View* b = Hud::showToast("two", nullptr, 3s);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_LT(b->frame().bottom(), a->frame().top());
  std::string dump = ui.dump();
  EXPECT_NE(dump.find("text=\"one\""), std::string::npos);
  expectHudsLeft(ui, {{2s, 1}, {1s, 0}});
}

TEST(HudAndAppStateTest, TouchesPassThroughTheHud) {
  test::UiTestDriver ui;
  auto* below = ui.root().addSubview(std::make_unique<View>(ui.window().bounds()));
  View* hud = Hud::showText("busy");
  EXPECT_EQ(ui.viewAt(hud->center()), below);
}

TEST(HudAndAppStateTest, ApplicationStateChangesReachAppLifecycle) {
  std::vector<AppEvent> events;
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

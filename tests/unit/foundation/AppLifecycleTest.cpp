/*
 * Drives AppLifecycle through its events and checks the state, the observers called and the
 * notifications posted. Each event reaches callbacks registered with observe() and, for the three
 * names checked here, observers of the default NotificationCenter. Registrations last as long as
 * their ObserverToken, so the tokens are kept in locals. Most cases build their own AppLifecycle,
 * while the last one changes the shared instance and has to reset it.
 */
#include "platform/foundation/AppLifecycle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"

namespace ovra::platform {
namespace {

TEST(AppLifecycle, TransitionsSetTheStateAndNotifyInOrder) {
  AppLifecycle app;
  std::vector<std::string> seen;
  // The callback reads app.state() while it is being notified, so an entry such as
  // "willResignActive/inactive" shows that the state changes before observers are called.
  ObserverToken t = app.observe([&](AppEvent e) {
    seen.push_back(std::string(toString(e)) + "/" + std::string(toString(app.state())));
  });
  struct Case {
    AppEvent event;
    AppState state;
  };
  // The rows run in sequence on one object, so their order matters. The last two events do not
  // change the state and expect the Active left by DidBecomeActive.
  const Case cases[] = {
      {AppEvent::WillResignActive, AppState::Inactive},
      {AppEvent::DidEnterBackground, AppState::Background},
      {AppEvent::WillEnterForeground, AppState::Inactive},
      {AppEvent::DidBecomeActive, AppState::Active},
      {AppEvent::WillTerminate, AppState::Active},
      {AppEvent::DidReceiveMemoryWarning, AppState::Active},
  };
  EXPECT_TRUE(app.isActive());
  for (const auto& c : cases) {
    app.fire(c.event);
    EXPECT_EQ(app.state(), c.state) << toString(c.event);
  }
  EXPECT_EQ(seen,
            (std::vector<std::string>{"willResignActive/inactive", "didEnterBackground/background",
                                      "willEnterForeground/inactive", "didBecomeActive/active",
                                      "willTerminate/active", "didReceiveMemoryWarning/active"}));
}

TEST(AppLifecycle, PostsTheOriginalNotificationNames) {
  AppLifecycle app;
  std::vector<std::string> names;
  auto& nc = NotificationCenter::defaultCenter();
  // The callbacks write to names by reference. The tokens are declared after it and so are
  // destroyed first, ending the registrations while the vector still exists.
  ObserverToken a = nc.observe(kUIApplicationDidEnterBackgroundNotification,
                               [&](const Notification& n) { names.push_back(n.name); });
  ObserverToken b =
      nc.observe(kUIApplicationDidBecomeActiveNotification, [&](const Notification& n) {
        names.push_back(n.name);
        // The fallback is a different event on purpose: an object that is absent or of another
        // type would give WillTerminate and fail the comparison.
        EXPECT_EQ(n.object.valueOr(AppEvent::WillTerminate), AppEvent::DidBecomeActive);
      });
  ObserverToken c = nc.observe(kUIApplicationDidReceiveMemoryWarningNotification,
                               [&](const Notification& n) { names.push_back(n.name); });
  app.didEnterBackground();
  app.didBecomeActive();
  app.didReceiveMemoryWarning();
  EXPECT_EQ(names, (std::vector<std::string>{"UIApplicationDidEnterBackgroundNotification",
                                             "UIApplicationDidBecomeActiveNotification",
                                             "UIApplicationDidReceiveMemoryWarningNotification"}));
}

TEST(AppLifecycle, TokenUnregisters) {
  AppLifecycle app;
  int calls = 0;
  {
    // The inner scope destroys the token after one event, so the later didBecomeActive() must
    // leave calls at 1.
    ObserverToken t = app.observe([&](AppEvent) { ++calls; });
    app.willResignActive();
  }
  app.didBecomeActive();
  EXPECT_EQ(calls, 1);
}

TEST(AppLifecycle, SharedResetsToActive) {
  AppLifecycle::shared().didEnterBackground();
  EXPECT_TRUE(AppLifecycle::shared().isInBackground());
  // The shared instance outlives this test, so without the reset later users in the same process
  // would start in Background.
  AppLifecycle::shared().resetForTesting();
  EXPECT_EQ(AppLifecycle::shared().state(), AppState::Active);
}

}  // namespace
}  // namespace ovra::platform

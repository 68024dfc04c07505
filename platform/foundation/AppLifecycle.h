// Application state as the host reports it: active, inactive, background. The kit (or the
// host) drives the transitions; tests fire them by hand. Session managers observe it, e.g.
// to disconnect on background and reconnect on becoming active.
// Each transition also posts the matching kUIApplication...Notification on the default
// NotificationCenter, so code written against those notification names works.
//
//   ObserverToken t = AppLifecycle::shared().observe([](AppEvent e) {
//     if (e == AppEvent::DidEnterBackground) ...
//   });
//   AppLifecycle::shared().didEnterBackground();   // kit or test
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "platform/foundation/ObserverToken.h"

namespace ovra::platform {

enum class AppState { Active, Inactive, Background };

enum class AppEvent {
  WillResignActive,     // Active -> Inactive
  DidEnterBackground,   // -> Background
  WillEnterForeground,  // Background -> Inactive
  DidBecomeActive,      // -> Active
  WillTerminate,
  DidReceiveMemoryWarning,  // state unchanged; hosts and tests post it (Linux sends none)
};

inline constexpr std::string_view kUIApplicationWillResignActiveNotification =
    "UIApplicationWillResignActiveNotification";
inline constexpr std::string_view kUIApplicationDidEnterBackgroundNotification =
    "UIApplicationDidEnterBackgroundNotification";
inline constexpr std::string_view kUIApplicationWillEnterForegroundNotification =
    "UIApplicationWillEnterForegroundNotification";
inline constexpr std::string_view kUIApplicationDidBecomeActiveNotification =
    "UIApplicationDidBecomeActiveNotification";
inline constexpr std::string_view kUIApplicationWillTerminateNotification =
    "UIApplicationWillTerminateNotification";
inline constexpr std::string_view kUIApplicationDidReceiveMemoryWarningNotification =
    "UIApplicationDidReceiveMemoryWarningNotification";

// Text name of an event or state ("didEnterBackground", "background"), for logs and tests.
std::string_view toString(AppEvent event);
std::string_view toString(AppState state);

class AppLifecycle {
 public:
  using Handler = std::function<void(AppEvent)>;

  AppLifecycle();
  ~AppLifecycle();
  AppLifecycle(const AppLifecycle&) = delete;
  AppLifecycle& operator=(const AppLifecycle&) = delete;

  // The process-wide instance. Starts Active (a desktop host is active once it runs).
  static AppLifecycle& shared();

  AppState state() const;
  bool isActive() const { return state() == AppState::Active; }
  bool isInBackground() const { return state() == AppState::Background; }

  // Transitions. Each sets the state, then notifies observers synchronously (registration
  // order) and posts the notification. Call on the main thread. A transition that does
  // not change the state (e.g. didBecomeActive while active) still notifies, as hosts
  // may repeat them; use state() to tell.
  void willResignActive();     // state Inactive
  void didEnterBackground();   // state Background
  void willEnterForeground();  // state Inactive
  void didBecomeActive();      // state Active
  void willTerminate();        // state unchanged
  // Memory is short: caches should be emptied (state unchanged).
  void didReceiveMemoryWarning();
  // Fires the transition for event (tests drive tables of events with it).
  void fire(AppEvent event);

  // Registers handler for every event; the token unregisters on destruction.
  ObserverToken observe(Handler handler);

  // State Active, observers kept (tests).
  void resetForTesting();

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace ovra::platform

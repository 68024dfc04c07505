// The application object at the end of the responder chain: knows the windows and the key
// window, forwards router events it gets to an optional end responder (the host's delegate),
// and reports application state changes to foundation's AppLifecycle. A process-wide singleton.
#pragma once

#include <vector>

#include "platform/ui/Responder.h"

namespace ovra::platform {

class Window;

class Application : public Responder {
 public:
  static Application& shared();

  Window* keyWindow() const { return keyWindow_; }
  void setKeyWindow(Window* window) { keyWindow_ = window; }
  const std::vector<Window*>& windows() const { return windows_; }

  // The responder after the application (the app delegate); not owned.
  void setDelegate(Responder* delegate) { delegate_ = delegate; }
  Responder* nextResponder() const override { return delegate_; }

  // Application state, forwarded to AppLifecycle (host or tests drive them).
  void willResignActive();
  void didEnterBackground();
  void willEnterForeground();
  void didBecomeActive();
  // Memory is short (hosts and tests post it; Linux sends none).
  void didReceiveMemoryWarning();

  // The number on the app's icon (hosts may show it; 0 hides it). Never negative.
  int applicationIconBadgeNumber() const { return badgeNumber_; }
  void setApplicationIconBadgeNumber(int number) { badgeNumber_ = number < 0 ? 0 : number; }

  // Whether the status bar is asked away (full-screen video); hosts that draw one read it.
  bool isStatusBarHidden() const { return statusBarHidden_; }
  void setStatusBarHidden(bool hidden, bool animated = false) { statusBarHidden_ = hidden; }

 private:
  friend class Window;
  Application() = default;
  void registerWindow(Window* window);
  void unregisterWindow(Window* window);

  std::vector<Window*> windows_;
  Window* keyWindow_ = nullptr;
  Responder* delegate_ = nullptr;
  int badgeNumber_ = 0;
  bool statusBarHidden_ = false;
};

}  // namespace ovra::platform

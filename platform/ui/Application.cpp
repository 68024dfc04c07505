/*
 * Keeps the registered windows as plain pointers, without owning them, and hands application state
 * changes straight to AppLifecycle.
 */
#include "platform/ui/Application.h"

#include <algorithm>

#include "platform/foundation/AppLifecycle.h"

namespace ovra::platform {

Application& Application::shared() {
  static Application instance;
  return instance;
}

void Application::registerWindow(Window* window) { windows_.push_back(window); }

void Application::unregisterWindow(Window* window) {
  windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
  // If the key window leaves, the latest registered of the rest takes over, or none, so keyWindow_
  // does not outlast its entry in the list.
  if (keyWindow_ == window) keyWindow_ = windows_.empty() ? nullptr : windows_.back();
}

void Application::willResignActive() { AppLifecycle::shared().willResignActive(); }
void Application::didEnterBackground() { AppLifecycle::shared().didEnterBackground(); }
void Application::willEnterForeground() { AppLifecycle::shared().willEnterForeground(); }
void Application::didBecomeActive() { AppLifecycle::shared().didBecomeActive(); }
void Application::didReceiveMemoryWarning() { AppLifecycle::shared().didReceiveMemoryWarning(); }

}  // namespace ovra::platform

/*
 * Turns the host's lifecycle calls into one stored state and a fan-out to registered handlers. The
 * named transition methods all go through fire(), which changes the state, calls the handlers and
 * then posts on the default NotificationCenter. The state, the observer list and the id counter
 * live in a shared Impl behind one mutex, which is released before any handler is called. Tokens
 * from observe() hold the Impl weakly, so they may outlive the AppLifecycle.
 */
#include "platform/foundation/AppLifecycle.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"

namespace ovra::platform {

namespace {
// One registration, held by shared_ptr so that a fire() in progress keeps it usable after its
// removal from the list.
struct LifecycleObserver {
  std::uint64_t id = 0;
  AppLifecycle::Handler handler;
  // Atomic because fire() reads it without the mutex while a token may be clearing it on another
  // thread.
  std::atomic<bool> alive{true};
};

std::string_view notificationName(AppEvent event) {
  switch (event) {
    case AppEvent::WillResignActive:
      return kUIApplicationWillResignActiveNotification;
    case AppEvent::DidEnterBackground:
      return kUIApplicationDidEnterBackgroundNotification;
    case AppEvent::WillEnterForeground:
      return kUIApplicationWillEnterForegroundNotification;
    case AppEvent::DidBecomeActive:
      return kUIApplicationDidBecomeActiveNotification;
    case AppEvent::WillTerminate:
      return kUIApplicationWillTerminateNotification;
    case AppEvent::DidReceiveMemoryWarning:
      return kUIApplicationDidReceiveMemoryWarningNotification;
  }
  // Reached only by a value outside the enum, which gives an empty name.
  return {};
}
}  // namespace

std::string_view toString(AppEvent event) {
  switch (event) {
    case AppEvent::WillResignActive:
      return "willResignActive";
    case AppEvent::DidEnterBackground:
      return "didEnterBackground";
    case AppEvent::WillEnterForeground:
      return "willEnterForeground";
    case AppEvent::DidBecomeActive:
      return "didBecomeActive";
    case AppEvent::WillTerminate:
      return "willTerminate";
    case AppEvent::DidReceiveMemoryWarning:
      return "didReceiveMemoryWarning";
  }
  return "unknown";
}

std::string_view toString(AppState state) {
  switch (state) {
    case AppState::Active:
      return "active";
    case AppState::Inactive:
      return "inactive";
    case AppState::Background:
      return "background";
  }
  return "unknown";
}

struct AppLifecycle::Impl {
  mutable std::mutex mutex;
  AppState state = AppState::Active;
  std::vector<std::shared_ptr<LifecycleObserver>> observers;
  // Ids only grow, so a token cannot remove a later registration by mistake.
  std::uint64_t nextId = 1;
};

AppLifecycle::AppLifecycle() : impl_(std::make_shared<Impl>()) {}
AppLifecycle::~AppLifecycle() = default;

AppLifecycle& AppLifecycle::shared() {
  static AppLifecycle instance;
  return instance;
}

AppState AppLifecycle::state() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->state;
}

void AppLifecycle::willResignActive() { fire(AppEvent::WillResignActive); }
void AppLifecycle::didEnterBackground() { fire(AppEvent::DidEnterBackground); }
void AppLifecycle::willEnterForeground() { fire(AppEvent::WillEnterForeground); }
void AppLifecycle::didBecomeActive() { fire(AppEvent::DidBecomeActive); }
void AppLifecycle::willTerminate() { fire(AppEvent::WillTerminate); }
void AppLifecycle::didReceiveMemoryWarning() { fire(AppEvent::DidReceiveMemoryWarning); }

void AppLifecycle::fire(AppEvent event) {
  std::vector<std::shared_ptr<LifecycleObserver>> targets;
  {
    // The lock covers only the state change and the copy of the list. Handlers can therefore call
    // state() or observe(), or drop a token, without deadlocking on this non-recursive mutex.
    std::lock_guard lock(impl_->mutex);
    switch (event) {
      case AppEvent::WillResignActive:
      case AppEvent::WillEnterForeground:
        impl_->state = AppState::Inactive;
        break;
      case AppEvent::DidEnterBackground:
        impl_->state = AppState::Background;
        break;
      case AppEvent::DidBecomeActive:
        impl_->state = AppState::Active;
        break;
      case AppEvent::WillTerminate:
      case AppEvent::DidReceiveMemoryWarning:
        break;
    }
    // An observer added by a handler is not in this copy and first hears the next event.
    targets = impl_->observers;
  }
  for (const auto& o : targets) {
    // An earlier handler in this pass may have unregistered this one. The copy still holds it, so
    // the flag is what stops the call.
    if (!o->alive) continue;
    try {
      o->handler(event);
    } catch (const std::exception& e) {
      Log::error("AppLifecycle", std::string(toString(event)) + " observer threw: " + e.what());
    } catch (...) {
      Log::error("AppLifecycle", std::string(toString(event)) + " observer threw");
    }
  }
  // Posted last, so direct observers have run before the notification goes out. The payload is the
  // AppEvent itself, to be read with get<AppEvent>().
  NotificationCenter::defaultCenter().post(notificationName(event), Any(event));
}

ObserverToken AppLifecycle::observe(Handler handler) {
  // Calling an empty std::function throws, so an empty handler is not registered and the caller
  // gets a default token.
  if (!handler) return ObserverToken();
  auto observer = std::make_shared<LifecycleObserver>();
  observer->handler = std::move(handler);
  {
    std::lock_guard lock(impl_->mutex);
    observer->id = impl_->nextId++;
    impl_->observers.push_back(observer);
  }
  std::weak_ptr<Impl> weak = impl_;
  return ObserverToken([weak, id = observer->id] {
    auto impl = weak.lock();
    if (!impl) return;
    std::lock_guard lock(impl->mutex);
    auto& list = impl->observers;
    // Erasing alone is not enough: a fire() that has already copied the list would still call the
    // handler. A call that has already begun is not waited for.
    for (auto& o : list) {
      if (o->id == id) o->alive = false;
    }
    list.erase(
        std::remove_if(list.begin(), list.end(), [id](const auto& o) { return o->id == id; }),
        list.end());
  });
}

// Changes the state silently: no handler runs and no notification is posted.
void AppLifecycle::resetForTesting() {
  std::lock_guard lock(impl_->mutex);
  impl_->state = AppState::Active;
}

}  // namespace ovra::platform

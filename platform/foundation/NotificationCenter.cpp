/*
 * Delivers notifications by name from a mutex-guarded map of observer lists. A post copies the
 * list for its name under the lock and calls the handlers after releasing it, so a handler can
 * itself call back into the center. Each token refers weakly to the shared state and takes out its
 * own observer by name and id.
 */
#include "platform/foundation/NotificationCenter.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/foundation/Log.h"

namespace ovra::platform {

namespace {
struct Observer {
  std::uint64_t id = 0;
  NotificationCenter::Handler handler;
  // Cleared on removal so that a post already walking its copied list skips this observer; atomic
  // because that post reads it without the mutex.
  std::atomic<bool> alive{true};
};
}  // namespace

struct NotificationCenter::Impl {
  mutable std::mutex mutex;
  std::map<std::string, std::vector<std::shared_ptr<Observer>>, std::less<>> observers;
  std::uint64_t nextId = 1;

  void remove(const std::string& name, std::uint64_t id) {
    std::lock_guard lock(mutex);
    auto it = observers.find(name);
    if (it == observers.end()) return;
    auto& list = it->second;
    for (auto& o : list) {
      if (o->id == id) o->alive = false;
    }
    list.erase(
        std::remove_if(list.begin(), list.end(), [id](const auto& o) { return o->id == id; }),
        list.end());
    // Names without observers leave the map, and a later registration creates the list again.
    if (list.empty()) observers.erase(it);
  }
};

NotificationCenter::NotificationCenter() : impl_(std::make_shared<Impl>()) {}

NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter() {
  static NotificationCenter center;
  return center;
}

void NotificationCenter::post(std::string_view name, Any object, AnyMap userInfo) {
  post(Notification{std::string(name), std::move(object), std::move(userInfo)});
}

void NotificationCenter::post(const Notification& notification) {
  std::vector<std::shared_ptr<Observer>> targets;
  {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->observers.find(notification.name);
    if (it == impl_->observers.end()) return;
    targets = it->second;
  }
  for (const auto& o : targets) {
    if (!o->alive) continue;
    // Caught per observer, so one that throws does not keep the later ones from being called.
    try {
      o->handler(notification);
    } catch (const std::exception& e) {
      Log::error("NotificationCenter", notification.name + " observer threw: " + e.what());
    } catch (...) {
      Log::error("NotificationCenter", notification.name + " observer threw");
    }
  }
}

ObserverToken NotificationCenter::observe(std::string_view name, Handler handler) {
  if (!handler) return ObserverToken();
  auto observer = std::make_shared<Observer>();
  observer->handler = std::move(handler);
  std::string key(name);
  {
    std::lock_guard lock(impl_->mutex);
    observer->id = impl_->nextId++;
    impl_->observers[key].push_back(observer);
  }
  // A strong reference here would let a token keep the state alive after the center is gone.
  std::weak_ptr<Impl> weak = impl_;
  return ObserverToken([weak, key = std::move(key), id = observer->id] {
    if (auto impl = weak.lock()) impl->remove(key, id);
  });
}

std::size_t NotificationCenter::observerCount(std::string_view name) const {
  std::lock_guard lock(impl_->mutex);
  auto it = impl_->observers.find(name);
  return it == impl_->observers.end() ? 0 : it->second.size();
}

void NotificationCenter::removeAllObserversForTesting() {
  std::lock_guard lock(impl_->mutex);
  for (auto& [name, list] : impl_->observers) {
    // Clearing the map alone would not stop a post in progress, which holds its own copy of the
    // list.
    for (auto& o : list) o->alive = false;
  }
  impl_->observers.clear();
}

}  // namespace ovra::platform

/*
 * Keeps each scheduled notification with its own timer and moves it from pending to delivered when
 * that timer fires. add checks the request, replaces one with the same identifier and starts the
 * timer; deliver then sets the badge and tells the observers. The state sits in a shared Impl that
 * timers and observer tokens hold weakly, so a callback that outlives the center does nothing.
 */
#include "platform/ui/LocalNotificationCenter.h"

#include <algorithm>
#include <map>

#include "platform/ui/Application.h"

namespace ovra::platform {

namespace {

struct Pending {
  LocalNotificationRequest request;
  Timer timer;
  // Tells apart requests that reuse an identifier, so a timer can deliver only the entry it was
  // made for.
  std::uint64_t serial = 0;
};

}  // namespace

struct LocalNotificationCenter::Impl {
  std::vector<Pending> pending;  // in the order they were added
  std::vector<DeliveredLocalNotification> delivered;
  std::map<std::uint64_t, Observer> observers;
  std::uint64_t nextObserver = 1;
  std::uint64_t nextSerial = 1;

  void deliver(std::uint64_t serial) {
    auto it = std::find_if(pending.begin(), pending.end(),
                           [&](const Pending& p) { return p.serial == serial; });
    // The request was removed or replaced after its timer was set.
    if (it == pending.end()) return;
    // Moved out first, since the erase destroys the entry.
    DeliveredLocalNotification shown{std::move(it->request), MainQueue::current().now()};
    pending.erase(it);
    if (shown.request.badge)
      Application::shared().setApplicationIconBadgeNumber(*shown.request.badge);
    // Stored as a copy: observers get the local object, so one of them may clear the delivered
    // list meanwhile.
    delivered.push_back(shown);
    // Copy: an observer may add or remove observers.
    std::vector<Observer> now;
    // An observer removed during this delivery is still called once more, and one added now waits
    // for the next.
    for (const auto& [id, observer] : observers) now.push_back(observer);
    for (const Observer& observer : now) observer(shown);
  }
};

LocalNotificationCenter::LocalNotificationCenter() : impl_(std::make_shared<Impl>()) {}

LocalNotificationCenter::~LocalNotificationCenter() = default;

LocalNotificationCenter& LocalNotificationCenter::shared() {
  static LocalNotificationCenter instance;
  return instance;
}

void LocalNotificationCenter::add(LocalNotificationRequest request, Completion completion) {
  MainQueue& queue = MainQueue::current();
  std::string error;
  if (request.identifier.empty()) {
    error = "a local notification needs an identifier";
  } else if (request.interval <= Duration::zero()) {
    error = "a local notification's interval must be positive";
  }
  if (error.empty()) {
    // Done only after the checks, so a refused request leaves the pending one in place.
    removePendingRequest(request.identifier);
    const std::uint64_t serial = impl_->nextSerial++;
    std::weak_ptr<Impl> weak = impl_;
    Timer timer = queue.after(request.interval, [weak, serial] {
      if (auto impl = weak.lock()) impl->deliver(serial);
    });
    impl_->pending.push_back(Pending{std::move(request), std::move(timer), serial});
  }
  if (completion) {
    queue.post([completion = std::move(completion), error] { completion(error); });
  }
}

std::vector<LocalNotificationRequest> LocalNotificationCenter::pendingRequests() const {
  std::vector<LocalNotificationRequest> out;
  for (const Pending& p : impl_->pending) out.push_back(p.request);
  return out;
}

std::vector<DeliveredLocalNotification> LocalNotificationCenter::deliveredNotifications() const {
  return impl_->delivered;
}

void LocalNotificationCenter::removePendingRequest(const std::string& identifier) {
  auto& pending = impl_->pending;
  for (auto it = pending.begin(); it != pending.end();) {
    if (it->request.identifier == identifier) {
      it = pending.erase(it);
    } else {
      ++it;
    }
  }
}

void LocalNotificationCenter::removeAllPendingRequests() { impl_->pending.clear(); }

void LocalNotificationCenter::removeAllDeliveredNotifications() { impl_->delivered.clear(); }

ObserverToken LocalNotificationCenter::observe(Observer observer) {
  const std::uint64_t id = impl_->nextObserver++;
  impl_->observers.emplace(id, std::move(observer));
  std::weak_ptr<Impl> weak = impl_;
  return ObserverToken([weak, id] {
    if (auto impl = weak.lock()) impl->observers.erase(id);
  });
}

void LocalNotificationCenter::resetForTesting() {
  // Serials run on across a reset, so an earlier timer cannot match a later request.
  removeAllPendingRequests();
  removeAllDeliveredNotifications();
}

}  // namespace ovra::platform

// In-process notifications by name: the platform's notification center. Delivery is
// synchronous, on the posting thread, in registration order, as there.
// Observers hold an ObserverToken; destroying it unregisters (also from inside a callback).
//
//   auto& nc = NotificationCenter::defaultCenter();
//   ObserverToken t = nc.observe("KoxDidReceiveMessage", [](const Notification& n) {
//     if (auto msg = n.object.getShared<KoxMessage>()) ...
//   });
//   nc.post("KoxDidReceiveMessage", message);   // object is an Any
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/Any.h"
#include "platform/foundation/ObserverToken.h"

namespace ovra::platform {

struct Notification {
  std::string name;
  Any object;  // the sender or the payload, as the poster chose
  AnyMap userInfo;
};

class NotificationCenter {
 public:
  using Handler = std::function<void(const Notification&)>;

  NotificationCenter();
  ~NotificationCenter();
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

  // The process-wide center.
  static NotificationCenter& defaultCenter();

  // Calls every observer of name, synchronously on this thread. Observers added during
  // delivery see the next post; observers removed during delivery are not called.
  // Exceptions thrown by a handler are caught and logged. Callable from any thread.
  void post(std::string_view name, Any object = {}, AnyMap userInfo = {});
  void post(const Notification& notification);

  // Registers handler for name. The token unregisters on destruction; it must not
  // outlive the center (the default center lives for the whole process).
  ObserverToken observe(std::string_view name, Handler handler);

  // Number of live observers of name (tests).
  std::size_t observerCount(std::string_view name) const;
  // Drops every observer (tests); existing tokens become no-ops.
  void removeAllObserversForTesting();

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace ovra::platform

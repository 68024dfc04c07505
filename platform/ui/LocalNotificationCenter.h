// Local banners scheduled by the app, the platform's user
// notification center: a request is pending until its interval has passed on the main
// queue's clock, then it is delivered (observers are told, the icon badge is set when the
// request carries one). A request with the identifier of a pending one replaces it.
// Hosts show delivered banners themselves (an observer); nothing reaches the desktop.
//
//   LocalNotificationRequest r;
//   r.identifier = "20260101120000" "42";
//   r.title = "Alias";
//   r.interval = std::chrono::milliseconds(999);
//   LocalNotificationCenter::shared().add(r, [](const std::string& error) { ... });
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Any.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/ObserverToken.h"

namespace ovra::platform {

struct LocalNotificationRequest {
  std::string identifier;
  QString title;
  QString subtitle;
  QString body;
  bool sound = false;  // the default sound, or none
  std::optional<int> badge;
  Duration interval{};  // from add() until delivery; must be positive
  AnyMap userInfo;
};

struct DeliveredLocalNotification {
  LocalNotificationRequest request;
  TimePoint date;  // main queue clock
};

class LocalNotificationCenter {
 public:
  // Empty when the request was taken, else why it was refused.
  using Completion = std::function<void(const std::string& error)>;
  using Observer = std::function<void(const DeliveredLocalNotification&)>;

  LocalNotificationCenter();
  ~LocalNotificationCenter();
  LocalNotificationCenter(const LocalNotificationCenter&) = delete;
  LocalNotificationCenter& operator=(const LocalNotificationCenter&) = delete;

  static LocalNotificationCenter& shared();

  // Schedules request; completion runs later on the main queue (never inside add).
  void add(LocalNotificationRequest request, Completion completion = {});
  std::vector<LocalNotificationRequest> pendingRequests() const;
  std::vector<DeliveredLocalNotification> deliveredNotifications() const;
  void removePendingRequest(const std::string& identifier);
  void removeAllPendingRequests();
  void removeAllDeliveredNotifications();

  // Told of each delivery, on the main queue; the token unregisters.
  ObserverToken observe(Observer observer);

  // Drops pending and delivered notifications (observers kept).
  void resetForTesting();

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace ovra::platform

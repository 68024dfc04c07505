// RAII registration handle shared by NotificationCenter, AppLifecycle and other observer
// lists: destroying (or reset()-ing) the token unregisters the observer. Move-only.
//
//   ObserverToken t = center.observe("Name", [](const Notification&) { ... });
//   t.reset();  // stop observing early
#pragma once

#include <functional>
#include <utility>

namespace ovra::platform {

class [[nodiscard]] ObserverToken {
 public:
  ObserverToken() = default;
  explicit ObserverToken(std::function<void()> unregister) : unregister_(std::move(unregister)) {}
  ObserverToken(ObserverToken&& other) noexcept
      : unregister_(std::exchange(other.unregister_, {})) {}
  ObserverToken& operator=(ObserverToken&& other) noexcept {
    if (this != &other) {
      reset();
      unregister_ = std::exchange(other.unregister_, {});
    }
    return *this;
  }
  ObserverToken(const ObserverToken&) = delete;
  ObserverToken& operator=(const ObserverToken&) = delete;
  ~ObserverToken() { reset(); }

  // Unregisters now; later calls do nothing.
  void reset() {
    if (auto fn = std::exchange(unregister_, {})) fn();
  }
  // True while the token still holds a registration.
  bool active() const { return static_cast<bool>(unregister_); }

 private:
  std::function<void()> unregister_;
};

}  // namespace ovra::platform

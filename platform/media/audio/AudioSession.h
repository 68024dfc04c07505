// The app's audio session: the category the kit sets before recording or playing, whether
// it is active, the current route (default input and output) and route-change events when
// devices come or go. A desktop has nothing to arbitrate, so categories are bookkeeping;
// device changes come from Qt's device lists while a Qt application runs.
//
//   auto& session = AudioSession::shared();
//   session.setCategory(AudioSession::Category::PlayAndRecord);
//   auto token = session.observeRouteChange([](AudioSession::RouteChangeReason r) { ... });
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/ObserverToken.h"
#include "platform/media/MediaError.h"

namespace ovra::platform::media {

class AudioSession {
 public:
  enum class Category { Ambient, SoloAmbient, Playback, Record, PlayAndRecord };
  enum class RouteChangeReason {
    Unknown,
    NewDeviceAvailable,
    OldDeviceUnavailable,
    CategoryChange,
  };
  struct Route {
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
  };
  using RouteChangeHandler = std::function<void(RouteChangeReason)>;

  // Main queue only.
  static AudioSession& shared();

  Category category() const { return category_; }
  // A change of category is a route change (CategoryChange).
  MediaStatus setCategory(Category category);
  bool isActive() const { return active_; }
  MediaStatus setActive(bool active);
  // The default devices by name; the synthetic ones where the system has none.
  Route currentRoute() const;
  // Handlers run on the main queue after the change. Destroying the token unregisters.
  ObserverToken observeRouteChange(RouteChangeHandler handler);
  // Tells the observers (the device watcher calls it; a test may too).
  void noteRouteChange(RouteChangeReason reason);
  // Back to SoloAmbient, inactive, no observers.
  void resetForTesting();

 private:
  AudioSession() = default;
  void watchDevices();

  struct Watcher;
  Category category_ = Category::SoloAmbient;
  bool active_ = false;
  int nextId_ = 0;
  std::map<int, RouteChangeHandler> observers_;
  std::shared_ptr<Watcher> watcher_;
};

}  // namespace ovra::platform::media

/*
 * Keeps the session's category and active flag, and tells observers about route changes. Category
 * changes and Qt device signals both end in noteRouteChange(), which posts one task to the main
 * queue that calls the handlers. Watching devices starts with the first observer registered while
 * a Qt application exists.
 */
#include "platform/media/audio/AudioSession.h"

#include <utility>

#include "platform/foundation/MainQueue.h"
#include "platform/media/audio/AudioInput.h"
#include "platform/media/audio/AudioOutput.h"

#if OVRA_HAVE_QT_MULTIMEDIA
#include <QAudioDevice>
#include <QCoreApplication>
#include <QMediaDevices>
#endif

namespace ovra::platform::media {

// Qt's device lists, compared on each change to tell arrivals from departures.
struct AudioSession::Watcher {
#if OVRA_HAVE_QT_MULTIMEDIA
  // The object whose signals are watched, with the device counts last seen; a change is classified
  // by comparing a new count with these.
  QMediaDevices devices;
  qsizetype inputs = 0;
  qsizetype outputs = 0;
#endif
};

AudioSession& AudioSession::shared() {
  static AudioSession session;
  return session;
}

MediaStatus AudioSession::setCategory(Category category) {
  // Setting the same category again sends no event.
  if (category == category_) return {};
  category_ = category;
  noteRouteChange(RouteChangeReason::CategoryChange);
  return {};
}

MediaStatus AudioSession::setActive(bool active) {
  active_ = active;
  return {};
}

AudioSession::Route AudioSession::currentRoute() const {
  Route route;
  route.inputs.push_back(AudioInput::makeDefault()->name());
  route.outputs.push_back(AudioOutput::makeDefault()->name());
  return route;
}

ObserverToken AudioSession::observeRouteChange(RouteChangeHandler handler) {
  // An empty handler gets an empty token, so the map holds only handlers that can be called.
  if (!handler) return {};
  watchDevices();
  const int id = nextId_++;
  observers_.emplace(id, std::move(handler));
  // The token erases by id. Ids keep counting up, even across resetForTesting(), so an old token
  // does not remove a newer observer.
  return ObserverToken([this, id] { observers_.erase(id); });
}

void AudioSession::noteRouteChange(RouteChangeReason reason) {
  // Posting lets the caller finish its change before handlers run. The observer map is read when
  // the task runs, so handlers registered in between are called too.
  MainQueue::current().post([this, reason] {
    // A copy: handlers may register or unregister while they run.
    auto observers = observers_;
    for (auto& [id, handler] : observers) {
      // Skips an observer that an earlier handler in the same round has unregistered.
      if (observers_.count(id)) handler(reason);
    }
  });
}

void AudioSession::resetForTesting() {
  category_ = Category::SoloAmbient;
  active_ = false;
  observers_.clear();
  watcher_.reset();
}

void AudioSession::watchDevices() {
#if OVRA_HAVE_QT_MULTIMEDIA
  // Without a Qt application nothing is set up, and the next observeRouteChange() tries again.
  if (watcher_ || !QCoreApplication::instance()) return;
  watcher_ = std::make_shared<Watcher>();
  Watcher& w = *watcher_;
  w.inputs = QMediaDevices::audioInputs().size();
  w.outputs = QMediaDevices::audioOutputs().size();
  auto changed = [this](qsizetype& known, qsizetype now) {
    // Going from 2 devices to 3 reports NewDeviceAvailable, from 3 to 2 OldDeviceUnavailable. An
    // equal count, as when only the default changes, reports Unknown.
    const auto reason = now > known   ? RouteChangeReason::NewDeviceAvailable
                        : now < known ? RouteChangeReason::OldDeviceUnavailable
                                      : RouteChangeReason::Unknown;
    known = now;
    noteRouteChange(reason);
  };
  // The watcher's own device object is the context, so the connections end with it and the
  // captured reference to w stays valid whenever they fire.
  QObject::connect(&w.devices, &QMediaDevices::audioInputsChanged, &w.devices,
                   [changed, &w] { changed(w.inputs, QMediaDevices::audioInputs().size()); });
  QObject::connect(&w.devices, &QMediaDevices::audioOutputsChanged, &w.devices,
                   [changed, &w] { changed(w.outputs, QMediaDevices::audioOutputs().size()); });
  // The device lists belong to the application: let go of them before it is gone.
  QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [this] { watcher_.reset(); });
#endif
}

}  // namespace ovra::platform::media

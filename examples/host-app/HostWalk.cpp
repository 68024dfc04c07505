/*
 * Drives the app's screens from timers on the main queue, one numbered step at a time. A
 * connection starts step 0; a step checks the screen it expects, takes its picture where one is
 * wanted, taps, and schedules the next step after a pause. Any failed check or the connect timeout
 * goes to one common end, which reports a single exit code.
 */
#include "HostWalk.h"

#include <QDir>
#include <iostream>

#include "HostHomeViewController.h"
#include "OvraClientKit/Src/OvraClientKit.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Window.h"

namespace host {

using namespace ovra::platform;

namespace {

// Searches depth first, the view itself before its children, and returns the first button with
// exactly this title. No match gives nullptr, which tap() turns into a failed step.
Button* findButton(View& view, const QString& title) {
  if (auto* button = dynamic_cast<Button*>(&view); button && button->currentTitle() == title) {
    return button;
  }
  for (View* child : view.subviews()) {
    if (Button* found = findButton(*child, title)) return found;
  }
  return nullptr;
}

}  // namespace

HostWalk::HostWalk(Window& window, QString screensDir, std::function<void(int)> finish)
    : window_(window), screensDir_(std::move(screensDir)), finish_(std::move(finish)) {}

void HostWalk::start() {
  auto begin = [this] {
    if (started_) return;
    started_ = true;
    timeout_.cancel();
    settle_ = MainQueue::current().after(kSettle, [this] { step(0); });
  };
  connected_ = NotificationCenter::defaultCenter().observe(
      ovra::kKoxUpdateConnectStatusNotification, [begin](const Notification& n) {
        const Json* status = n.object.get<Json>();
        if (status && status->value("connectStatus", false)) begin();
      });
  // A connection made before the observer was added would be missed by it, so the state is asked
  // for as well. started_ keeps the two routes from starting the walk twice.
  if (ovra::OvraClientKit::sharedOvraKit().mqttConnected()) begin();
  timeout_ = MainQueue::current().after(kConnectTimeout, [this] {
    std::cerr << "host-app: not connected within 30 s" << std::endl;
    end(1);
  });
}

// The depth of the navigation stack shows whether the previous tap worked: 2 with the chat open, 1
// after going back, 2 again in the settings. The pause between steps gives a push or pop time to
// finish before that check.
void HostWalk::step(int index) {
  if (ended_) return;
  auto* nav = dynamic_cast<NavigationController*>(window_.rootViewController());
  auto next = [this, index] {
    settle_ = MainQueue::current().after(kSettle, [this, index] { step(index + 1); });
  };
  switch (index) {
    case 0: {  // home
      auto* home = nav ? dynamic_cast<HostHomeViewController*>(nav->topViewController()) : nullptr;
      if (!home || !shoot("home") || !tap(home->contactButton())) return end(2);
      return next();
    }
    case 1: {  // chat, then back
      if (!nav || nav->viewControllers().size() != 2 || !shoot("chat")) return end(2);
      if (!tap(nav->navigationBar()->backButton())) return end(2);
      return next();
    }
    case 2: {  // home again, to settings
      if (!nav || nav->viewControllers().size() != 1) return end(2);
      if (!tap(findButton(*nav->navigationBar(), QStringLiteral("设置")))) return end(2);
      return next();
    }
    case 3: {
      if (!nav || nav->viewControllers().size() != 2 || !shoot("settings")) return end(2);
      return end(0);
    }
    default:
      return end(2);
  }
}

// True means only that the touch was sent, not that a control reacted to it. Layout runs first so
// the centre is computed from current frames, and both phases use the same point so the touch does
// not move.
bool HostWalk::tap(View* view) {
  if (!view) return false;
  window_.layoutIfNeeded();
  const QPointF point = view->mapToScene(view->bounds().center());
  window_.dispatchTouch(1, TouchPhase::Began, point);
  window_.dispatchTouch(1, TouchPhase::Ended, point);
  return true;
}

bool HostWalk::shoot(const QString& name) {
  window_.layoutIfNeeded();
  if (!QDir().mkpath(screensDir_)) return false;
  const QString path = screensDir_ + "/" + name + ".png";
  const bool saved =
      window_.rootView().renderToImage(ScreenProfile::main().scale()).save(path, "PNG");
  std::cout << "host-app: " << (saved ? "wrote " : "could not write ") << path.toStdString()
            << std::endl;
  return saved;
}

// The first code wins: ended_ is set before finish_ runs, so a later call is ignored and a step
// still waiting on settle_ returns at once.
void HostWalk::end(int code) {
  if (ended_) return;
  ended_ = true;
  timeout_.cancel();
  if (finish_) finish_(code);
}

}  // namespace host

// The offscreen walk of the host: once connected, home -> chat -> back -> settings by real
// taps through the window's hit testing, a screenshot of home, chat and settings, then the
// exit code (0 done, 1 not connected in time, 2 a step failed).
#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "platform/foundation/MainQueue.h"
#include "platform/foundation/ObserverToken.h"

namespace ovra::platform {
class Button;
class View;
class Window;
}  // namespace ovra::platform

namespace host {

class HostWalk {
 public:
  static constexpr auto kConnectTimeout = std::chrono::seconds(30);
  static constexpr auto kSettle = std::chrono::milliseconds(700);

  HostWalk(ovra::platform::Window& window, QString screensDir, std::function<void(int)> finish);
  void start();

 private:
  void step(int index);
  bool tap(ovra::platform::View* view);
  bool shoot(const QString& name);
  void end(int code);

  ovra::platform::Window& window_;
  QString screensDir_;
  std::function<void(int)> finish_;
  ovra::platform::ObserverToken connected_;
  ovra::platform::Timer timeout_;
  ovra::platform::Timer settle_;
  bool started_ = false;
  bool ended_ = false;
};

}  // namespace host

// The visitor's path through the host in a real window (run under Xvfb by its CTest): open the
// chat, type "a😀你" with key events and send it, bring the agent in and receive the media,
// play the voice to its end, open the video and see its picture move, open the file card,
// answer the survey, reopen the chat, resize to 500 and 320 points wide and type again, go
// back with Escape. Every step waits for what it needs with a generous bound, writes
// <screens>/<step>.png from the window on screen and prints one line; the exit code is 0 when
// every required step passed and the host is alive at the end.
#pragma once

#include <QString>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/MainQueue.h"
#include "platform/foundation/ObserverToken.h"

namespace ovra::platform {
class View;
class Window;
}  // namespace ovra::platform

namespace host {

class HostLiveScript {
 public:
  HostLiveScript(ovra::platform::Window& window, QString screensDir,
                 std::function<void(int)> finish);
  void start();

 private:
  struct Step {
    std::string name;
    std::function<void()> action;
    std::function<bool()> done;
    std::chrono::milliseconds bound;
    bool required;
    std::string waitingFor;  // what a failure means, for the line it prints
  };

  void add(std::string name, std::function<void()> action, std::function<bool()> done,
           std::chrono::milliseconds bound, bool required, std::string waitingFor);
  void buildSteps();
  void run(std::size_t index);
  void poll(std::size_t index, ovra::platform::TimePoint deadline);
  void finishStep(std::size_t index, bool passed);

  // Input as the window's host view receives it from the desktop.
  void typeText(const QString& text);
  void pressKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                const QString& text = {});
  bool tap(ovra::platform::View* view);
  bool shoot(const std::string& name);

  ovra::platform::View* chatRoot() const;
  ovra::platform::View* findDescribing(const std::string& text) const;
  // Scrolls the chat's table until a view describing text is on screen.
  ovra::platform::View* revealDescribing(const std::string& text);
  // Scrolls the chat's table until a view of the kind is on screen.
  template <class T>
  T* revealInChat();
  bool pictureMoves();

  ovra::platform::Window& window_;
  QString screensDir_;
  std::function<void(int)> finish_;
  std::vector<Step> steps_;
  ovra::platform::ObserverToken connected_;
  ovra::platform::Timer timer_;
  bool started_ = false;
  int failures_ = 0;
  int pending_ = 0;
};

}  // namespace host

// The visitor's path through the host in a real window (run under Xvfb by its CTest): open the
// chat, type "a😀你" with key events and send it; an outage (the broker stopped, a text sent
// that fails, a text the service sends meanwhile, the broker started, the text shown once
// the client reconnected, the retry mark tapped and the text sent); bring the agent in and
// receive the media,
// play the voice to its end, open the video and see its picture move, open the file card,
// answer the survey, reopen the chat, resize to 500 and 320 points wide and type again, go
// back with Escape. Every step waits for what it needs with a generous bound, writes
// <screens>/<step>.png from the window on screen and prints one line; the exit code is 0 when
// every step passed and the host is alive at the end.
#pragma once

#include <QImage>
#include <QPointF>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/Json.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/ObserverToken.h"

namespace ovra::platform {
class TableViewCell;
class View;
class Window;
}  // namespace ovra::platform

namespace ovra {
class KoxMessageFrame;
}  // namespace ovra

namespace host {

class HostLiveScript {
 public:
  // How the outage stops and starts the stand-in's broker: its script and the folder it keeps
  // the broker in (the steps fail when they are not given).
  struct Broker {
    std::string script;
    std::string dir;
  };

  HostLiveScript(ovra::platform::Window& window, QString screensDir, ovra::platform::Json run,
                 Broker broker, std::function<void(int)> finish);
  void start();

 private:
  struct Step {
    std::string name;
    std::function<void()> action;
    std::function<bool()> done;
    std::chrono::milliseconds bound;
    std::string waitingFor;  // what a failure means, for the line it prints
    // The row the step's picture is of: the picture waits until it is shown whole above the
    // input bar, scrolled to when reveal (else the chat must bring it there itself).
    std::function<std::shared_ptr<ovra::KoxMessageFrame>()> subject;
    bool reveal = false;
  };

  void add(std::string name, std::function<void()> action, std::function<bool()> done,
           std::chrono::milliseconds bound, std::string waitingFor);
  // The last step's picture shows this row.
  void showing(std::function<std::shared_ptr<ovra::KoxMessageFrame>()> subject, bool reveal);
  void buildSteps();
  void buildOutageSteps();
  void run(std::size_t index);
  void poll(std::size_t index, ovra::platform::TimePoint deadline);
  void finishStep(std::size_t index, bool passed);
  // Takes the step's picture once its subject row is shown whole, or at deadline.
  void shootWhenShown(std::size_t index, bool passed, ovra::platform::TimePoint deadline);

  // Input as the window's host view receives it from the desktop.
  void typeText(const QString& text);
  void pressKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                const QString& text = {});
  bool tap(ovra::platform::View* view);
  // Taps view once it stayed where it was since the last poll (a view sliding in is left
  // alone); true when it tapped.
  bool tapSettled(ovra::platform::View* view);
  bool shoot(const std::string& name);

  // Ids of the chat's rows now; rows made later are new.
  std::set<std::string> messageIds() const;
  // The chat's last row of the kind whose id was not among seenIds_.
  std::shared_ptr<ovra::KoxMessageFrame> newRowOf(std::string_view kind) const;
  ovra::platform::View* chatRoot() const;
  ovra::platform::View* findDescribing(const std::string& text) const;
  // Scrolls the chat's table so the row of frame is shown whole; its cell, or nullptr.
  ovra::platform::TableViewCell* revealRow(const std::shared_ptr<ovra::KoxMessageFrame>& frame);
  // The cell on screen for the row of frame, or nullptr.
  ovra::platform::TableViewCell* shownCellOf(
      const std::shared_ptr<ovra::KoxMessageFrame>& frame) const;
  bool pictureMoves();
  // The cell lies whole inside the chat table's visible part.
  bool shownWhole(ovra::platform::TableViewCell* cell) const;
  // The row of frame lies whole inside the chat table's visible part, above the input bar.
  bool rowShownWhole(const std::shared_ptr<ovra::KoxMessageFrame>& frame) const;
  // The chat's last text row reading text, or nullptr.
  std::shared_ptr<ovra::KoxMessageFrame> lastRowReading(const std::string& text) const;
  // The window below its navigation bar shows something besides a white page.
  bool pageDrawn() const;
  // Runs the broker script with verb off the main queue; brokerAnswer_ holds its outcome.
  void runBroker(const std::string& verb);
  // The stand-in's control API sends the visitor an agent's text; controlAnswer_ holds it.
  void agentSays(const std::string& text);
  // Rows of the chat reading text.
  int rowsReading(const std::string& text) const;

  ovra::platform::Window& window_;
  QString screensDir_;
  ovra::platform::Json run_;
  Broker broker_;
  std::optional<bool> brokerAnswer_;
  std::optional<bool> controlAnswer_;
  std::shared_ptr<ovra::KoxMessageFrame> failedRow_;  // the text sent during the outage
  std::function<void(int)> finish_;
  std::vector<Step> steps_;
  ovra::platform::ObserverToken connected_;
  ovra::platform::Timer timer_;
  std::set<std::string> seenIds_;
  std::optional<std::pair<ovra::platform::View*, QPointF>> settling_;
  std::set<std::string> tapped_;  // what the step in progress has tapped already
  QImage lastGrab_;               // the video step's last picture of the window
  ovra::platform::TimePoint lastGrabAt_{};
  bool voiceTapped_ = false;
  bool voiceFailed_ = false;
  double voiceSeconds_ = 0;
  bool started_ = false;
  int failures_ = 0;
};

}  // namespace host

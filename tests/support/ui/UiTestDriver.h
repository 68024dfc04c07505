// Headless driver for view-layer tests: one offscreen window on a ManualMainQueue (virtual
// clock), touches sent through the window's real hit testing, typed text and keys for the
// first responder, stable text dumps of view trees and PNG renders for a person to look at.
// A test owns one driver; it installs its queue for its lifetime.
//
//   UiTestDriver ui;
//   auto* button = ui.root().addSubview(std::make_unique<Button>(QRectF(10, 10, 80, 40)));
//   ui.tap({50, 30});
//   ui.advance(std::chrono::milliseconds(500));
//   EXPECT_EQ(ui.dump(button), "Button frame=(10,10,80,40) title=\"OK\"\n");
#pragma once

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/MainQueue.h"
#include "platform/foundation/ManualMainQueue.h"
#include "platform/ui/Window.h"

class QGraphicsView;

namespace ovra::platform {
class View;
class ViewController;
}  // namespace ovra::platform

namespace ovra::test {

class UiTestDriver {
 public:
  using Duration = platform::Duration;

  // A window of the main screen's size (ScreenProfile), or of size.
  UiTestDriver();
  explicit UiTestDriver(const QSizeF& size);
  ~UiTestDriver();
  UiTestDriver(const UiTestDriver&) = delete;
  UiTestDriver& operator=(const UiTestDriver&) = delete;

  // Makes sure a QApplication on the offscreen platform exists (the driver does it too).
  static void ensureApplication();

  platform::ManualMainQueue& queue() { return queue_; }
  platform::Window& window() { return *window_; }
  platform::View& root() { return window_->rootView(); }
  void setRootViewController(std::shared_ptr<platform::ViewController> controller);

  // --- Touches (window coordinates); each step runs posted work afterwards -----------------
  void touchDown(const QPointF& point, int id = 1);
  void touchMove(const QPointF& point, int id = 1);
  void touchUp(const QPointF& point, int id = 1);
  void touchCancel(int id = 1);
  // Down and up at point; several taps are kNextTapDelay apart.
  void tap(const QPointF& point, int taps = 1);
  // Down, hold for duration on the clock, up.
  void longPress(const QPointF& point, Duration hold = std::chrono::milliseconds(600));
  // Down at from, steps moves to to (stepTime apart), up at to.
  void drag(const QPointF& from, const QPointF& to, int steps = 10,
            Duration stepTime = std::chrono::milliseconds(16), bool lift = true);
  // Two fingers around center, their distance going from startDistance to endDistance and
  // their angle (radians) from startAngle to endAngle.
  void twoFingers(const QPointF& center, double startDistance, double endDistance,
                  double startAngle = 0, double endAngle = 0, int steps = 10);
  void pinch(const QPointF& center, double startDistance, double endDistance, int steps = 10) {
    twoFingers(center, startDistance, endDistance, 0, 0, steps);
  }
  // The view a touch at point would hit.
  platform::View* viewAt(const QPointF& point);
  // One wheel step at point: angle delta in eighths of a degree (120 = one notch, positive
  // moves the content down / right), or a trackpad's pixel delta. True when a view scrolled.
  bool wheel(const QPointF& point, const QPoint& angleDelta, const QPointF& pixelDelta = {});

  // --- Keyboard ----------------------------------------------------------------------------
  bool typeText(const QString& text);
  bool pressKey(int key, int modifiers = 0);
  bool deleteBackward();
  // What a desktop input method sends: the composition with its caret (drawn underlined), and
  // text committed before it, replacing replacementLength characters from replacementStart
  // (relative to the caret). True when the first responder took it.
  bool inputMethod(const QString& preedit, int caret, const QString& commit = {},
                   int replacementStart = 0, int replacementLength = 0);
  // The window on screen (a WindowHostView on the offscreen platform), for host events.
  QGraphicsView* showHost();

  // --- Time --------------------------------------------------------------------------------
  void advance(Duration d);
  // Virtual time in steps; before each, the worker pool's work (file writes, decoders) ends
  // and what it posted lands (settle()), so a busy machine sees the same steps as an idle one.
  // False when the pool never rested (a hang): the steps then went on without waiting.
  bool advanceWithWorkers(Duration total, Duration step);
  // Waits until the worker pool rests and draining starts no more work; the bound only
  // catches a hang (false then). The virtual clock does not move.
  bool settle(std::chrono::milliseconds bound = std::chrono::seconds(60));
  void drain();
  // Drains (with layout) and waits for posts from other threads until done() holds; the
  // bound only catches a hang (false then). The virtual clock does not move.
  bool pumpUntil(const std::function<bool()>& done,
                 std::chrono::milliseconds bound = std::chrono::seconds(60));
  // Runs pending layout in the window, then Qt's posted events (as an app's event loop would).
  void layout();

  // --- Inspection --------------------------------------------------------------------------
  // One line per view: indent, class, frame, hidden, alpha, accessibility identifier,
  // debugDescription(); children
  // follow back to front. The whole window when view is null.
  std::string dump(const platform::View* view = nullptr);
  // The window (or view) rendered at scale (0: the screen's).
  QImage render(platform::View* view = nullptr, double scale = 0);
  // Writes render() to path as PNG; true on success.
  bool savePng(const QString& path, platform::View* view = nullptr, double scale = 0);
  // The whole window at the screen's scale as <build dir>/screens/<area>/<state>.png.
  bool saveScreenshot(const QString& area, const QString& state);

  static constexpr Duration kNextTapDelay = std::chrono::milliseconds(100);

 private:
  void dispatch(int id, platform::TouchPhase phase, const QPointF& point);

  platform::ManualMainQueue queue_;
  platform::ScopedMainQueue scope_;
  std::unique_ptr<platform::Window> window_;
};

// The dump of one subtree (free function so tests can dump views outside a driver).
std::string dumpViewTree(const platform::View& view);

// The centre of view in window coordinates: where a finger taps it.
QPointF centreInWindow(const platform::View* view);
// view's bounds in window coordinates.
QRectF rectInWindow(const platform::View* view);

}  // namespace ovra::test

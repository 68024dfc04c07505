// What overlays that float above a window's views (the edit menu) learn from it: a touch is
// about to begin, or a subtree left the window or is being destroyed. Registered with
// Window::addObserver, not owned; an observer removes itself before it goes.
#pragma once

#include <QPointF>

namespace ovra::platform {

class View;
class Window;

class WindowObserver {
 public:
  virtual ~WindowObserver() = default;

  // Before hit testing, for every touch that begins (window coordinates).
  virtual void windowTouchWillBegin(Window& window, const QPointF& location) {}
  // subtree was taken out of the window (it may be added elsewhere) or is being destroyed.
  virtual void windowSubtreeDidLeave(Window& window, View& subtree) {}
};

}  // namespace ovra::platform

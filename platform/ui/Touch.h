// One finger on the screen for the length of its contact, and the event that carries the
// touches of one dispatch. Window owns the touches; responders and recognizers only see them.
#pragma once

#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <vector>

#include "platform/foundation/MainQueue.h"

namespace ovra::platform {

class View;
class Window;

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

class Touch {
 public:
  Touch(int id, Window* window, const QPointF& location, TimePoint time)
      : id_(id), window_(window), location_(location), previous_(location), timestamp_(time) {}

  int id() const { return id_; }
  TouchPhase phase() const { return phase_; }
  // The view hit when the touch began (nullptr once it was destroyed).
  View* view() const;
  Window* window() const { return window_; }
  int tapCount() const { return tapCount_; }
  TimePoint timestamp() const { return timestamp_; }
  QPointF locationInWindow() const { return location_; }
  QPointF previousLocationInWindow() const { return previous_; }
  // Location in view's bounds coordinates (nullptr = the window's).
  QPointF locationInView(const View* view) const;
  QPointF previousLocationInView(const View* view) const;

 private:
  friend class Window;
  int id_;
  Window* window_;
  QPointer<View> view_;
  TouchPhase phase_ = TouchPhase::Began;
  QPointF location_;
  QPointF previous_;
  TimePoint timestamp_;
  int tapCount_ = 1;
};

// The touches of one dispatch.
struct TouchEvent {
  std::vector<const Touch*> allTouches;
  TimePoint timestamp;
};

// Input to Window::dispatchTouches: what one finger did.
struct TouchInput {
  int id = 0;
  TouchPhase phase = TouchPhase::Began;
  QPointF location;  // window coordinates
};

// Input to Window::dispatchWheel: one step of a mouse wheel or a trackpad scroll. Signs as
// Qt gives them: positive moves the content down / right (towards the start).
struct WheelInput {
  QPointF location;    // window coordinates
  QPoint angleDelta;   // eighths of a degree; 120 is one notch of a common wheel
  QPointF pixelDelta;  // points, from trackpads; preferred when not null
  int modifiers = 0;   // Qt::KeyboardModifiers held: with Control the wheel pinches
};

}  // namespace ovra::platform

// Base of everything on the responder chain: views, controllers, windows and the application.
// It routes named events and touches up the chain and carries the first-responder protocol.
// Responders are owned elsewhere (view tree, controller stacks); the chain holds no ownership.
//
// First responder (one per window, tracked by Window, never by Qt focus):
//   - a responder that wants keyboard input overrides canBecomeFirstResponder() -> true and,
//     when it wants the on-screen keyboard, wantsKeyboard() -> true (the default);
//   - becomeFirstResponder() / resignFirstResponder() ask the window; the window calls
//     didBecomeFirstResponder() / willResignFirstResponder() and drives KeyboardService, whose
//     hide notifications are posted while isFirstResponder() is still true;
//   - typed input reaches the first responder through insertText(), deleteBackward() and
//     keyPressed() (Window::sendText / sendKey, the test driver and the host's QGraphicsView);
//   - a desktop input method's composition (preedit) and commit text arrive through
//     inputMethodEvent(), and it asks about the text at the caret through inputMethodQuery().
#pragma once

#include <QString>
#include <QVariant>
#include <string>
#include <vector>

#include "platform/foundation/Any.h"

class QInputMethodEvent;

namespace ovra::platform {

class Touch;
struct TouchEvent;
class Window;

// One key press delivered to the first responder.
struct KeyPress {
  int key = 0;        // a Qt::Key value
  int modifiers = 0;  // Qt::KeyboardModifiers bits
  QString text;       // text the key produces, if any
};

class Responder {
 public:
  using Touches = std::vector<const Touch*>;

  Responder() = default;
  virtual ~Responder();
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;

  // The next responder up the chain, or nullptr at its end.
  virtual Responder* nextResponder() const { return nullptr; }

  // A named event raised by a view for whoever up the chain handles it. The default passes it
  // to nextResponder(); handlers override, act on the names they know and forward the rest.
  virtual void routerEvent(const std::string& name, const AnyMap& userInfo);

  // Touches. The defaults forward to nextResponder(), up the chain.
  virtual void touchesBegan(const Touches& touches, const TouchEvent& event);
  virtual void touchesMoved(const Touches& touches, const TouchEvent& event);
  virtual void touchesEnded(const Touches& touches, const TouchEvent& event);
  virtual void touchesCancelled(const Touches& touches, const TouchEvent& event);

  // First responder protocol (see the header comment).
  virtual bool canBecomeFirstResponder() const { return false; }
  virtual bool canResignFirstResponder() const { return true; }
  virtual bool wantsKeyboard() const { return true; }
  virtual bool becomeFirstResponder();
  virtual bool resignFirstResponder();
  bool isFirstResponder() const { return isFirstResponder_; }
  // The window whose first responder this can be (views: their window; others: none).
  virtual Window* responderWindow() const { return nullptr; }

  // Keyboard input, delivered to the first responder. Defaults ignore it (return false).
  virtual bool insertText(const QString& text) { return false; }
  virtual bool deleteBackward() { return false; }
  virtual bool keyPressed(const KeyPress& key) { return false; }
  // Input methods. Defaults take nothing; a responder that takes text answers Qt::ImEnabled
  // with true. Rectangles are in window coordinates.
  virtual bool inputMethodEvent(const QInputMethodEvent& event) { return false; }
  virtual QVariant inputMethodQuery(Qt::InputMethodQuery query) const { return {}; }

 protected:
  // Called by the window after this became first responder.
  virtual void didBecomeFirstResponder() {}
  // Called by the window before the flag clears (keyboard hide already posted).
  virtual void willResignFirstResponder() {}
  // Called after the flag cleared.
  virtual void didResignFirstResponder() {}

 private:
  friend class Window;
  bool isFirstResponder_ = false;
};

}  // namespace ovra::platform

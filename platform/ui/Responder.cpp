/*
 * Supplies the defaults for a responder that handles nothing itself: events and touches pass
 * unchanged to nextResponder() and end quietly where there is none. First-responder changes are
 * decided by the window.
 */
#include "platform/ui/Responder.h"

#include "platform/ui/Window.h"

namespace ovra::platform {

Responder::~Responder() = default;

void Responder::routerEvent(const std::string& name, const AnyMap& userInfo) {
  if (Responder* next = nextResponder()) next->routerEvent(name, userInfo);
}

void Responder::touchesBegan(const Touches& touches, const TouchEvent& event) {
  if (Responder* next = nextResponder()) next->touchesBegan(touches, event);
}

void Responder::touchesMoved(const Touches& touches, const TouchEvent& event) {
  if (Responder* next = nextResponder()) next->touchesMoved(touches, event);
}

void Responder::touchesEnded(const Touches& touches, const TouchEvent& event) {
  if (Responder* next = nextResponder()) next->touchesEnded(touches, event);
}

void Responder::touchesCancelled(const Touches& touches, const TouchEvent& event) {
  if (Responder* next = nextResponder()) next->touchesCancelled(touches, event);
}

bool Responder::becomeFirstResponder() {
  Window* window = responderWindow();
  // Fails when there is no window to hold the role.
  return window && window->changeFirstResponder(this);
}

bool Responder::resignFirstResponder() {
  if (!isFirstResponder_) return true;
  if (Window* window = responderWindow()) return window->resign(this);
  // With no window to ask, the flag is cleared directly and the resign callbacks do not run.
  isFirstResponder_ = false;
  return true;
}

}  // namespace ovra::platform

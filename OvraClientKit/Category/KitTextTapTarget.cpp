/*
 * Holds the current view weakly and forwards a tap to it as a router event, looking the view up
 * afresh for each tap.
 */
#include "OvraClientKit/Category/KitTextTapTarget.h"

#include "platform/ui/View.h"

namespace ovra {

void KitTextTapTarget::setView(platform::View* view) { view_ = view; }

platform::View* KitTextTapTarget::view() const {
  return qobject_cast<platform::View*>(view_.data());
}

void KitTextTapTarget::raise(const std::string& name, const std::string& content) const {
  if (platform::View* shown = view()) shown->routerEvent(name, {{"content", content}});
}

}  // namespace ovra

// The edit menu: a row of titled items floating over a target rectangle of a view (above it,
// or below when there is no room), like a shared menu controller. Choosing an
// item hides the menu, then runs the item's action. A touch that begins outside the menu,
// a scroll of any scroll view around the target, or the target leaving the window hides it.
// A process-wide singleton; one menu is shown at a time.
//
//   EditMenu& menu = EditMenu::shared();
//   menu.setMenuItems({{"复制", [this] { copyMessage(); }}});
//   menu.showMenu(*bubble->superview(), bubble->frame());
#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <functional>
#include <vector>

#include "platform/ui/WindowObserver.h"

namespace ovra::platform {

class EditMenuView;
class View;
class Window;

struct MenuItem {
  QString title;
  std::function<void()> action;
};

class EditMenu : private WindowObserver {
 public:
  static EditMenu& shared();

  const std::vector<MenuItem>& menuItems() const { return items_; }
  // Takes effect the next time the menu is shown.
  void setMenuItems(std::vector<MenuItem> items);

  // Shows the items over targetRect (view's bounds coordinates), replacing a menu already
  // shown. Nothing happens without items or when view is in no window.
  void showMenu(View& view, const QRectF& targetRect, bool animated = true);
  void hideMenu();
  bool isMenuVisible() const { return visible_; }
  // Window coordinates; empty while hidden.
  QRectF menuFrame() const;
  // The view showing the menu (tests), nullptr while hidden.
  EditMenuView* menuView() const;

 private:
  EditMenu() = default;
  void windowTouchWillBegin(Window& window, const QPointF& location) override;
  void windowSubtreeDidLeave(Window& window, View& subtree) override;
  void choose(std::size_t index);

  std::vector<MenuItem> items_;
  std::vector<MenuItem> shownItems_;
  bool visible_ = false;
  Window* window_ = nullptr;
  QPointer<View> target_;
  QPointer<View> menuView_;
  std::vector<QMetaObject::Connection> scrollConnections_;
};

}  // namespace ovra::platform

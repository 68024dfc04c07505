/*
 * Builds a menu view from a copy of the items, places it in the target's window and takes it down
 * again. showMenu clears the previous menu, then records the window, target and view and hooks up
 * the window observer and the scroll connections; hideMenu undoes all of that. They share visible_
 * as a guard, so a late tap, touch or second hide returns early. A tap comes back from the view as
 * an index through choose.
 */
#include "platform/ui/EditMenu.h"

#include <QObject>
#include <algorithm>

#include "platform/ui/Application.h"
#include "platform/ui/EditMenuView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"

namespace ovra::platform {
namespace {

using namespace std::chrono_literals;

constexpr double kScreenMargin = 8;
constexpr Duration kFadeIn = 150ms;

// Compares addresses only, so it can be asked about a window that is already destroyed.
bool windowExists(Window* window) {
  const auto& windows = Application::shared().windows();
  return std::find(windows.begin(), windows.end(), window) != windows.end();
}

}  // namespace

EditMenu& EditMenu::shared() {
  static EditMenu instance;
  return instance;
}

void EditMenu::setMenuItems(std::vector<MenuItem> items) { items_ = std::move(items); }

EditMenuView* EditMenu::menuView() const {
  return visible_ ? static_cast<EditMenuView*>(menuView_.data()) : nullptr;
}

QRectF EditMenu::menuFrame() const {
  View* v = menuView();
  return v ? v->convertRectTo(v->bounds(), nullptr) : QRectF();
}

void EditMenu::showMenu(View& view, const QRectF& targetRect, bool animated) {
  // Runs before the early return, so asking for a menu without items still takes down the open
  // one.
  hideMenu();
  Window* window = view.window();
  if (!window || items_.empty()) return;
  // Indexes from the view refer to this copy; setMenuItems may replace items_ while the menu is
  // open.
  shownItems_ = items_;
  std::vector<QString> titles;
  for (const MenuItem& item : shownItems_) titles.push_back(item.title);
  auto menu = std::make_unique<EditMenuView>(titles, [this](std::size_t i) { choose(i); });

  // Above the target when it fits under the unsafe area, else below, else inside its top.
  const QRectF screen = window->bounds();
  const EdgeInsets safe = window->safeAreaInsets();
  const QRectF target = view.convertRectTo(targetRect, nullptr).intersected(screen);
  const double height = EditMenuView::kItemHeight + EditMenuView::kArrowHeight;
  // The cap also keeps the upper bound of the clamp below from dropping under its lower one. In a
  // 320 wide window, a 120 wide menu for a target centred at 300 wants left 240 and gets 320 - 8 -
  // 120 = 192.
  const double width = std::min(menu->barWidth(), screen.width() - 2 * kScreenMargin);
  const double left = std::clamp(target.center().x() - width / 2, screen.left() + kScreenMargin,
                                 screen.right() - kScreenMargin - width);
  const double minTop = screen.top() + safe.top + kScreenMargin;
  const double maxBottom = screen.bottom() - safe.bottom - kScreenMargin;
  bool below = false;
  double top = target.top() - height;
  if (top < minTop) {
    below = true;
    top = target.bottom();
    if (top + height > maxBottom) top = std::max(minTop, target.top());
  }
  menu->setFrame(QRectF(left, top, width, height));
  menu->setArrow(target.center().x() - left, below);

  window_ = window;
  target_ = &view;
  visible_ = true;
  EditMenuView* shown = window->rootView().addSubview(std::move(menu));
  menuView_ = shown;
  window->addObserver(this);
  // Destroyed with its window or by a caller clearing the root view.
  QObject::connect(shown, &QObject::destroyed, [this] {
    // QPointer is already null when destroyed is emitted. If a newer menu is up by then, menuView_
    // points at that one and it stays.
    if (!menuView_ && visible_) hideMenu();
  });
  for (View* v = &view; v; v = v->superview()) {
    if (auto* scroll = dynamic_cast<ScrollView*>(v)) {
      scrollConnections_.push_back(
          QObject::connect(scroll, &ScrollView::contentOffsetChanged, [this] { hideMenu(); }));
    }
  }
  if (animated) {
    shown->setAlpha(0);
    View::animate(kFadeIn, [shown] { shown->setAlpha(1); });
  }
}

void EditMenu::hideMenu() {
  if (!visible_) return;
  // Cleared first, so the destroyed handler does not enter again while the view is removed.
  visible_ = false;
  for (const auto& c : scrollConnections_) QObject::disconnect(c);
  scrollConnections_.clear();
  // window_ is a plain pointer and may outlive its window.
  if (windowExists(window_)) window_->removeObserver(this);
  window_ = nullptr;
  target_.clear();
  if (View* menu = menuView_.data()) menu->removeFromSuperview();
  menuView_.clear();
}

void EditMenu::choose(std::size_t index) {
  if (!visible_ || index >= shownItems_.size()) return;
  // Copied because the action may show another menu, which overwrites shownItems_.
  const std::function<void()> action = shownItems_[index].action;
  hideMenu();
  if (action) action();
}

void EditMenu::windowTouchWillBegin(Window&, const QPointF& location) {
  if (visible_ && !menuFrame().contains(location)) hideMenu();
}

void EditMenu::windowSubtreeDidLeave(Window&, View& subtree) {
  if (!visible_ || &subtree == menuView_.data()) return;
  // target_ is null once the target view is destroyed; otherwise the target may have left along
  // with an ancestor.
  if (!target_ || target_->isDescendantOfView(&subtree)) hideMenu();
}

}  // namespace ovra::platform

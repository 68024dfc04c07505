// What a controller shows in its navigation bar: a title, an optional title view, left and
// right bar items, and whether to hide the back button. Owned by its ViewController.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/Image.h"

namespace ovra::platform {

class View;

// One item of a navigation bar: a title or an image, or a custom view, and its action.
struct BarButtonItem {
  QString title;
  Image image;
  std::function<void()> action;
  // A view to show instead of a button; shared so that the item can be copied around.
  std::shared_ptr<View> customView;
};

struct NavigationItem {
  QString title;
  std::shared_ptr<View> titleView;
  std::vector<BarButtonItem> leftBarButtonItems;
  std::vector<BarButtonItem> rightBarButtonItems;
  bool hidesBackButton = false;
  // Title of the back button shown by the next controller ("Back" when empty).
  QString backButtonTitle;
};

}  // namespace ovra::platform

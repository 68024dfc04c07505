/*
 * Prepares a screen's presentation style and navigation bar, then hands over to the subclass to
 * build its views.
 */
#include "OvraClientKit/Base/OvraBaseViewController.h"

#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"

namespace ovra {

OvraBaseViewController::OvraBaseViewController() {
  setModalPresentationStyle(platform::ModalPresentationStyle::FullScreen);
}

void OvraBaseViewController::viewDidLoad() {
  platform::ViewController::viewDidLoad();
  // Overrides a style chosen between construction and loading.
  setModalPresentationStyle(platform::ModalPresentationStyle::FullScreen);
  // A screen outside a navigation controller skips the bar settings. Inside one they apply to the
  // shared bar, so other screens of the stack see them too.
  if (platform::NavigationController* nav = navigationController()) {
    nav->setBarTranslucent(false);
    nav->view()->setBackgroundColor(Qt::white);
    nav->navigationBar()->setTintColor(Qt::black);
    nav->navigationBar()->setTitleColor(Qt::black);
  }
  setupSubviews();
}

void OvraBaseViewController::viewWillAppear(bool animated) {
  platform::ViewController::viewWillAppear(animated);
  if (platform::NavigationController* nav = navigationController()) {
    nav->setNavigationBarHidden(false, false);
  }
}

}  // namespace ovra

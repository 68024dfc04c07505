// Base of the kit's screens: full-screen presentation, an opaque navigation bar with black
// tint and title on a white navigation view, shown on every appearance; subclasses build
// their views once in setupSubviews().
#pragma once

#include "platform/ui/ViewController.h"

namespace ovra {

class OvraBaseViewController : public platform::ViewController {
 public:
  OvraBaseViewController();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // Called once, at the end of viewDidLoad.
  virtual void setupSubviews() {}
};

}  // namespace ovra

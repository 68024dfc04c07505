// A screen base of the editor's toolbox that notes its own teardown on the console ("<class>
// 释放了"), so a screen that is never released shows in the log. Subclasses pass their name.
#pragma once

#include <string>

#include "platform/ui/ViewController.h"

namespace ovra {

class QivViewController : public platform::ViewController {
 public:
  explicit QivViewController(std::string className = "QivViewController")
      : className_(std::move(className)) {}
  ~QivViewController() override;

  const std::string& className() const { return className_; }

 private:
  std::string className_;
};

}  // namespace ovra

// The visitor's chat screen, created plainly by the host and pushed. Each time it goes away
// it asks the facade to reset the unread count; it ends the router chain for the events of
// its cells.
#pragma once

#include <string>

#include "OvraClientKit/Base/OvraBaseViewController.h"

namespace ovra {

class OvraCustomerChatVC : public OvraBaseViewController {
 public:
  OvraCustomerChatVC();

  void viewWillDisappear(bool animated) override;
  // Handled here; never passed on.
  void routerEvent(const std::string& name, const platform::AnyMap& userInfo) override;
};

}  // namespace ovra

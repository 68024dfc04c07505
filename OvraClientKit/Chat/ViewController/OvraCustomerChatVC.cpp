#include "OvraClientKit/Chat/ViewController/OvraCustomerChatVC.h"

#include "OvraClientKit/Src/OvraClientKit.h"
#include "platform/foundation/NotificationCenter.h"

namespace ovra {

OvraCustomerChatVC::OvraCustomerChatVC() = default;

void OvraCustomerChatVC::viewWillDisappear(bool animated) {
  OvraBaseViewController::viewWillDisappear(animated);
  platform::NotificationCenter::defaultCenter().post(kKoxMessageClearUnReadCountNotification);
}

void OvraCustomerChatVC::routerEvent(const std::string&, const platform::AnyMap&) {}

}  // namespace ovra

// The host's chat screen: the kit's screen with the host's answers to taps on links, order and
// phone numbers and commodity cards. Links open in the kit's web page screen; numbers offer a
// small menu to copy them, as a desktop has no dialler.
#pragma once

#include "OvraClientKit/Chat/ViewController/OvraCustomerChatVC.h"

namespace host {

class HostChatViewController : public ovra::OvraCustomerChatVC {
 public:
  HostChatViewController();
  void lumvo_textMessageClickAction(std::int64_t kind,
                                    const ovra::platform::AnyMap& userInfo) override;

 private:
  void openLink(const std::string& address);
  void offerCopy(const QString& title, const QString& text);
};

}  // namespace host

// The host's home screen: the connection state, a "联系客服" button with the unread count and
// the last message's preview, which pushes the kit's chat screen, and the settings screen.
#pragma once

#include <vector>

#include "OvraClientKit/Base/OvraBaseViewController.h"
#include "platform/foundation/ObserverToken.h"

namespace ovra::platform {
class Button;
class Label;
class View;
}  // namespace ovra::platform

namespace host {

class HostHomeViewController : public ovra::OvraBaseViewController {
 public:
  HostHomeViewController();

  void setupSubviews() override;
  void viewDidLayoutSubviews() override;

  ovra::platform::Button* contactButton() const { return contact_; }
  ovra::platform::Label* stateLabel() const { return state_; }

 private:
  void showConnected(bool connected);
  void showUnread(const std::string& preview, std::int64_t count);
  void openChat();
  void openSettings();

  ovra::platform::View* card_ = nullptr;
  ovra::platform::Label* state_ = nullptr;
  ovra::platform::Button* contact_ = nullptr;
  ovra::platform::Label* badge_ = nullptr;
  ovra::platform::Label* preview_ = nullptr;
  ovra::platform::Label* version_ = nullptr;
  std::vector<ovra::platform::ObserverToken> tokens_;
};

}  // namespace host

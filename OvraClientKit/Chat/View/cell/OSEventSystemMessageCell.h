// A service event shown as a centred grey pill with its text, the queue row's look without
// the button. Kept for hosts: the chat screen registers no row kind for it.
#pragma once

#include "OvraClientKit/Chat/View/cell/NoxChatMessageBaseCell.h"

namespace ovra::platform {
class Label;
}

namespace ovra {

class OSEventSystemMessageCell : public NoxChatMessageBaseCell {
 public:
  explicit OSEventSystemMessageCell(
      platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
      const QString& reuseIdentifier = QString());

  platform::Label* titleLbl() const { return titleLbl_; }
  void setModelFrame(std::shared_ptr<KoxMessageFrame> frame) override;

 private:
  platform::Label* titleLbl_ = nullptr;
};

}  // namespace ovra

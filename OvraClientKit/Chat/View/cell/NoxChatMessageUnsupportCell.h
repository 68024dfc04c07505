// The row of a message kind the kit cannot show: its placeholder text ("[未知的消息类型]")
// in an ordinary text bubble, white on the visitor's side and black on the other.
#pragma once

#include "OvraClientKit/Chat/View/cell/NoxChatMessageBaseCell.h"

namespace ovra::platform {
class RichLabel;
}

namespace ovra {

class NoxChatMessageUnsupportCell : public NoxChatMessageBaseCell {
 public:
  explicit NoxChatMessageUnsupportCell(
      platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
      const QString& reuseIdentifier = QString());

  platform::RichLabel* chatLabel() const { return chatLabel_; }
  void setModelFrame(std::shared_ptr<KoxMessageFrame> frame) override;

 private:
  platform::RichLabel* chatLabel_ = nullptr;
};

}  // namespace ovra

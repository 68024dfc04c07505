// A conversation row showing a shared link as a NoxShareButton; a tap raises the share event
// with the row's layout model.
#pragma once

#include "OvraClientKit/Chat/View/cell/NoxChatMessageBaseCell.h"

namespace ovra {

class NoxShareButton;

class NoxChatMessageShareCell : public NoxChatMessageBaseCell {
 public:
  explicit NoxChatMessageShareCell(
      platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
      const QString& reuseIdentifier = QString());

  NoxShareButton* shareButton() const { return shareButton_; }

  void setModelFrame(std::shared_ptr<KoxMessageFrame> frame) override;
  void shareBtnClicked();

 private:
  NoxShareButton* shareButton_ = nullptr;
};

}  // namespace ovra

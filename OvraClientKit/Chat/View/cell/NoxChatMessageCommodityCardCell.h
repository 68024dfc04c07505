// The pending commodity card: the card the host offers (picture, title, price) with a send
// button. The button raises LumvoRouterSenderCommodityCardEventUrl and the chat screen sends
// the card. The row spans the table's width and shows no avatar, name or send state.
//
//   cell->setModelFrame(frame);   // frame of a TypeCommodityCard row, the card in its extra
#pragma once

#include "OvraClientKit/Chat/View/cell/NoxChatMessageBaseCell.h"

namespace ovra::platform {
class Button;
class ImageView;
class Label;
class View;
}  // namespace ovra::platform

namespace ovra {

class NoxChatMessageCommodityCardCell : public NoxChatMessageBaseCell {
 public:
  explicit NoxChatMessageCommodityCardCell(
      platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
      const QString& reuseIdentifier = QString());

  platform::View* cardView() const { return card_; }
  platform::ImageView* commodityPic() const { return commodityPic_; }
  platform::Label* commodityTitle() const { return commodityTitle_; }
  platform::Label* price() const { return price_; }
  platform::Button* senderButton() const { return sender_; }
  const std::shared_ptr<KoxMessageFrame>& cardModelFrame() const { return cardModelFrame_; }

  // Shows the card; the shared row parts stay as they are.
  void setModelFrame(std::shared_ptr<KoxMessageFrame> frame) override;
  void didClickSenderCommodityCardBtnAction();

  void layoutSubviews() override;

 private:
  platform::View* card_ = nullptr;
  platform::ImageView* commodityPic_ = nullptr;
  platform::Label* commodityTitle_ = nullptr;
  platform::Label* price_ = nullptr;
  platform::Button* sender_ = nullptr;
  std::shared_ptr<KoxMessageFrame> cardModelFrame_;
};

}  // namespace ovra

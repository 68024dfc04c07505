/*
 * Shows a commodity offer as a card and reports the tap on its button. The constructor hides the
 * shared row parts, setModelFrame fills picture, title and price through helpers of
 * NoxChatMessageCommodityCardDetailsCell, and layoutSubviews places them from the size stored in
 * the frame. The base setModelFrame is not called, so modelFrame() stays null and the row is read
 * through cardModelFrame() instead.
 */
#include "OvraClientKit/Chat/View/cell/NoxChatMessageCommodityCardCell.h"

#include <QPointer>
#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>

#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/KoxRowTexts.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageCommodityCardDetailsCell.h"
#include "OvraClientKit/Chat/View/cell/NoxHeadImageView.h"
#include "OvraClientKit/Chat/View/cell/NoxMessageTopTimeView.h"
#include "OvraClientKit/Chat/View/cell/NoxMessageTopView.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Button.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace ovra {
namespace {

// Both the side margin of the card in the row and the padding inside it.
constexpr double kCardInset = 12;
constexpr double kPicture = 80;

QFont regular(double size) {
  return platform::FontAliases::shared().font("PingFangSC-Regular", size);
}

}  // namespace

NoxChatMessageCommodityCardCell::NoxChatMessageCommodityCardCell(platform::TableViewCellStyle style,
                                                                 const QString& reuseIdentifier)
    : NoxChatMessageBaseCell(style, reuseIdentifier) {
  // The offer is no message yet: no sender, bubble or send state.
  for (platform::View* part : std::initializer_list<platform::View*>{
           bubbleView(), nameLabel(), headImageView(), activityView(), retryButton(), readLabel(),
           messageTopTimeView(), messageTopView()}) {
    part->setHidden(true);
  }
  // The parts below are children of card_, so their frames are in its coordinates.
  card_ = contentView().addSubview(std::make_unique<platform::View>());
  card_->setBackgroundColor(Qt::white);
  card_->setCornerRadius(8);
  commodityPic_ = card_->addSubview(std::make_unique<platform::ImageView>());
  commodityPic_->setContentMode(platform::ContentMode::ScaleAspectFill);
  commodityPic_->setClipsToBounds(true);
  commodityPic_->setCornerRadius(4);
  commodityTitle_ = card_->addSubview(std::make_unique<platform::Label>());
  commodityTitle_->setFont(regular(15));
  commodityTitle_->setTextColor(QColor(38, 38, 38));
  commodityTitle_->setNumberOfLines(2);
  commodityTitle_->setLineBreakMode(platform::LineBreakMode::TruncateTail);
  price_ = card_->addSubview(std::make_unique<platform::Label>());
  price_->setFont(platform::FontAliases::shared().font("PingFangSC-Medium", 16));
  price_->setTextColor(QColor(245, 72, 59));
  sender_ = card_->addSubview(std::make_unique<platform::Button>());
  sender_->setTitle(QStringLiteral("发送"), platform::kControlStateNormal);
  sender_->setTitleColor(Qt::white, platform::kControlStateNormal);
  sender_->setTitleFont(regular(14));
  sender_->setBackgroundColor(QColor(24, 144, 255));
  // Half of the button's height of 28 in layoutSubviews, which makes its ends round.
  sender_->setCornerRadius(14);
  QPointer<NoxChatMessageCommodityCardCell> self(this);
  sender_->addTarget(platform::kControlEventTouchUpInside, [self](platform::Control&) {
    if (self) self->didClickSenderCommodityCardBtnAction();
  });
}

// The base version would fill the hidden avatar and bubble and, for a sent row, could make the
// spinner or the retry button visible again.
void NoxChatMessageCommodityCardCell::setModelFrame(std::shared_ptr<KoxMessageFrame> frame) {
  cardModelFrame_ = std::move(frame);
  if (!cardModelFrame_ || !cardModelFrame_->model() || !cardModelFrame_->model()->message) return;
  const auto card =
      NoxChatMessageCommodityCardDetailsCell::cardOf(*cardModelFrame_->model()->message);
  NoxChatMessageCommodityCardDetailsCell::showPicture(*commodityPic_, card.img);
  commodityTitle_->setText(KoxRowTexts::labelText(card.subTitle));
  price_->setText(QStringLiteral("￥") + KoxRowTexts::labelText(card.price));
  // showPicture may have hidden or shown the picture, and the left edge of the texts depends on
  // that.
  setNeedsLayout();
}

void NoxChatMessageCommodityCardCell::didClickSenderCommodityCardBtnAction() {
  routerEvent(std::string(LumvoRouterSenderCommodityCardEventUrl), {{"content", std::string()}});
}

void NoxChatMessageCommodityCardCell::layoutSubviews() {
  NoxChatMessageBaseCell::layoutSubviews();
  const QRectF row = cardModelFrame_ ? cardModelFrame_->bubbleViewF : QRectF();
  // A missing frame or a zero size falls back to the content view. A row of 375 by 116 gives a
  // card of 351 by 104 at (12, 6).
  const double width = row.width() > 0 ? row.width() : contentView().bounds().width();
  const double height = row.height() > 0 ? row.height() : contentView().bounds().height();
  card_->setFrame(
      QRectF(kCardInset, 6, std::max(0.0, width - 2 * kCardInset), std::max(0.0, height - 12)));
  const QRectF c = card_->bounds();
  const bool picture = !commodityPic_->isHidden();
  // Placed even when hidden, since title, price and button take their vertical place from it. In a
  // card 104 high the picture runs from y 12 to 92.
  commodityPic_->setFrame(QRectF(kCardInset, (c.height() - kPicture) / 2, kPicture, kPicture));
  // With the picture the texts start at 12 + 80 + 12 = 104, without it at 12; in a card 351 wide
  // that leaves 235 or 327 for the title.
  const double x = picture ? commodityPic_->frame().right() + kCardInset : kCardInset;
  const double textWidth = std::max(0.0, c.width() - x - kCardInset);
  commodityTitle_->setFrame(QRectF(x, commodityPic_->frame().y(), textWidth, 42));
  const double bottom = commodityPic_->frame().bottom();
  sender_->setFrame(QRectF(c.width() - kCardInset - 64, bottom - 28, 64, 28));
  // The price ends 8 before the button: 275 - 104 - 8 = 163 wide in the same card with its
  // picture.
  price_->setFrame(QRectF(x, bottom - 26, std::max(0.0, sender_->frame().x() - x - 8), 24));
}

}  // namespace ovra

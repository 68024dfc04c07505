/*
 * Draws a commodity card with an order header, a product block, a status line and a list of extra
 * lines that can be folded. setModelFrame runs the shared row code, turns the message extra into a
 * Card, fills the labels and lets placeCard compute the frames; the cell is itself the data source
 * of the small table that shows the lines. The fold flag and the row height are kept in the
 * message frame, so they outlast the reuse of the cell. extraInfo_, that flag and linesOnSender_
 * have to be current before the table reloads.
 */
#include "OvraClientKit/Chat/View/cell/NoxChatMessageCommodityCardDetailsCell.h"

#include <QPointer>
#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/KoxRowLimits.h"
#include "OvraClientKit/Chat/Model/KoxRowTexts.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageCommodityCardDetailsCellDelegate.h"
#include "OvraClientKit/Chat/View/cell/NoxTransportDetailsTableCell.h"
#include "OvraClientKit/Src/OvraKitCustomInfo.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/KoxCommodityCardMessage.h"
#include "OvraClientLib/Src/Message/OvraClientKitCommodityCardOption.h"
#include "platform/media/image/ImageLoadingService.h"
#include "platform/ui/Button.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"

namespace ovra {
namespace {

using platform::Json;

constexpr const char* kTransportCell = "NoxTransportDetailsTableCell";
constexpr double kInset = 12;
constexpr double kHeader = 30;      // order number and time
constexpr double kStatusLine = 30;  // transport status and the fold toggle
constexpr double kThumbSide = 64;

QFont regularFont(double size) {
  return platform::FontAliases::shared().font("PingFangSC-Regular", size);
}
QFont mediumFont(double size) {
  return platform::FontAliases::shared().font("PingFangSC-Medium", size);
}

platform::Label* addLabel(platform::View& parent, const QFont& font, const QColor& colour) {
  auto* label = parent.addSubview(std::make_unique<platform::Label>());
  label->setFont(font);
  label->setTextColor(colour);
  label->setLineBreakMode(platform::LineBreakMode::TruncateTail);
  return label;
}

// Reads a field as text whatever its type: a string as it is, the number 12 as "12", and a missing
// key, a null or an entry that is no object as "".
std::string textOf(const Json& entry, const char* key) {
  if (!entry.is_object()) return std::string();
  const auto it = entry.find(key);
  if (it == entry.end() || it->is_null()) return std::string();
  return it->is_string() ? it->get<std::string>() : it->dump();
}

// The extra-info lines a card row shows: as many as its layout gave room for.
Json shownLines(const Json& lines) {
  Json shown = Json::array();
  if (!lines.is_array()) return shown;
  for (const Json& entry : lines) {
    if (shown.size() == KoxRowLimits::kMaxCardExtraInfo) break;
    shown.push_back(entry);
  }
  return shown;
}

// The message and the offer share these field names but are separate types, hence the template.
// The values are given by position, so their order has to follow the members of Card.
template <class T>
NoxChatMessageCommodityCardDetailsCell::Card cardFrom(const T& c) {
  return {c.subTitle, c.descriptions, c.price, c.time, c.img, c.status, shownLines(c.extraInfo)};
}

// A card field as its label shows it: cut as the rows' other texts are.
QString q(const std::string& s) { return KoxRowTexts::labelText(s); }

}  // namespace

// Tries the extra as KoxCommodityCardMessage, then as the offer type; with neither it returns an
// empty Card. NoxChatMessageCommodityCardCell reads its offers through this too.
NoxChatMessageCommodityCardDetailsCell::Card NoxChatMessageCommodityCardDetailsCell::cardOf(
    const KoxNoxMessage& record) {
  if (auto card = record.extraAs<KoxCommodityCardMessage>()) return cardFrom(*card);
  if (auto offer = record.extraAs<OvraClientKitCommodityCardOption>()) return cardFrom(*offer);
  return {};
}

// The hidden flag set here is what both card layouts read to choose the left edge of the texts, so
// it must be set before they place anything.
void NoxChatMessageCommodityCardDetailsCell::showPicture(platform::ImageView& view,
                                                         const std::string& url) {
  auto& images = platform::media::ImageLoadingService::shared();
  if (url.empty()) {
    // Ends a load for an earlier card that could otherwise put its picture in later.
    images.cancel(view);
    view.setImage(platform::Image());
    view.setHidden(true);
    return;
  }
  view.setHidden(false);
  images.setImage(view, url, "commodity/" + url, bundleImage("loadImage"));
}

// Turns the row into plain JSON for the router event. auditStatus and message are added just when
// the model has them, so a receiver must expect them to be absent.
Json NoxChatMessageCommodityCardDetailsCell::modelDictionary(const KoxMessageModel& model) {
  Json out = {{"isSender", model.isSender},
              {"mediaPath", model.mediaPath},
              {"urlPath", model.urlPath},
              {"picWidth", model.picWidth},
              {"picHeight", model.picHeight},
              {"picType", model.picType},
              {"strEnableAudit", model.strEnableAudit},
              {"strEnableLookUp", model.strEnableLookUp}};
  if (model.auditStatus) out["auditStatus"] = *model.auditStatus;
  if (!model.message) return out;
  const KoxNoxMessage& m = *model.message;
  Json message = {{"messageId", m.messageId},
                  {"from", m.from},
                  {"to", m.to},
                  {"type", m.type},
                  {"content", m.contentText()},
                  {"deliveryState", static_cast<int>(m.deliveryState)},
                  {"status", m.status},
                  {"showTime", m.showTime}};
  if (auto card = m.extraAs<KoxCommodityCardMessage>()) {
    message["extra"] = KoxCommodityCardMessage::fields().encode(*card);
  } else if (m.extraAs<OvraClientKitCommodityCardOption>()) {
    // The offer goes through cardOf, so it carries at most kMaxCardExtraInfo lines.
    const Card c = cardOf(m);
    message["extra"] = {{"subTitle", c.subTitle},
                        {"descriptions", c.descriptions},
                        {"price", c.price},
                        {"time", c.time},
                        {"img", c.img},
                        {"status", c.status},
                        {"extraInfo", c.extraInfo}};
  }
  out["message"] = std::move(message);
  return out;
}

NoxChatMessageCommodityCardDetailsCell::NoxChatMessageCommodityCardDetailsCell(
    platform::TableViewCellStyle style, const QString& reuseIdentifier)
    : NoxChatMessageBaseCell(style, reuseIdentifier) {
  auto& content = contentView();
  view_ = content.addSubview(std::make_unique<platform::View>());
  view_->setCornerRadius(8);
  view_->setClipsToBounds(true);
  orderNumber_ = addLabel(*view_, regularFont(13), QColor(89, 89, 89));
  time_ = addLabel(*view_, regularFont(12), QColor(140, 140, 140));
  time_->setTextAlignment(platform::TextAlignment::Right);
  commodityPic_ = view_->addSubview(std::make_unique<platform::ImageView>());
  commodityPic_->setContentMode(platform::ContentMode::ScaleAspectFill);
  commodityPic_->setClipsToBounds(true);
  commodityPic_->setCornerRadius(4);
  commodityTitle_ = addLabel(*view_, mediumFont(15), QColor(38, 38, 38));
  commoditySubTitle_ = addLabel(*view_, regularFont(13), QColor(140, 140, 140));
  price_ = addLabel(*view_, mediumFont(15), QColor(245, 72, 59));
  transportStatus_ = addLabel(*view_, regularFont(14), QColor(24, 144, 255));
  foldAndUnfoldIcon_ = view_->addSubview(std::make_unique<platform::ImageView>());
  foldAndUnfoldBtn_ = view_->addSubview(std::make_unique<platform::Button>());
  QPointer<NoxChatMessageCommodityCardDetailsCell> self(this);
  foldAndUnfoldBtn_->addTarget(platform::kControlEventTouchUpInside, [self](platform::Control&) {
    if (self) self->didClickFoldAndUnfoldBtnAction();
  });
  transportDetails_ = view_->addSubview(std::make_unique<platform::TableView>());
  transportDetails_->registerClass<NoxTransportDetailsTableCell>(
      QString::fromLatin1(kTransportCell));
  // The same kLineHeight goes into placeCard and the fold toggle; another value here would leave
  // lines cut or a gap below them.
  transportDetails_->setRowHeight(kLineHeight);
  transportDetails_->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
  transportDetails_->setBackgroundColor(Qt::transparent);
  // placeCard makes the table as high as its shown lines, so it needs no scrolling.
  transportDetails_->setScrollEnabled(false);
  transportDetails_->setUserInteractionEnabled(false);
  transportDetails_->setDataSource(this);
  // Over the card: its middle half passes the row to the host.
  btn_ = content.addSubview(std::make_unique<platform::Button>());
  btn_->setBackgroundColor(Qt::transparent);
  btn_->addTarget(platform::kControlEventTouchUpInside, [self](platform::Control&) {
    if (self) self->btnAction();
  });
  bubbleView()->setHidden(true);
}

NoxChatMessageCommodityCardDetailsCell::~NoxChatMessageCommodityCardDetailsCell() {
  // The table holds a pointer to this cell and, as a view inside the content view, outlives this
  // destructor, so the link is cut first.
  transportDetails_->setDataSource(static_cast<platform::TableViewDataSource*>(nullptr));
}

void NoxChatMessageCommodityCardDetailsCell::setDelegate(
    const std::shared_ptr<NoxChatMessageCommodityCardDetailsCellDelegate>& d) {
  delegate_ = d;
}

// Replaces the base version and does not call it: the colour goes to view_ and not to the bubble.
// The base setModelFrame calls this before cardModelFrame_ is set for the new row, so it must work
// from isSender alone.
void NoxChatMessageCommodityCardDetailsCell::setBubbleColor(bool isSender) {
  const auto info = OvraKitCustomInfo::shareCustomInfo();
  const auto fill = isSender ? info->senderBubble_backGround : info->receiveBubble_backGround;
  view_->setBackgroundColor(fill.value_or(isSender ? QColor(60, 140, 255) : QColor(Qt::white)));
  // The texts are drawn for their ground: light on the visitor's coloured card.
  const QColor strong = isSender ? QColor(Qt::white) : QColor(38, 38, 38);
  const QColor soft = isSender ? QColor(255, 255, 255, 200) : QColor(140, 140, 140);
  orderNumber_->setTextColor(isSender ? strong : QColor(89, 89, 89));
  time_->setTextColor(soft);
  commodityTitle_->setTextColor(strong);
  commoditySubTitle_->setTextColor(soft);
  price_->setTextColor(isSender ? strong : QColor(245, 72, 59));
  transportStatus_->setTextColor(isSender ? strong : QColor(24, 144, 255));
  // showFoldState and cellForRowAtIndexPath pick their colours by this, so it has to be set before
  // either runs.
  linesOnSender_ = isSender;
}

void NoxChatMessageCommodityCardDetailsCell::setModelFrame(std::shared_ptr<KoxMessageFrame> frame) {
  NoxChatMessageBaseCell::setModelFrame(frame);
  cardModelFrame_ = frame;
  bubbleView()->setHidden(true);
  if (!frame || !frame->model() || !frame->model()->message) return;
  const auto& model = *frame->model();
  setBubbleColor(model.isSender);
  const Card card = cardOf(*model.message);
  showPicture(*commodityPic_, card.img);
  extraInfo_ = card.extraInfo;
  std::string order;
  // The first entry named 订单号 decides, even when its value is empty. A value given as the number
  // 1001 shows as 订单号：#1001, since textOf turns it into text; without such an entry the label is
  // emptied.
  for (const Json& entry : extraInfo_) {
    if (textOf(entry, "name") != "订单号") continue;
    const std::string value = textOf(entry, "value");
    if (!value.empty()) order = "订单号：#" + value;
    break;
  }
  orderNumber_->setText(q(order));
  time_->setText(q(card.time));
  commodityTitle_->setText(q(card.subTitle));
  commoditySubTitle_->setText(q(card.descriptions));
  price_->setText(QStringLiteral("￥") + q(card.price));
  transportStatus_->setText(q(card.status));
  showFoldState(frame->foldAndUnfold);
  // Needs the texts, the picture's hidden flag and extraInfo_ from above; the table is reloaded
  // afterwards to match its new height.
  placeCard();
  transportDetails_->reloadData();
}

void NoxChatMessageCommodityCardDetailsCell::showFoldState(bool folded) {
  // The selected flag mirrors the folded state, and the toggle reads it back from the button.
  foldAndUnfoldBtn_->setSelected(folded);
  const std::string chevron = folded ? "topArrow" : "bottomArrow";
  // On the visitor's coloured card the chevron is drawn as its texts are.
  foldAndUnfoldIcon_->setImage(linesOnSender_ ? bundleImage(chevron, Qt::white)
                                              : bundleImage(chevron));
}

// The card beside the avatar from the layout's numbers; folded, it loses the hidden lines.
void NoxChatMessageCommodityCardDetailsCell::placeCard() {
  const KoxMessageFrame& f = *cardModelFrame_;
  const std::size_t n = extraInfo_.size();
  const std::size_t shown = f.foldAndUnfold ? std::min(n, kFoldedLines) : n;
  // If kFoldedLines were 2, a folded card with 5 lines would be 3 line heights shorter.
  const double hidden = static_cast<double>(n - shown) * kLineHeight;
  const double w = f.contentViewWidthLayout;
  // The toggle does not change bubbleViewF, which stands for the height with all lines, so the
  // hidden part is taken off here each time.
  view_->setFrame(QRectF(f.contentViewLeftLayout, f.contentViewTopLayout, w,
                         std::max(0.0, f.bubbleViewF.height() - hidden)));
  const double block = f.commodityViewHeightLayout;
  // The header is split at 60 percent: at a width of 250 the order number takes 12 to 150 and the
  // time 150 to 238.
  orderNumber_->setFrame(QRectF(kInset, 10, w * 0.6 - kInset, 20));
  time_->setFrame(QRectF(w * 0.6, 10, w * 0.4 - kInset, 20));
  const bool picture = !commodityPic_->isHidden();
  // Centred in the product block: a block 88 high puts it at 30 + (88 - 64) / 2 = 42. The texts
  // then start at 12 + 64 + 12 = 88, or at 12 without a picture.
  commodityPic_->setFrame(
      QRectF(kInset, kHeader + (block - kThumbSide) / 2, kThumbSide, kThumbSide));
  const double x = picture ? commodityPic_->frame().right() + kInset : kInset;
  const double textW = std::max(0.0, w - x - kInset);
  commodityTitle_->setFrame(QRectF(x, kHeader + 8, textW, 22));
  commoditySubTitle_->setFrame(QRectF(x, kHeader + 32, textW, 18));
  commoditySubTitle_->setHidden(commoditySubTitle_->text().isEmpty());
  price_->setFrame(QRectF(x, kHeader + block - 30, textW, 22));
  const double status = kHeader + block;
  transportStatus_->setFrame(QRectF(kInset, status + 5, std::max(0.0, w - 100), 20));
  foldAndUnfoldBtn_->setFrame(QRectF(w - 60, status, 60, kStatusLine));
  foldAndUnfoldIcon_->setFrame(QRectF(w - kInset - 12, status + 9, 12, 12));
  transportDetails_->setFrame(QRectF(kInset, status + kStatusLine, std::max(0.0, w - 2 * kInset),
                                     static_cast<double>(shown) * kLineHeight));
  const QRectF card = view_->frame();
  // In a card 250 wide this covers 62.5 to 187.5. The button lies on top, so the fold toggle,
  // which starts at w - 60, is wholly clear of it from a width of 240 up.
  btn_->setFrame(QRectF(card.x() + static_cast<float>(0.25 * card.width()), card.y(),
                        static_cast<float>(0.5 * card.width()), card.height()));
}

void NoxChatMessageCommodityCardDetailsCell::btnAction() {
  if (!cardModelFrame_ || !cardModelFrame_->model()) return;
  routerEvent(std::string(LumvoRouterClickCommodityCardEvent),
              {{"content", modelDictionary(*cardModelFrame_->model())}});
}

void NoxChatMessageCommodityCardDetailsCell::didClickFoldAndUnfoldBtnAction() {
  if (!cardModelFrame_) return;
  const bool folded = !foldAndUnfoldBtn_->isSelected();
  // Kept in the frame, so the row comes back folded or open as it was left, even in another cell.
  cardModelFrame_->foldAndUnfold = folded;
  showFoldState(folded);
  const std::size_t n = extraInfo_.size();
  // The test keeps the unsigned subtraction from wrapping when there is nothing to hide. Folding
  // takes this height off the row and unfolding adds the same, so two taps bring cellHight back.
  const double h = static_cast<double>(n > kFoldedLines ? n - kFoldedLines : 0) * kLineHeight;
  cardModelFrame_->cellHight += folded ? -h : h;
  placeCard();
  transportDetails_->reloadData();
  // Told last, when the frame already has the new height for the host to read.
  if (auto d = delegate_.lock())
    d->NoxChatMessageCommodityCardDetailsCellWithIndexPath(currentIndexPath_);
}

// Has to give the same count as shown in placeCard, which sets the table's height.
int NoxChatMessageCommodityCardDetailsCell::numberOfRowsInSection(platform::TableView&, int) {
  const std::size_t n = extraInfo_.size();
  if (n == 0) return 0;
  const bool folded = cardModelFrame_ && cardModelFrame_->foldAndUnfold;
  return static_cast<int>(folded ? std::min(n, kFoldedLines) : n);
}

std::unique_ptr<platform::TableViewCell>
NoxChatMessageCommodityCardDetailsCell::cellForRowAtIndexPath(
    platform::TableView& tableView, const platform::IndexPath& indexPath) {
  auto cell = tableView.dequeueReusableCell<NoxTransportDetailsTableCell>(
      QString::fromLatin1(kTransportCell));
  if (!cell) cell = std::make_unique<NoxTransportDetailsTableCell>();
  const auto i = static_cast<std::size_t>(indexPath.row);
  // An index past the lines gives a null entry, which textOf reads as empty texts.
  const Json entry = i < extraInfo_.size() ? extraInfo_[i] : Json();
  // Set for each row, because a table cell can be used again after the card has changed from one
  // side to the other.
  cell->name()->setTextColor(linesOnSender_ ? QColor(255, 255, 255, 200) : QColor(140, 140, 140));
  cell->value()->setTextColor(linesOnSender_ ? QColor(Qt::white) : QColor(38, 38, 38));
  cell->name()->setText(q(textOf(entry, "name")) + QStringLiteral("："));
  cell->value()->setText(q(textOf(entry, "value")));
  return cell;
}

}  // namespace ovra

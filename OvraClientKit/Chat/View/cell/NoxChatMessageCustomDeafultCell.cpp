/*
 * Draws a customize message into one of two sets of views, both created up front and given
 * positions only when a row is bound. Binding takes the already parsed content from the row frame,
 * stops when there is none, and otherwise hands it to the call or the share layout. Every
 * rectangle except the divider's comes straight from the row frame, so the frame has to be laid
 * out before it reaches this cell.
 */
#include "OvraClientKit/Chat/View/cell/NoxChatMessageCustomDeafultCell.h"

#include <QFontMetricsF>
#include <algorithm>
#include <memory>
#include <string>

#include "OvraClientKit/Chat/Model/KoxCustomRowContent.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "platform/media/image/ImageLoadingService.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/RichLabel.h"
#include "platform/ui/TextAttachment.h"
#include "platform/ui/TextAttributes.h"

namespace ovra {
namespace {

// The call label's font also sets the icon size in showCall, so a change here reaches beyond the
// text.
QFont regular16() { return platform::FontAliases::shared().font("PingFangSC-Regular", 16); }

}  // namespace

NoxChatMessageCustomDeafultCell::NoxChatMessageCustomDeafultCell(platform::TableViewCellStyle style,
                                                                 const QString& reuseIdentifier)
    : NoxChatMessageBaseCell(style, reuseIdentifier) {
  auto& view = contentView();
  shareTitleLabel_ = view.addSubview(std::make_unique<platform::RichLabel>());
  shareTitleLabel_->setNumberOfLines(1);
  shareTitleLabel_->setFont(regular16());
  shareTitleLabel_->setTextColor(QColor(102, 102, 102));
  midLine_ = view.addSubview(std::make_unique<platform::View>());
  midLine_->setBackgroundColor(Qt::gray);
  pictureView_ = view.addSubview(std::make_unique<platform::ImageView>());
  titleLabel_ = view.addSubview(std::make_unique<platform::RichLabel>());
  titleLabel_->setNumberOfLines(1);
  titleLabel_->setFont(platform::FontAliases::shared().font("Helvetica-Bold", 16));
  titleLabel_->setTextColor(QColor(38, 38, 38));
  content_ = view.addSubview(std::make_unique<platform::RichLabel>());
  content_->setNumberOfLines(0);
  content_->setFont(regular16());
  chatLabel_ = view.addSubview(std::make_unique<platform::RichLabel>());
  chatLabel_->setNumberOfLines(0);
  chatLabel_->setFont(regular16());
  chatLabel_->setTextColor(QColor(40, 39, 36));
}

// The conversion runs from HTML to attributed text, the reverse of what the name suggests. Binding
// does not call it, because the share body arrives already converted.
platform::AttributedString NoxChatMessageCustomDeafultCell::showAttributedToHtml(
    const QString& html) {
  return platform::AttributedString::fromHtml(html);
}

// The base class receives the frame first, even a null one. The checks after it only stop this
// cell's own drawing, so its views then keep what an earlier row put there.
void NoxChatMessageCustomDeafultCell::setModelFrame(std::shared_ptr<KoxMessageFrame> frame) {
  NoxChatMessageBaseCell::setModelFrame(frame);
  if (!frame || !frame->model() || !frame->model()->message) return;
  const auto& model = *frame->model();
  if (!model.message->content.hasValue()) return;
  readLabel()->setFrame(frame->unReadLabelF);
  // The row's layout read the content; an unreadable one leaves the views as they were.
  const auto& shown = frame->customContent();
  if (!shown || shown->kind == KoxCustomRowContent::Kind::None) return;
  if (shown->kind == KoxCustomRowContent::Kind::Call) {
    showCall(*shown, model.isSender, frame->chatLabelF);
    return;
  }
  showShare(*shown, *frame);
}

void NoxChatMessageCustomDeafultCell::showCall(const KoxCustomRowContent& shown, bool isSender,
                                               const QRectF& labelFrame) {
  chatLabel_->setFrame(labelFrame);
  if (!shown.hasCallText) return;
  platform::TextAttributes font;
  font.font = chatLabel_->font();
  platform::AttributedString a(QString::fromStdString(shown.callText), font);
  const QColor textColour = isSender ? QColor(Qt::white) : QColor(Qt::black);
  const std::string iconName = shown.onlyAudio ? "stopActionAudio" : "stopActionVideo";
  platform::TextAttachment icon;
  // The sender's icon is requested in the white of its text, while a received call uses the
  // bundled image as it is.
  icon.image = isSender ? bundleImage(iconName, textColour) : bundleImage(iconName);
  // The layout widens a call record by 20 points for the icon; a larger one would push the
  // last character onto a line the label has no room for.
  const double h = std::min(QFontMetricsF(chatLabel_->font()).height(), 20.0);
  // The icon is a square: a line height of 18 gives a side of 18, and one of 22.4 is held at 20.
  icon.bounds = QRectF(0, -4, h, h);
  const auto iconText = platform::AttributedString::withAttachment(icon, font);
  // The icon follows the text on the sender's side and precedes it on the other.
  if (isSender) {
    a.append(iconText);
  } else {
    a.insert(0, iconText);
  }
  platform::TextAttributes colour;
  colour.foregroundColor = textColour;
  // The length is read after the icon has gone in. A length taken before the insert at 0 would
  // leave the end of a received text uncoloured.
  a.addAttributes({0, a.length()}, colour);
  chatLabel_->setAttributedText(a);
}

void NoxChatMessageCustomDeafultCell::showShare(const KoxCustomRowContent& shown,
                                                const KoxMessageFrame& frame) {
  const QRectF t = frame.custShareTitleF;
  shareTitleLabel_->setFrame(t);
  pictureView_->setFrame(frame.custPictureF);
  // QRectF's bottom is y plus height, so a title at y 10 with height 20 puts the divider at y 31,
  // one point below it.
  midLine_->setFrame(QRectF(t.x(), t.bottom() + 1, t.width(), 1));
  titleLabel_->setFrame(frame.custTitleF);
  content_->setFrame(frame.custContentF);
  shareTitleLabel_->setText(QString::fromStdString(shown.shareTitle));
  titleLabel_->setText(QString::fromStdString(shown.title));
  content_->setAttributedText(shown.body);
  platform::media::ImageLoadingService::shared().setImage(
      *pictureView_, shown.imgUrl, "share/" + shown.imgUrl, bundleImage("loadImgErr"));
}

}  // namespace ovra

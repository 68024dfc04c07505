#include "OvraClientKit/Chat/View/cell/NoxChatMessageRevokeCell.h"

#include <QPointer>
#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "OvraClientKit/Category/KitTextEngine.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/View/cell/NoxHeadImageView.h"
#include "OvraClientKit/Chat/View/chatBox/NoxFaceManager.h"
#include "OvraClientKit/Chat/ViewController/OvraCustomerChatVC.h"
#include "OvraClientLib/Common/Utils/KoxLibUtils.h"
#include "OvraClientLib/Src/Contact/KoxContactDetail.h"
#include "OvraClientLib/Src/KoxClient.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Button.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/RichLabel.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace ovra {
namespace {

constexpr const char* kReEdit = "重新编辑";
constexpr const char* kNoName = "(null)";

const QColor kPill(200, 203, 206);

NoxChatMessageRevokeCell::AliasRequest& aliasRequest() {
  static NoxChatMessageRevokeCell::AliasRequest request;
  return request;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

void NoxChatMessageRevokeCell::setAliasRequestForTesting(AliasRequest request) {
  aliasRequest() = std::move(request);
}

NoxChatMessageRevokeCell::NoxChatMessageRevokeCell(platform::TableViewCellStyle style,
                                                   const QString& reuseIdentifier)
    : NoxChatMessageBaseCell(style, reuseIdentifier) {
  bubbleView()->setHidden(true);
  headImageView()->setHidden(true);
  nameLabel()->setHidden(true);
  activityView()->setHidden(true);
  retryButton()->setHidden(true);
  chatLabel_ = contentView().addSubview(std::make_unique<platform::RichLabel>());
  chatLabel_->setNumberOfLines(1);
  chatLabel_->setFont(platform::FontAliases::shared().font("PingFangSC-Regular", 12));
  chatLabel_->setTextColor(Qt::white);
  chatLabel_->setBackgroundColor(kPill);
  chatLabel_->setTextAlignment(platform::TextAlignment::Center);
  chatLabel_->setCornerRadius(2);
  chatLabel_->setClipsToBounds(true);
  chatLabel_->setUserInteractionEnabled(true);
  QPointer<NoxChatMessageRevokeCell> self(this);
  chatLabel_->addGestureRecognizer(
      std::make_unique<platform::TapGestureRecognizer>([self](platform::GestureRecognizer& r) {
        if (self && r.state() == platform::GestureState::Ended)
          self->tapAction(r.locationInView(self->chatLabel_));
      }));
}

void NoxChatMessageRevokeCell::setModelFrame(std::shared_ptr<KoxMessageFrame> frame) {
  NoxChatMessageBaseCell::setModelFrame(frame);
  if (!frame || !frame->model() || !frame->model()->message) return;
  readLabel()->setFrame(frame->unReadLabelF);
  auto record = frame->model()->message;
  if (record->contentText().find(kNoName) == std::string::npos) {
    setupLayoutWithModelFrame(frame);
    return;
  }
  // Until the name comes the pill waits hidden: it never shows an earlier row's notice.
  chatLabel_->setHidden(true);
  const std::string from = record->from;
  QPointer<NoxChatMessageRevokeCell> self(this);
  auto success = [self, frame, from](std::shared_ptr<KoxContactDetail> detail) {
    const bool named = detail && !KoxLibUtils::isBlankString(detail->userAlias);
    if (self) self->fillSenderName(frame, named ? detail->userAlias : from);
  };
  auto failure = [self, frame, from](std::int64_t, const std::string&) {
    if (self) self->fillSenderName(frame, from);
  };
  if (aliasRequest()) {
    aliasRequest()(from, std::move(success), std::move(failure));
  } else {
    KoxClient::sharedKoxClient().getUserInfo(from, std::move(success), std::move(failure));
  }
}

void NoxChatMessageRevokeCell::fillSenderName(const std::shared_ptr<KoxMessageFrame>& frame,
                                              const std::string& name) {
  auto& record = *frame->model()->message;
  std::string text = record.contentText();
  if (text.find(kNoName) == std::string::npos) return;
  replaceAll(text, kNoName, name);
  record.content = text;
  const double screen = platform::ScreenProfile::main().size().width();
  const QFont font = platform::FontAliases::shared().font("PingFangSC-Regular", 12);
  const double measured = KitTextEngine::sizeWithMaxWidth(text, screen - 100, font).width();
  const double width = std::min(measured, screen - 100) + 10;
  const QRectF old = frame->chatLabelF;
  frame->chatLabelF = QRectF((screen - width) / 2, old.y(), width, old.height());
  // The record is the row's whatever the cell shows by now; the cell follows only its own row.
  if (modelFrame() == frame) setupLayoutWithModelFrame(frame);
}

void NoxChatMessageRevokeCell::setupLayoutWithModelFrame(
    const std::shared_ptr<KoxMessageFrame>& frame) {
  if (!frame || !frame->model() || !frame->model()->message) return;
  chatLabel_->setHidden(false);
  chatLabel_->setFrame(frame->chatLabelF);
  const std::string content = frame->model()->message->contentText();
  const QFont font = chatLabel_->font();
  platform::AttributedString text =
      NoxFaceManager::transferMessageString(content, font, kPill, KitTextEngine::lineHeight(font));
  platform::ParagraphStyle centred;
  centred.alignment = platform::TextAlignment::Center;
  platform::TextAttributes look;
  look.font = font;
  look.foregroundColor = QColor(Qt::white);
  look.backgroundColor = kPill;
  const platform::TextRange whole{0, text.length()};
  text.addAttributes(whole, look);
  text.setParagraphStyle(whole, centred);
  const platform::TextRange edit = text.find(QString::fromUtf8(kReEdit));
  if (content.find(kReEdit) != std::string::npos && edit.location != platform::kNotFound) {
    platform::TextAttributes blue;
    blue.foregroundColor = QColor(28, 105, 212);
    text.addAttributes(edit, blue);
  }
  chatLabel_->setAttributedText(text);
  attributedStr_ = text;
}

QRectF NoxChatMessageRevokeCell::boundingRectForCharacterRange(platform::TextRange range) const {
  QRectF out;
  for (const QRectF& r : chatLabel_->glyphRectsForRange(range)) out = out.united(r);
  return out;
}

void NoxChatMessageRevokeCell::tapAction(const QPointF& point) {
  const auto& frame = modelFrame();
  if (!frame || !frame->model() || !frame->model()->message) return;
  const KoxNoxMessage& record = *frame->model()->message;
  if (record.contentText().find(kReEdit) == std::string::npos) return;
  const platform::TextRange edit = attributedStr_.find(QString::fromUtf8(kReEdit));
  if (edit.location == platform::kNotFound) return;
  if (!boundingRectForCharacterRange(edit).contains(point)) return;
  platform::NotificationCenter::defaultCenter().post(kKoxRecalledMessageAgainEditNotification,
                                                     record.revokeContent.value_or(""));
}

}  // namespace ovra

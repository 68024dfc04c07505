/*
 * Shows a recalled message as a one-line notice and turns a tap on its re-edit words into a
 * notification that carries the recalled text. The notice appears at once; if it still contains
 * "(null)", setModelFrame asks for the sender's alias and fillSenderName writes the answer into
 * the record. That answer may come when the cell shows another row or is gone, so the record and
 * its frame are updated either way, the cell only if it still shows that frame. tapAction measures
 * against the text that setupLayoutWithModelFrame last put on show.
 */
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
#include "OvraClientKit/Chat/Model/KoxRowText.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/View/cell/NoxHeadImageView.h"
#include "OvraClientKit/Chat/View/chatBox/NoxFaceManager.h"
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
#include "platform/ui/TapGestureRecognizer.h"

namespace ovra {
namespace {

// tapAction looks for these exact words in both the record and the shown text, so a notice worded
// differently has no tap area.
constexpr const char* kReEdit = "重新编辑";
// Where this stands in a notice, the sender's name is filled in.
constexpr const char* kNoName = "(null)";

const QColor kPill(200, 203, 206);

// One request shared by all cells of this kind; while it is empty, setModelFrame asks KoxClient.
NoxChatMessageRevokeCell::AliasRequest& aliasRequest() {
  static NoxChatMessageRevokeCell::AliasRequest request;
  return request;
}

// The search goes on behind the inserted text, so a name that itself contains "(null)" is not
// replaced again. from must not be empty, or the loop would not end.
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

// Applies to every cell from its next lookup on; an empty request brings KoxClient back.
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
        // The point is taken in the label's own coordinates because tapAction compares it with
        // that label's glyph rectangles.
        if (self && r.state() == platform::GestureState::Ended)
          self->tapAction(r.locationInView(self->chatLabel_));
      }));
}

void NoxChatMessageRevokeCell::setModelFrame(std::shared_ptr<KoxMessageFrame> frame) {
  NoxChatMessageBaseCell::setModelFrame(frame);
  if (!frame || !frame->model() || !frame->model()->message) return;
  readLabel()->setFrame(frame->unReadLabelF);
  // Shown at once: until the alias comes the sender's id stands in for the name.
  setupLayoutWithModelFrame(frame);
  auto record = frame->model()->message;
  if (record->contentText().find(kNoName) == std::string::npos) return;
  // Copied, since the callbacks may run after this call has returned.
  const std::string from = record->from;
  QPointer<NoxChatMessageRevokeCell> self(this);
  auto success = [self, frame, from](std::shared_ptr<KoxContactDetail> detail) {
    // A missing contact or a blank alias falls back to the sender's id, as a failed request does.
    const bool named = detail && !KoxLibUtils::isBlankString(detail->userAlias);
    fillSenderName(self, frame, named ? detail->userAlias : from);
  };
  auto failure = [self, frame, from](std::int64_t, const std::string&) {
    fillSenderName(self, frame, from);
  };
  if (aliasRequest()) {
    aliasRequest()(from, std::move(success), std::move(failure));
  } else {
    KoxClient::sharedKoxClient().getUserInfo(from, std::move(success), std::move(failure));
  }
}

void NoxChatMessageRevokeCell::fillSenderName(QPointer<NoxChatMessageRevokeCell> cell,
                                              const std::shared_ptr<KoxMessageFrame>& frame,
                                              const std::string& name) {
  auto& record = *frame->model()->message;
  std::string text = record.contentText();
  // Several requests may run for one record, for instance after a reload; the first answer fills
  // in the name and later ones stop here.
  if (text.find(kNoName) == std::string::npos) return;
  replaceAll(text, kNoName, name);
  // The record keeps the name, so the row never asks again; its layout model lays the notice
  // out anew, whichever cell shows it by now.
  record.content = text;
  frame->setModel(frame->model());
  // Compares the frame itself, so a cell reused for another row in the meantime is left alone.
  if (cell && cell->modelFrame() == frame) cell->setupLayoutWithModelFrame(frame);
}

void NoxChatMessageRevokeCell::setupLayoutWithModelFrame(
    const std::shared_ptr<KoxMessageFrame>& frame) {
  if (!frame || !frame->model() || !frame->model()->message) return;
  chatLabel_->setHidden(false);
  chatLabel_->setFrame(frame->chatLabelF);
  const auto text = frame->messageText();
  if (!text) return;
  text->showIn(*chatLabel_, this);
  // Kept so that attributedStr and the tap test work on the text the label really shows.
  shownText_ = text;
}

const platform::AttributedString& NoxChatMessageRevokeCell::attributedStr() const {
  // The function returns a reference, so the empty text has to outlive the call.
  static const platform::AttributedString none;  // main queue only
  return shownText_ ? shownText_->text() : none;
}

// Unites the rectangles of all glyphs in the range. With no glyphs the result is empty and
// contains no point.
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
  // The range is looked up in the shown text, not in the record, because the glyph rectangles
  // belong to the former. In "A 重新编辑" it starts at 2 and covers four characters.
  const platform::TextRange edit = attributedStr().find(QString::fromUtf8(kReEdit));
  if (edit.location == platform::kNotFound) return;
  if (!boundingRectForCharacterRange(edit).contains(point)) return;
  // A record without recalled text posts an empty string.
  platform::NotificationCenter::defaultCenter().post(kKoxRecalledMessageAgainEditNotification,
                                                     record.revokeContent.value_or(""));
}

}  // namespace ovra

/*
 * Lays out a voice message as icon, length, tap button and unread dot, and leaves playback to
 * whoever handles its router event. Each new frame goes through the same path: the side decides
 * colours and icon pictures, the record decides the dot, and the layout supplies the rectangles.
 * The side last drawn is remembered, so setting the same side again does not disturb an icon that
 * is being animated.
 */
#include "OvraClientKit/Chat/View/cell/NoxChatMessageVoiceCell.h"

#include <QPointer>
#include <chrono>
#include <utility>
#include <vector>

#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/Tool/NoxMediaPaths.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "platform/foundation/MainQueue.h"
#include "platform/ui/Button.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace ovra {

NoxChatMessageVoiceCell::NoxChatMessageVoiceCell(platform::TableViewCellStyle style,
                                                 const QString& reuseIdentifier)
    : NoxChatMessageBaseCell(style, reuseIdentifier) {
  auto& content = contentView();
  voiceIcon_ = content.addSubview(std::make_unique<platform::ImageView>());
  durationLabel_ = content.addSubview(std::make_unique<platform::Label>());
  durationLabel_->setFont(platform::FontAliases::shared().font("PingFangSC-Regular", 16));
  // Added after the icon and the label so that it lies over both and takes their taps; the dot
  // comes later still and stays visible on top.
  voiceButton_ = content.addSubview(std::make_unique<platform::Button>());
  QPointer<NoxChatMessageVoiceCell> self(this);
  voiceButton_->addTarget(platform::kControlEventTouchUpInside, [self](platform::Button& b) {
    if (self) self->voiceButtonClicked(b);
  });
  redView_ = content.addSubview(std::make_unique<platform::View>());
  redView_->setCornerRadius(4.0);
  redView_->setClipsToBounds(true);
  redView_->setBackgroundColor(QColor(240, 94, 75));
}

std::int64_t NoxChatMessageVoiceCell::shownSeconds(std::int64_t millis) {
  // 1 to 999 ms show as 1, so a very short voice does not read as zero. 0 stays 0, and 1,999 ms is
  // cut to 1.
  if (millis >= 1 && millis <= 999) return 1;
  return millis / 1000;
}

std::string NoxChatMessageVoiceCell::mediaPath(std::string_view path) {
  return NoxMediaPaths::receiveVoicePathWithFileKey(NoxMediaPaths::stemOfUrl(path));
}

void NoxChatMessageVoiceCell::applySide(bool isSender) {
  // Set before the early return below, so the colour is renewed on every call. The remembered side
  // starts empty, so a new cell always goes on to load its pictures.
  durationLabel_->setTextColor(isSender ? QColor(Qt::white) : QColor(Qt::black));
  // The same side again (a reload): a playing voice's icon goes on where it is.
  if (shownSide_ == isSender) return;
  shownSide_ = isSender;
  const char* side = isSender ? "right" : "left";
  std::vector<platform::Image> frames;
  for (int i = 1; i <= 3; ++i) {
    frames.push_back(bundleImage(std::string(side) + "-" + std::to_string(i)));
  }
  // The third picture is the one shown at rest, for example "right-3". It must be taken before the
  // list is moved away in the next call.
  voiceIcon_->setImage(frames.back());
  voiceIcon_->setAnimationImages(std::move(frames));
  voiceIcon_->setAnimationDuration(platform::durationFromSeconds(kIconAnimationSeconds));
}

void NoxChatMessageVoiceCell::applyRedDot(const KoxNoxMessage& record) {
  if (record.status == 1) redView_->setHidden(true);
  if (record.status == 0) redView_->setHidden(false);
  // Checked last so that the stored read mark wins: a record with status 0 has just shown the dot,
  // and a mark of "true" hides it again.
  if (kitUtils::readNSUserDefaultsVoiceReadStatus(record.messageId, record.from, record.to) ==
      "true") {
    redView_->setHidden(true);
  }
}

void NoxChatMessageVoiceCell::setModelFrame(std::shared_ptr<KoxMessageFrame> frame) {
  NoxChatMessageBaseCell::setModelFrame(frame);
  if (!frame || !frame->model() || !frame->model()->message) return;
  const KoxMessageModel& model = *frame->model();
  const KoxNoxMessage& record = *model.message;
  readLabel()->setFrame(frame->unReadLabelF);
  applySide(model.isSender);
  applyRedDot(record);
  durationLabel_->setFrame(frame->durationLabelF);
  voiceIcon_->setFrame(frame->voiceIconF);
  // The button gets the whole bubble's rectangle, so a tap anywhere in the bubble counts, not just
  // one on the icon.
  voiceButton_->setFrame(frame->bubbleViewF);
  redView_->setFrame(frame->redViewF);
  durationLabel_->setText(
      QString::asprintf("%d''", static_cast<int>(shownSeconds(record.voiceDuration))));
  // A one-line label fits its text whatever its frame was, so "60''" is never cut short.
  durationLabel_->setFrame(
      QRectF(durationLabel_->frame().topLeft(), durationLabel_->sizeThatFits(QSizeF())));
}

void NoxChatMessageVoiceCell::voiceButtonClicked(platform::Button& button) {
  // Each tap flips the selected state before the event goes out, so the handler already sees the
  // new state.
  button.setSelected(!button.isSelected());
  routerEvent(std::string(HuvRouterEventVoiceTapEventName),
              {{std::string(MessageKey), modelFrame()},
               {std::string(VoiceIcon), static_cast<platform::View*>(voiceIcon_)},
               {std::string(RedView), redView_}});
}

}  // namespace ovra

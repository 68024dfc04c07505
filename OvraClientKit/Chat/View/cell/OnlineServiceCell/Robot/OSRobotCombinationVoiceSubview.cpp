/*
 * Builds a voice element as a thin-bordered box holding a speaker icon and a length label, with a
 * button over the whole area. setWithModel places the parts, takes the signed media address and
 * asks the shared clip store for the length. showDuration runs once with zero and again if the
 * store answers. A tap does not play anything here: it passes the address and the icon on through
 * routerEvent.
 */
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Robot/OSRobotCombinationVoiceSubview.h"
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Robot/OSRobotVoiceClips.h"

#include <QPointer>
#include <chrono>
#include <utility>
#include <vector>

#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageBaseCell.h"
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Robot/QuinRobotCombinationImageVideoSubview.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/CombinationMessage.h"
#include "platform/media/audio/AudioPlayer.h"
#include "platform/net/Http.h"
#include "platform/ui/Button.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace ovra {
QString OSRobotCombinationVoiceSubview::durationText(double seconds) {
  // The fraction is dropped, not rounded: 7.9 gives 7'', while 0.4 and 0 both end as 1''. Negative
  // values and NaN fail the comparison and count as 0.
  const int whole = seconds > 0 ? static_cast<int>(seconds) : 0;
  return QStringLiteral("%1''").arg(std::max(whole, 1));
}

void OSRobotCombinationVoiceSubview::setupSubviews() {
  OvraBaseView::setupSubviews();
  setBackgroundColor(Qt::transparent);
  bottomView_ = addSubview(std::make_unique<platform::View>());
  bottomView_->setBackgroundColor(Qt::transparent);
  bottomView_->setBorderColor(Qt::gray);
  bottomView_->setBorderWidth(0.5);
  bottomView_->setCornerRadius(5);
  bottomView_->setClipsToBounds(true);
  voiceIcon_ = addSubview(std::make_unique<platform::ImageView>());
  durationLabel_ = addSubview(std::make_unique<platform::Label>());
  durationLabel_->setFont(platform::FontAliases::shared().font("PingFangSC-Regular", 16));
  durationLabel_->setTextColor(Qt::black);
  // Added after the icon and the label so that it lies above them and takes a tap anywhere on the
  // element.
  voiceButton_ = addSubview(std::make_unique<platform::Button>());
  QPointer<OSRobotCombinationVoiceSubview> self(this);
  voiceButton_->addTarget(platform::kControlEventTouchUpInside, [self](platform::Control&) {
    if (self) self->voiceButtonClicked();
  });
}

void OSRobotCombinationVoiceSubview::setWithModel(std::shared_ptr<CombinationMessage> model) {
  model_ = std::move(model);
  // The layout below is worked out from bounds(), so the view needs its final size before this
  // call.
  if (!model_ || !voiceIcon_) return;
  const double w = bounds().width();
  const double h = bounds().height();
  bottomView_->setFrame(QRectF(5, 5, w - 10, h - 10));
  fileUrl_ = QuinRobotCombinationImageVideoSubview::mediaAddress(*model_);
  voiceIcon_->setImage(NoxChatMessageBaseCell::bundleImage("left-3"));
  voiceIcon_->setAnimationImages({NoxChatMessageBaseCell::bundleImage("left-1"),
                                  NoxChatMessageBaseCell::bundleImage("left-2"),
                                  NoxChatMessageBaseCell::bundleImage("left-3")});
  voiceIcon_->setAnimationDuration(std::chrono::milliseconds(800));
  voiceIcon_->setFrame(QRectF(20, h / 2 - 10, 13, 20));
  // The left edge set here, 20 + 13 + 5 = 38, is the part that lasts: showDuration reads it back
  // and replaces the width and height.
  durationLabel_->setFrame(QRectF(voiceIcon_->frame().right() + 5, h / 2 - 12, 10, 24));
  voiceButton_->setFrame(bounds());
  // Shown as 1'' until the clip has been fetched and read (once per address, off the main
  // queue); a clip that cannot be stays so.
  showDuration(0);
  // Must follow showDuration(0), because a clip already kept is answered inside lengthOf and its
  // length would otherwise be overwritten with 1''. The model comparison drops a late answer when
  // the view has since been given another element.
  QPointer<OSRobotCombinationVoiceSubview> self(this);
  const std::shared_ptr<CombinationMessage> asked = model_;
  OSRobotVoiceClips::shared().lengthOf(fileUrl_, [self, asked](double seconds) {
    if (self && self->model_ == asked) self->showDuration(seconds);
  });
}

void OSRobotCombinationVoiceSubview::showDuration(double seconds) {
  durationLabel_->setText(durationText(seconds));
  // Sized to its text on one line (not to the 10-point start width), on the icon's line.
  const QSizeF fit = durationLabel_->sizeThatFits(QSizeF(0, 0));
  const QRectF f = durationLabel_->frame();
  durationLabel_->setFrame(
      QRectF(f.x(), bounds().height() / 2 - fit.height() / 2, fit.width(), fit.height()));
}

void OSRobotCombinationVoiceSubview::voiceButtonClicked() {
  voiceButton_->setSelected(!voiceButton_->isSelected());
  // The address is the one signed in setWithModel, not a fresh one. The icon stays owned by this
  // view and travels as a plain View pointer.
  routerEvent(std::string(HuvRouterEventCombinationVoiceTapEventName),
              {{std::string(MessageKey), fileUrl_},
               {std::string(VoiceIcon), static_cast<platform::View*>(voiceIcon_)}});
}

}  // namespace ovra

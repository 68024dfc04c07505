/*
 * Shows a message text with a button under it whose look follows a flag in the row's extra data.
 * The constructor builds the two views once, and setModelFrame fills them for each row after the
 * base cell has been configured. A tap leaves as a router event carrying the row's frame, and the
 * cell keeps no rating state of its own.
 */
#include "OvraClientKit/Chat/View/cell/NoxChatMessageInvestigationCell.h"

#include <QPointer>

#include "OvraClientKit/Category/KitTextEngine.h"
#include "OvraClientKit/Category/KitTextTapTarget.h"
#include "OvraClientKit/Chat/Model/KoxMentionNames.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/KoxRowLimits.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageTextCell.h"
#include "platform/foundation/Loose.h"
#include "platform/ui/Button.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/RichLabel.h"

namespace ovra {
namespace {

// Used for both the message text and the button title, so the two match.
QFont rowFont() { return platform::FontAliases::shared().font("PingFangSC-Regular", 16); }

}  // namespace

NoxChatMessageInvestigationCell::NoxChatMessageInvestigationCell(platform::TableViewCellStyle style,
                                                                 const QString& reuseIdentifier)
    : NoxChatMessageBaseCell(style, reuseIdentifier) {
  // The label comes from the text cell's own helper, which keeps its setup the same as in ordinary
  // text rows.
  chatLabel_ = NoxChatMessageTextCell::addChatLabel(contentView());
  appraiseBtn_ = contentView().addSubview(std::make_unique<platform::Button>());
  appraiseBtn_->setClipsToBounds(true);
  appraiseBtn_->setCornerRadius(5);
  appraiseBtn_->setBackgroundColor(QColor(Qt::gray));
  appraiseBtn_->setTitleFont(rowFont());
  QPointer<NoxChatMessageInvestigationCell> self(this);
  appraiseBtn_->addTarget(platform::kControlEventTouchUpInside, [self](platform::Control&) {
    if (self) self->appraiseBtnClick();
  });
}

void NoxChatMessageInvestigationCell::setModelFrame(std::shared_ptr<KoxMessageFrame> frame) {
  NoxChatMessageBaseCell::setModelFrame(frame);
  if (!frame || !frame->model() || !frame->model()->message) return;
  const KoxNoxMessage& record = *frame->model()->message;
  chatLabel_->setFrame(frame->chatLabelF);
  const QFont font = rowFont();
  const QColor colour = frame->model()->isSender ? QColor(Qt::white) : QColor(Qt::black);
  // The message text builder without its last font step.
  auto target = std::make_shared<KitTextTapTarget>();
  target->setView(this);
  platform::AttributedString text = KitTextEngine::messageText(
      record.contentText(), font, colour, KitTextEngine::lineHeight(font), target, false,
      {KoxRowLimits::kMaxTextSourceBytes, KoxRowLimits::kMaxTextUnits});
  const auto extra = record.extraJson();
  // Laid over the row colour that messageText gave the whole text, so it has to follow the builder
  // and come before the label receives the text.
  KoxMentionNames::fromExtra(extra).colour(text, QColor(Qt::red));
  chatLabel_->setLineBreakMode(platform::LineBreakMode::CharWrap);
  chatLabel_->setAttributedText(text);
  // Placed from the label's rectangle: with its left edge at 60 and its bottom at 80, the button
  // starts at (60, 82) and is 70 by 25.
  appraiseBtn_->setFrame(QRectF(frame->chatLabelF.x(), frame->chatLabelF.bottom() + 2, 70, 25));
  // The state arrives as text or as a number.
  const bool rated = extra && platform::loose::textMember(*extra, "alreadyInvestigation") == "1";
  appraiseBtn_->setTitleColor(Qt::white, platform::kControlStateNormal);
  // Both branches set colour, title and enabled state, because a reused cell may come from a row
  // in the other state. A row without extra data, or with a value other than 1, counts as not
  // rated.
  if (rated) {
    appraiseBtn_->setBackgroundColor(QColor(Qt::gray));
    appraiseBtn_->setTitle(QStringLiteral("已评价"), platform::kControlStateNormal);
    appraiseBtn_->setEnabled(false);
  } else {
    appraiseBtn_->setBackgroundColor(QColor(Qt::blue));
    appraiseBtn_->setTitle(QStringLiteral("评价"), platform::kControlStateNormal);
    appraiseBtn_->setEnabled(true);
  }
}

// Does not look at the rating itself; the disabled button is what keeps a rated row from raising
// the event.
void NoxChatMessageInvestigationCell::appraiseBtnClick() {
  routerEvent(std::string(HuvRouterEventInvestigationTapEventName),
              {{std::string(MessageKey), modelFrame()}});
}

}  // namespace ovra

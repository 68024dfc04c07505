#include "OvraClientKit/Chat/View/cell/NoxChatMessageRichTextCell.h"

#include <QPointer>
#include <algorithm>
#include <string>
#include <utility>

#include "OvraClientKit/Category/KitTextEngine.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageTextCell.h"
#include "OvraClientKit/Src/OvraKitCustomInfo.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/RichTextMessage.h"
#include "platform/ui/AttributedString.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/RichLabel.h"

namespace ovra {
namespace {

QFont elementFont() { return platform::FontAliases::shared().font("PingFangSC-Regular", 16); }

}  // namespace

void NoxChatMessageRichTextCell::setupSubviews() {
  OvraBaseView::setupSubviews();
  setBackgroundColor(Qt::transparent);
  chatLabel_ = addSubview(std::make_unique<platform::RichLabel>());
  chatLabel_->setNumberOfLines(0);
  chatLabel_->setFont(elementFont());
  chatLabel_->setTextColor(QColor(40, 39, 36));
  chatLabel_->setUserInteractionEnabled(true);
}

void NoxChatMessageRichTextCell::setWithModel(std::shared_ptr<RichTextMessage> model) {
  model_ = std::move(model);
  if (!model_ || !chatLabel_) return;
  const QRectF area(0, 0, model_->contentF.width, model_->contentF.height);
  chatLabel_->setFrame(area);
  const QFont font = elementFont();
  chatLabel_->setFont(font);
  chatLabel_->setNumberOfLines(0);
  const QColor colour =
      OvraKitCustomInfo::shareCustomInfo()->receiveText_Color.value_or(QColor(40, 39, 36));

  platform::AttributedString text;
  if (model_->type == "a") {
    text = KitTextEngine::importHtml(model_->content);
    const platform::TextRange whole{0, text.length()};
    platform::TextAttributes look;
    look.foregroundColor = colour;
    look.font = font;
    text.addAttributes(whole, look);
    auto h = std::make_shared<platform::TextHighlight>();
    h->color = NoxChatMessageTextCell::highlightColor();
    h->pressedBackground = QColor(0, 0, 0, static_cast<int>(0.22 * 255));
    QPointer<NoxChatMessageRichTextCell> self(this);
    const std::string target = model_->urlPath;
    h->tapAction = [self, target](platform::TextRange, const QString&) {
      if (self) self->routerEvent(std::string(LumvoRouterClickEventUrl), {{"content", target}});
    };
    platform::TextAttributes tappable;
    tappable.highlight = h;
    text.addAttributes(whole, tappable);
  } else {
    text = NoxChatMessageTextCell::transferMessageString(*this, model_->content, font, colour,
                                                         KitTextEngine::lineHeight(font));
  }
  // Sized as laid out inside the element's rect, never taller than the row measured it.
  const QSizeF used =
      KitTextEngine::layoutSize(text, KitTextEngine::labelStyle(font), area.width());
  chatLabel_->setText(QString());
  chatLabel_->setFrame(
      QRectF(0, 0, std::min(used.width(), area.width()), std::min(used.height(), area.height())));
  chatLabel_->setAttributedText(text);
  chatLabel_->setFont(font);
  chatLabel_->setNumberOfLines(0);
  chatLabel_->setLineBreakMode(platform::LineBreakMode::CharWrap);
}

}  // namespace ovra

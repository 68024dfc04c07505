#include "OvraClientKit/Chat/Model/KoxRowText.h"

#include <utility>

#include "OvraClientKit/Category/KitTextEngine.h"
#include "OvraClientKit/Category/KitTextTapTarget.h"
#include "platform/ui/Label.h"

namespace ovra {

std::shared_ptr<KoxRowText> KoxRowText::make(platform::AttributedString text,
                                             const platform::TextLayout::Style& style, double width,
                                             std::shared_ptr<KitTextTapTarget> target) {
  auto made = std::make_shared<KoxRowText>();
  // An empty text takes no room (a layout would give it one line).
  if (!text.isEmpty()) made->size_ = KitTextEngine::layoutSize(text, style, width);
  made->text_ = std::move(text);
  made->style_ = style;
  made->width_ = width;
  made->target_ = std::move(target);
  return made;
}

void KoxRowText::showIn(platform::Label& label, platform::View* tapSource) const {
  if (target_) target_->setView(tapSource ? tapSource : &label);
  label.setFont(style_.font);
  label.setNumberOfLines(style_.numberOfLines);
  label.setLineBreakMode(style_.lineBreakMode);
  label.setTextAlignment(style_.alignment);
  label.setAttributedText(text_);
}

}  // namespace ovra

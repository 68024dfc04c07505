#include "OvraClientKit/Chat/Model/KoxRowText.h"

#include <utility>

#include "OvraClientKit/Category/KitTextTapTarget.h"
#include "platform/ui/Label.h"

namespace ovra {

std::shared_ptr<KoxRowText> KoxRowText::make(platform::AttributedString text,
                                             const platform::TextLayout::Style& style, double width,
                                             std::shared_ptr<KitTextTapTarget> target) {
  auto made = std::make_shared<KoxRowText>();
  auto layout = std::make_shared<platform::TextLayout>();
  const bool empty = text.isEmpty();
  layout->setText(std::move(text));
  layout->setStyle(style);
  // An empty text takes no room (a layout would give it one line).
  if (!empty) {
    layout->layout(width);
    made->size_ = layout->usedSize();
  }
  made->units_ = layout->text().length();
  made->layout_ = std::move(layout);
  made->width_ = width;
  made->target_ = std::move(target);
  return made;
}

std::shared_ptr<KoxRowText> KoxRowText::makePlain(const QString& text,
                                                  const platform::TextLayout::Style& style,
                                                  double width) {
  auto made = std::make_shared<KoxRowText>();
  auto layout = std::make_shared<platform::TextLayout>();
  layout->setPlainText(text);
  layout->setStyle(style);
  if (!text.isEmpty()) {
    layout->layout(width);
    made->size_ = layout->usedSize();
  }
  made->units_ = static_cast<std::size_t>(text.size());
  made->layout_ = std::move(layout);
  made->width_ = width;
  return made;
}

std::size_t KoxRowText::memoryCost() const {
  // Measured on row texts: a document with its layout objects costs about a kilobyte, and
  // each character about 32 bytes more (its glyphs, advances, offsets and attributes).
  constexpr std::size_t kDocument = 1024;
  constexpr std::size_t kPerUnit = 32;
  return kDocument + kPerUnit * units_;
}

void KoxRowText::showIn(platform::Label& label, platform::View* tapSource) const {
  if (target_) target_->setView(tapSource ? tapSource : &label);
  label.setTextLayout(layout_);
}

}  // namespace ovra

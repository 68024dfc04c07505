/*
 * Creates the icon button and the title label of one extend-board cell at fixed places, and leaves
 * the icon, the title text and the click handler to the board.
 */
#include "OvraClientKit/ThirdLibs/QInputBar/QExtendBoardCollectionCell.h"

#include "platform/ui/Button.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/Label.h"

namespace ovra {

QExtendBoardCollectionCell::QExtendBoardCollectionCell(const QRectF& frame) : View(frame) {
  setup();
}

void QExtendBoardCollectionCell::setup() {
  // Each child is made only while its pointer is null, so running setup again adds no second one.
  if (!extendItemButton_) {
    auto button = std::make_unique<platform::Button>(QRectF(0, 0, 80, 80));
    button->setBackgroundColor(QColor());
    extendItemButton_ = addSubview(std::move(button));
  }
  if (!extendItemTitleLabel_) {
    auto label = std::make_unique<platform::Label>(QRectF(0, 80, 80, 17));
    label->setBackgroundColor(QColor());
    label->setFont(platform::FontAliases::shared().systemFont(15));
    label->setTextAlignment(platform::TextAlignment::Center);
    // The kit's "q_text_black_gray".
    label->setTextColor(QColor(91, 91, 91));
    extendItemTitleLabel_ = addSubview(std::move(label));
  }
}

}  // namespace ovra

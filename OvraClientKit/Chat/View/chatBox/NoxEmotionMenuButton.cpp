#include "OvraClientKit/Chat/View/chatBox/NoxEmotionMenuButton.h"

#include "platform/ui/FontAliases.h"

namespace ovra {

NoxEmotionMenuButton::NoxEmotionMenuButton(const QRectF& frame) : Button(frame) {
  setTitleColor(Qt::white, platform::kControlStateNormal);
  setTitleColor(Qt::darkGray, platform::kControlStateDisabled);
  setTitleFont(platform::FontAliases::shared().systemFont(15));
}

void NoxEmotionMenuButton::stateDidChange() {
  // Pressing a tab must not flash it; only selection changes its look.
  if (isHighlighted()) {
    setHighlighted(false);
    return;
  }
  Button::stateDidChange();
}

}  // namespace ovra

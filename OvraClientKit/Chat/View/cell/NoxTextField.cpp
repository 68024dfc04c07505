#include "OvraClientKit/Chat/View/cell/NoxTextField.h"

namespace ovra {

NoxTextField::NoxTextField(const QRectF& frame) : platform::TextField(frame) {
  setBackgroundColor(Qt::white);
  setClearButtonMode(platform::TextFieldViewMode::WhileEditing);
}

// Only a field in a window can take the keyboard: it does so as soon as it has one.
void NoxTextField::didMoveToWindow() {
  platform::TextField::didMoveToWindow();
  if (window()) becomeFirstResponder();
}

}  // namespace ovra

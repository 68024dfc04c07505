// A tappable run of attributed text: its look at rest and while pressed, and what a tap does.
// Stored inside AttributedString so the run moves with edits; RichLabel reports the taps.
#pragma once

#include <QColor>
#include <QString>
#include <functional>

#include "platform/foundation/Text.h"

namespace ovra::platform {

struct TextHighlight {
  QColor color;              // text colour of the run; invalid keeps the text's own colour
  QColor pressedBackground;  // background while the finger is down; invalid for none
  // Called on tap with the run's range and its text at that moment.
  std::function<void(TextRange range, const QString& text)> tapAction;
};

}  // namespace ovra::platform

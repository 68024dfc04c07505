// An inline picture inside attributed text (one U+FFFC character) that carries a payload,
// for example the code an emoji picture stands for. Held by value inside AttributedString.
#pragma once

#include <QRectF>

#include "platform/foundation/Any.h"
#include "platform/ui/Image.h"

namespace ovra::platform {

struct TextAttachment {
  // How the picture sits on its line.
  enum class Alignment {
    Baseline,  // bounds.y() shifts it: negative values move it below the baseline
    Center,    // centred on the line's text
    Bottom,    // bottom on the line's descent
  };

  Image image;
  // Size in points; y is the offset from the baseline (the attachment's bounds).
  QRectF bounds;
  Alignment alignment = Alignment::Baseline;
  Any payload;

  QSizeF displaySize() const { return bounds.isEmpty() ? image.size() : bounds.size(); }
};

}  // namespace ovra::platform

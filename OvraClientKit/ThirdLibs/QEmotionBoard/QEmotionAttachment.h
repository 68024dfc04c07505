// The picture the emoji helper puts into attributed text: an attachment whose payload is the
// emoji code (displayText) it replaces, read back when the text is turned into plain text.
#pragma once

#include <QString>
#include <optional>

#include "platform/ui/TextAttachment.h"

class QFont;

namespace ovra {

class QEmotionAttachment {
 public:
  // image as a square one line of font high standing on the font's descender.
  static platform::TextAttachment make(const platform::Image& image, const QString& displayText,
                                       const QFont& font);
  // The code an attachment replaces; nullopt when it carries none.
  static std::optional<QString> displayText(const platform::TextAttachment& attachment);
};

}  // namespace ovra

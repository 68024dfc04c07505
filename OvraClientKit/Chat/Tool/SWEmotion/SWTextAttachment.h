// The emoji picture inside a text view: a text attachment whose payload is the emoji code it
// shows ("[微笑]"), so copying, cutting and reading the text back give the code again.
//
//   AttributedString pic = AttributedString::withAttachment(SWTextAttachment::make("[微笑]",
//   font)); SWTextAttachment::chs(*pic.attachments()[0].second) == "[微笑]"
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/TextAttachment.h"

class QFont;

namespace ovra {

class SWTextAttachment {
 public:
  // The picture "OvraClient.bundle/<code>" as a square one line of font high that sits down
  // to the font's descender; a missing picture leaves an empty square that still keeps code.
  static platform::TextAttachment make(std::string_view code, const QFont& font);
  // The code an attachment stands for; nullopt for an attachment without one.
  static std::optional<std::string> chs(const platform::TextAttachment& attachment);
};

}  // namespace ovra

/*
 * Turns an emoji code into a text attachment that shows its picture, and reads the code back from
 * such an attachment. The payload is the link between the two directions.
 */
#include "OvraClientKit/Chat/Tool/SWEmotion/SWTextAttachment.h"

#include <QFontMetricsF>

#include "OvraClientKit/Category/KitTextEngine.h"

namespace ovra {

platform::TextAttachment SWTextAttachment::make(std::string_view code, const QFont& font) {
  const QFontMetricsF metrics(font);
  const double line = KitTextEngine::lineHeight(font);
  platform::TextAttachment attachment;
  attachment.image = KitTextEngine::emojiImage(code);
  attachment.bounds = QRectF(0, -metrics.descent(), line, line);
  // Standing on the descent keeps the line as high as a line of plain text.
  attachment.alignment = platform::TextAttachment::Alignment::Bottom;
  attachment.payload = std::string(code);
  return attachment;
}

std::optional<std::string> SWTextAttachment::chs(const platform::TextAttachment& attachment) {
  // make() stores a std::string, but a QString payload is accepted as well; a payload of another
  // type counts as no code.
  if (const auto* s = attachment.payload.get<std::string>()) return *s;
  if (const auto* q = attachment.payload.get<QString>()) return q->toStdString();
  return std::nullopt;
}

}  // namespace ovra

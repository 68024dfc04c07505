/*
 * Packs an emoji picture and its code into one text attachment and reads the code back from the
 * payload.
 */
#include "OvraClientKit/ThirdLibs/QEmotionBoard/QEmotionAttachment.h"

#include <QFontMetricsF>
#include <string>

#include "OvraClientKit/Category/KitTextEngine.h"

namespace ovra {

platform::TextAttachment QEmotionAttachment::make(const platform::Image& image,
                                                  const QString& displayText, const QFont& font) {
  const double line = KitTextEngine::lineHeight(font);
  platform::TextAttachment attachment;
  attachment.image = image;
  // The negative y lowers the picture by the descent: descent 4 and line height 20 give the
  // rectangle (0, -4, 20, 20).
  attachment.bounds = QRectF(0, -QFontMetricsF(font).descent(), line, line);
  attachment.alignment = platform::TextAttachment::Alignment::Bottom;
  // Stored as UTF-8 like the text view's pictures, so copy writes either kind the same way.
  attachment.payload = displayText.toStdString();
  return attachment;
}

std::optional<QString> QEmotionAttachment::displayText(const platform::TextAttachment& attachment) {
  if (const auto* s = attachment.payload.get<std::string>()) return QString::fromStdString(*s);
  // make() stores a std::string, but a QString payload is accepted as well.
  if (const auto* q = attachment.payload.get<QString>()) return *q;
  return std::nullopt;
}

}  // namespace ovra

// Small helpers of the editor's toolbox: one user-defaults record, text measuring, and a
// rounded-rectangle path with a radius per corner.
//
//   QivMethod::userDefaultsSetObject("dark", "theme");   // the whole record is replaced
//   QSizeF s = QivMethod::sizeFromText("你好", font, QSizeF(200, 1000));
#pragma once

#include <QFont>
#include <QPainterPath>
#include <QSizeF>
#include <QString>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "OvraClientKit/Chat/Tool/QivEditImage/General/Tool/QivCornerRadii.h"

namespace ovra {

namespace platform {
class AttributedString;
}

class QivMethod {
 public:
  static constexpr const char* kRecordKey = "QivUserDefaultsKey";

  // Stores {key: object} as the whole record: only the last key stored can be read back.
  // A missing key stores nothing.
  static void userDefaultsSetObject(const nlohmann::json& object, const std::string& key);
  static std::optional<nlohmann::json> userDefaultsObjectForKey(const std::string& key);
  // Zero for no text or text that is blank; else the wrapped text's size within maxSize,
  // each side raised to a whole point.
  static QSizeF sizeFromText(const std::optional<QString>& text, const QFont& font,
                             const QSizeF& maxSize);
  static QSizeF sizeFromAttributedText(const std::optional<platform::AttributedString>& text,
                                       const QSizeF& maxSize);
  static QPainterPath cornerPathCreateWithRoundedRect(const QRectF& rect,
                                                      const QivCornerRadii& radii);
};

}  // namespace ovra

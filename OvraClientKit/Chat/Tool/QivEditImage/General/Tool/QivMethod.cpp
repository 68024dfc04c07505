/*
 * Keeps a single user-defaults record, measures plain and attributed text within a size limit, and
 * builds a rounded-rectangle path with a separate radius per corner. The functions hold no state
 * of their own; what is shared is the record under kRecordKey, which each store replaces as a
 * whole. Both measuring functions limit the size first and then round it up to whole points.
 */
#include "OvraClientKit/Chat/Tool/QivEditImage/General/Tool/QivMethod.h"

#include <QFontMetricsF>
#include <cmath>

#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AttributedString.h"
#include "platform/ui/TextLayout.h"

namespace ovra {

void QivMethod::userDefaultsSetObject(const nlohmann::json& object, const std::string& key) {
  if (key.empty()) return;
  (void)platform::UserDefaults::standard().setDictionary(kRecordKey, nlohmann::json{{key, object}});
}

std::optional<nlohmann::json> QivMethod::userDefaultsObjectForKey(const std::string& key) {
  auto record = platform::UserDefaults::standard().get(kRecordKey);
  // Since the record holds only the last stored pair, an earlier key ends here with nullopt, just
  // like one that was never stored.
  if (!record || !record->is_object() || !record->contains(key)) return std::nullopt;
  return (*record)[key];
}

QSizeF QivMethod::sizeFromText(const std::optional<QString>& text, const QFont& font,
                               const QSizeF& maxSize) {
  if (!text || text->trimmed().isEmpty()) return QSizeF(0, 0);
  const QFontMetricsF metrics(font);
  const QRectF r = metrics.boundingRect(QRectF(QPointF(0, 0), maxSize),
                                        Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, *text);
  // For a limit 200 wide, a measured width of 57.2 becomes 58 and one of 230 becomes 200. Rounding
  // up keeps a view of this size from being a fraction too narrow for its text.
  return QSizeF(std::ceil(std::min(r.width(), maxSize.width())),
                std::ceil(std::min(r.height(), maxSize.height())));
}

QSizeF QivMethod::sizeFromAttributedText(const std::optional<platform::AttributedString>& text,
                                         const QSizeF& maxSize) {
  if (!text) return QSizeF(0, 0);
  platform::TextLayout layout;
  platform::TextLayout::Style style;
  style.numberOfLines = 0;
  style.lineBreakMode = platform::LineBreakMode::WordWrap;
  layout.setStyle(style);
  layout.setText(*text);
  // Only the width is given to the layout; the height limit is applied afterwards by the minimum
  // below.
  layout.layout(maxSize.width());
  const QSizeF s = layout.usedSize();
  return QSizeF(std::ceil(std::min(s.width(), maxSize.width())),
                std::ceil(std::min(s.height(), maxSize.height())));
}

QPainterPath QivMethod::cornerPathCreateWithRoundedRect(const QRectF& rect,
                                                        const QivCornerRadii& radii) {
  // Arcs in the screen's y-down sense, each continuing the path: top left from the left
  // edge, round the corners clockwise.
  QPainterPath path;
  // Qt's angles grow counterclockwise from three o'clock, so a sweep of -90 runs clockwise on
  // screen. For a rectangle at (0, 0) with a top-left radius of 10, the box is (0, 0, 20, 20) and
  // the arc goes from (0, 10) to (10, 0). The next arcTo draws the straight edge to its own start.
  auto arc = [&path](QPointF centre, double r, double fromDegrees) {
    if (r <= 0) {  // a square corner: the corner point itself
      // The first corner has to move, because drawing on an empty path would start with a line
      // from (0, 0).
      if (path.elementCount() == 0) {
        path.moveTo(centre);
      } else {
        path.lineTo(centre);
      }
      return;
    }
    const QRectF box(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
    if (path.elementCount() == 0) path.arcMoveTo(box, fromDegrees);
    path.arcTo(box, fromDegrees, -90);
  };
  // Radii are used as given, so the caller must keep neighbouring ones within the side they share.
  const double tl = radii.topLeft, tr = radii.topRight, br = radii.bottomRight,
               bl = radii.bottomLeft;
  arc({rect.left() + tl, rect.top() + tl}, tl, 180);
  arc({rect.right() - tr, rect.top() + tr}, tr, 90);
  arc({rect.right() - br, rect.bottom() - br}, br, 0);
  arc({rect.left() + bl, rect.bottom() - bl}, bl, 270);
  path.closeSubpath();
  return path;
}

}  // namespace ovra

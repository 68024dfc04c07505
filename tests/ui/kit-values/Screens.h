// Where the kit's ui tests write their pictures for people to look at, and a view that
// outlines rectangles over what it covers (measured boxes, frames).
#pragma once

#include <QColor>
#include <QDir>
#include <QPainter>
#include <QString>
#include <vector>

#include "platform/ui/View.h"

namespace ovra::test {

// <build>/screens/<area>/<state>.png, the folder made on the way.
inline QString screenPath(const QString& area, const QString& state) {
  const QString dir = QStringLiteral(OVRA_SCREENS_DIR) + "/" + area;
  QDir().mkpath(dir);
  return dir + "/" + state + ".png";
}

class OutlineView : public platform::View {
 public:
  using platform::View::View;
  void addOutline(const QRectF& rect, const QColor& colour) { outlines_.push_back({rect, colour}); }
  void draw(QPainter& painter) override {
    for (const auto& [rect, colour] : outlines_) {
      painter.setPen(QPen(colour, 1));
      painter.setBrush(Qt::NoBrush);
      painter.drawRect(rect);
    }
  }

 private:
  std::vector<std::pair<QRectF, QColor>> outlines_;
};

}  // namespace ovra::test

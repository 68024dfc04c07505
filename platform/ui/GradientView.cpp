/*
 * Paints a linear gradient over the view's bounds and can compute its colour at a point. Both draw
 * and colorAt take their stops from stops() and map the unit end points to the bounds, using
 * presentation values so that they follow running animations.
 */
#include "platform/ui/GradientView.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <sstream>

#include "platform/ui/Interpolation.h"

namespace ovra::platform {

GradientView::GradientView(const QRectF& frame)
    : View(frame),
      colors_(*this, {}),
      locations_(*this, {}),
      startPoint_(*this, QPointF(0.5, 0)),
      endPoint_(*this, QPointF(0.5, 1)) {}

GradientView::~GradientView() = default;

std::vector<std::pair<double, QColor>> GradientView::stops() const {
  const std::vector<QColor> colors = colors_.presentation();
  const std::vector<double> locations = locations_.presentation();
  // Locations count only if there is one per colour and they never fall; equal neighbours are
  // accepted.
  const bool given =
      locations.size() == colors.size() && std::is_sorted(locations.begin(), locations.end());
  std::vector<std::pair<double, QColor>> out;
  for (std::size_t i = 0; i < colors.size(); ++i) {
    // Three colours land at 0, 0.5 and 1; a single colour sits at 0, avoiding a division by zero.
    const double spread = colors.size() > 1 ? double(i) / double(colors.size() - 1) : 0;
    out.emplace_back(std::clamp(given ? locations[i] : spread, 0.0, 1.0), colors[i]);
  }
  return out;
}

QColor GradientView::colorAt(const QPointF& point) const {
  const auto s = stops();
  if (s.empty()) return {};
  const QRectF b = bounds();
  auto toBounds = [&](const QPointF& unit) {
    return QPointF(b.x() + unit.x() * b.width(), b.y() + unit.y() * b.height());
  };
  const QPointF from = toBounds(startPoint_.presentation()),
                to = toBounds(endPoint_.presentation());
  const QPointF axis = to - from;
  const double squared = QPointF::dotProduct(axis, axis);
  // Projects the point onto the axis, 0 at the start and 1 at the end. With the default points in
  // a 100 by 200 view, (30, 50) gives 50 * 200 / 40000 = 0.25. Coinciding end points give 0, hence
  // the first colour.
  const double t = squared > 0 ? QPointF::dotProduct(point - from, axis) / squared : 0;
  if (t <= s.front().first) return s.front().second;
  for (std::size_t i = 1; i < s.size(); ++i) {
    if (t <= s[i].first) {
      const double span = s[i].first - s[i - 1].first;
      // The fraction is relative to the two stops: t = 0.3 between 0.2 and 0.6 gives 0.25.
      return interpolate(s[i - 1].second, s[i].second, span > 0 ? (t - s[i - 1].first) / span : 1);
    }
  }
  return s.back().second;
}

void GradientView::draw(QPainter& painter) {
  const auto s = stops();
  if (s.empty()) return;
  const QRectF b = bounds();
  if (s.size() == 1) {
    painter.fillRect(b, s.front().second);
    return;
  }
  auto toBounds = [&](const QPointF& unit) {
    return QPointF(b.x() + unit.x() * b.width(), b.y() + unit.y() * b.height());
  };
  QLinearGradient gradient(toBounds(startPoint_.presentation()),
                           toBounds(endPoint_.presentation()));
  for (const auto& [at, color] : s) {
    // An invalid colour is drawn as fully transparent.
    gradient.setColorAt(at, color.isValid() ? color : QColor(0, 0, 0, 0));
  }
  // Padding extends the end colours past the line, as colorAt does by returning the first or last
  // stop.
  gradient.setSpread(QGradient::PadSpread);
  painter.fillRect(b, gradient);
}

std::string GradientView::debugDescription() const {
  std::ostringstream out;
  out << "colors=";
  // Prints the set colours, not those of a running animation, with alpha first: opaque red is
  // #ffff0000.
  const auto& colors = colors_.value();
  for (std::size_t i = 0; i < colors.size(); ++i) {
    out << (i ? "," : "") << colors[i].name(QColor::HexArgb).toStdString();
  }
  return out.str();
}

}  // namespace ovra::platform

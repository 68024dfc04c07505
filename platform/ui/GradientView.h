// A view filled with a linear gradient, as the platform's gradient layer: colours
// along the line from startPoint to endPoint (unit coordinates of the bounds: (0, 0) top left,
// (1, 1) bottom right), at the given locations or spread evenly. Beyond the ends the end
// colours continue. Colours, locations and both points animate inside View::animate.
//
//   auto* ring = button->addSubview(std::make_unique<GradientView>(button->bounds()));
//   ring->setColors({QColor(76, 192, 29), QColor(76, 192, 29)});
//   ring->setStartPoint({0, 0});
//   ring->setEndPoint({0, 1});
//   ring->setMaskView(std::move(progressRing));   // a ShapeView stroking the ring
#pragma once

#include <QColor>
#include <QPointF>
#include <vector>

#include "platform/ui/AnimatableProperty.h"
#include "platform/ui/View.h"

namespace ovra::platform {

class GradientView : public View {
  Q_OBJECT

 public:
  explicit GradientView(const QRectF& frame = QRectF());
  ~GradientView() override;

  // Empty draws nothing; one colour fills the view.
  const std::vector<QColor>& colors() const { return colors_.value(); }
  void setColors(std::vector<QColor> colors) { colors_.set(std::move(colors)); }
  // One location in [0, 1] per colour, rising; any other list spreads the colours evenly.
  const std::vector<double>& locations() const { return locations_.value(); }
  void setLocations(std::vector<double> locations) { locations_.set(std::move(locations)); }
  QPointF startPoint() const { return startPoint_.value(); }
  void setStartPoint(const QPointF& point) { startPoint_.set(point); }
  QPointF endPoint() const { return endPoint_.value(); }
  void setEndPoint(const QPointF& point) { endPoint_.set(point); }

  std::vector<QColor> presentationColors() const { return colors_.presentation(); }
  // The colour drawn at point (bounds coordinates) now; invalid without colours.
  QColor colorAt(const QPointF& point) const;

  std::string debugDescription() const override;

 protected:
  void draw(QPainter& painter) override;

 private:
  // Stops as drawn now: (location, colour) pairs, rising.
  std::vector<std::pair<double, QColor>> stops() const;

  AnimatableProperty<std::vector<QColor>> colors_;
  AnimatableProperty<std::vector<double>> locations_;
  AnimatableProperty<QPointF> startPoint_;
  AnimatableProperty<QPointF> endPoint_;
};

}  // namespace ovra::platform

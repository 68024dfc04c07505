// A thin horizontal bar showing progress between 0 and 1. Owned like any view.
#pragma once

#include <QColor>

#include "platform/ui/View.h"

namespace ovra::platform {

class ProgressView : public View {
  Q_OBJECT

 public:
  explicit ProgressView(const QRectF& frame = QRectF(0, 0, 150, 2));

  double progress() const { return progress_; }
  // Clamped to 0...1; animation is not drawn (the end state shows at once).
  void setProgress(double progress, bool animated = false);
  QColor progressTintColor() const { return tint_; }
  void setProgressTintColor(const QColor& color);
  QColor trackTintColor() const { return track_; }
  void setTrackTintColor(const QColor& color);

  void draw(QPainter& painter) override;
  std::string debugDescription() const override;

 private:
  double progress_ = 0;
  QColor tint_ = QColor(0, 122, 255);
  QColor track_ = QColor(230, 230, 230);
};

}  // namespace ovra::platform

// The spinning "busy" wheel: twelve spokes turned on the main queue's clock while animating,
// hidden when stopped unless told otherwise. Owned like any view.
#pragma once

#include <QColor>

#include "platform/foundation/MainQueue.h"
#include "platform/ui/View.h"

namespace ovra::platform {

enum class ActivityIndicatorStyle { Medium, Large, White, Gray };

class ActivityIndicator : public View {
  Q_OBJECT

 public:
  explicit ActivityIndicator(ActivityIndicatorStyle style = ActivityIndicatorStyle::Gray);
  ~ActivityIndicator() override;

  void startAnimating();
  void stopAnimating();
  bool isAnimating() const { return animating_; }
  bool hidesWhenStopped() const { return hidesWhenStopped_; }
  void setHidesWhenStopped(bool hides);
  QColor color() const { return color_; }
  void setColor(const QColor& color);
  // Spoke drawn brightest (0-11); moves every 1/12 s while animating.
  int phase() const { return phase_; }

  void draw(QPainter& painter) override;
  std::string debugDescription() const override;

 private:
  QColor color_;
  bool animating_ = false;
  bool hidesWhenStopped_ = true;
  int phase_ = 0;
  Timer timer_;
};

}  // namespace ovra::platform

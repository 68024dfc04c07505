// A horizontal slider: a value between minimumValue and
// maximumValue chosen by dragging the thumb along a track (the part before the thumb in the
// minimum track tint, the rest in the maximum track tint). Only a touch on the thumb drags;
// the value follows the finger's travel. While dragging a continuous slider sends value
// changed at the touch's start, on every change and at its end (the touch event tells the
// phase), a non-continuous one once at the end when the value moved; touch up inside or
// outside follow as for any control.
//
//   auto* seek = parent->addSubview(std::make_unique<Slider>(QRectF(60, 700, 265, 30)));
//   seek->setMaximumValue(duration);
//   seek->addTarget(kControlEventValueChanged, [](Slider& s, const TouchEvent* e) { ... });
#pragma once

#include <QColor>
#include <map>

#include "platform/ui/AnimatableProperty.h"
#include "platform/ui/Control.h"
#include "platform/ui/Image.h"

namespace ovra::platform {

class Slider : public Control {
  Q_OBJECT

 public:
  static constexpr double kDefaultHeight = 31;
  static constexpr double kThumbDiameter = 28;
  static constexpr double kTrackHeight = 4;

  explicit Slider(const QRectF& frame = QRectF());
  ~Slider() override;

  float value() const { return float(value_.value()); }
  // Clamped to the range; animated moves the thumb there over a short animation.
  void setValue(float value, bool animated = false);
  float minimumValue() const { return minimum_; }
  // Raising the minimum above the maximum raises the maximum too (and lowering it, back).
  void setMinimumValue(float minimum);
  float maximumValue() const { return maximum_; }
  void setMaximumValue(float maximum);
  bool isContinuous() const { return continuous_; }
  void setContinuous(bool continuous) { continuous_ = continuous; }

  QColor minimumTrackTintColor() const { return minimumTint_; }
  void setMinimumTrackTintColor(const QColor& color);
  QColor maximumTrackTintColor() const { return maximumTint_; }
  void setMaximumTrackTintColor(const QColor& color);
  QColor thumbTintColor() const { return thumbTint_; }
  void setThumbTintColor(const QColor& color);
  // tintColor: the minimum track's colour.
  void setTintColor(const QColor& color) { setMinimumTrackTintColor(color); }
  // A thumb image per state, falling back to the normal state's, then to the drawn disc.
  void setThumbImage(const Image& image, unsigned state = kControlStateNormal);
  Image thumbImageForState(unsigned state) const;
  Image currentThumbImage() const { return thumbImageForState(state()); }

  // Layout hooks for subclasses (bounds coordinates).
  virtual QRectF trackRectForBounds(const QRectF& bounds) const;
  virtual QRectF thumbRectForBounds(const QRectF& bounds, const QRectF& trackRect,
                                    float value) const;
  // Where the thumb is drawn now (mid-animation included).
  QRectF currentThumbRect() const;

  QSizeF sizeThatFits(const QSizeF& size) const override;
  std::string debugDescription() const override;

 protected:
  bool beginTracking(const Touch& touch, const TouchEvent& event) override;
  bool continueTracking(const Touch& touch, const TouchEvent& event) override;
  void endTracking(const Touch* touch, const TouchEvent& event) override;
  void cancelTracking(const TouchEvent& event) override;
  void draw(QPainter& painter) override;

 private:
  QSizeF thumbSize() const;
  float clamped(float value) const;
  void drawThumb(QPainter& painter, const QRectF& rect) const;

  AnimatableProperty<double> value_;
  float minimum_ = 0;
  float maximum_ = 1;
  bool continuous_ = true;
  QColor minimumTint_{0, 122, 255};
  QColor maximumTint_{227, 227, 229};
  QColor thumbTint_{Qt::white};
  std::map<unsigned, Image> thumbImages_;
  // The drag: where the finger and the value were when it began.
  double dragStartX_ = 0;
  float dragStartValue_ = 0;
  bool dragging_ = false;
};

}  // namespace ovra::platform

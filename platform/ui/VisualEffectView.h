// A view that blurs and tints what lies behind it, as the platform's visual effect
// view with a blur effect: HUDs, boards and the photo editor's buttons sit on one. What is
// behind is everything its window draws before it (views below and behind, not its own
// subviews), so it follows scrolling and animations underneath. Subviews go on top as usual;
// its content view is the view itself.
//
//   auto* board = parent->addSubview(std::make_unique<VisualEffectView>(BlurEffectStyle::Light));
//   board->setFrame(QRectF(0, 500, 375, 312));
#pragma once

#include <QColor>
#include <optional>

#include "platform/ui/View.h"

namespace ovra::platform {

// The blur styles, in the platform's order (0 is extra light).
enum class BlurEffectStyle { ExtraLight, Light, Dark };

class VisualEffectView : public View {
  Q_OBJECT

 public:
  // No effect (std::nullopt) draws nothing of its own.
  explicit VisualEffectView(std::optional<BlurEffectStyle> effect = BlurEffectStyle::Light,
                            const QRectF& frame = QRectF());
  ~VisualEffectView() override;

  std::optional<BlurEffectStyle> effect() const { return effect_; }
  void setEffect(std::optional<BlurEffectStyle> effect);

  // The blur in points and the tint laid over it, as the style sets them.
  static double blurRadius(BlurEffectStyle style);
  static QColor tintColor(BlurEffectStyle style);

  std::string debugDescription() const override;

 protected:
  void draw(QPainter& painter) override;

 private:
  std::optional<BlurEffectStyle> effect_;
};

}  // namespace ovra::platform

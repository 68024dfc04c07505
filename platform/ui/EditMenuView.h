// What the edit menu draws: a dark rounded bar of item buttons with thin separators and an
// arrow pointing at the target, above or below it. Made and placed by EditMenu.
#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "platform/ui/View.h"

namespace ovra::platform {

class Button;

class EditMenuView : public View {
  Q_OBJECT

 public:
  static constexpr double kItemHeight = 36;
  static constexpr double kArrowHeight = 8;
  static constexpr double kArrowWidth = 16;

  // onChoose(i) runs when item i is tapped.
  EditMenuView(const std::vector<QString>& titles, std::function<void(std::size_t)> onChoose);
  ~EditMenuView() override;

  // Width of the bar holding every item.
  double barWidth() const;
  // Places the arrow: its tip's x in this view's coordinates, pointing up (menu below the
  // target) or down (above).
  void setArrow(double tipX, bool pointsUp);
  const std::vector<Button*>& itemButtons() const { return buttons_; }

  void layoutSubviews() override;
  void draw(QPainter& painter) override;
  std::string debugDescription() const override;

 private:
  QRectF barRect() const;

  std::vector<Button*> buttons_;
  std::vector<double> widths_;
  double arrowX_ = 0;
  bool arrowUp_ = false;
};

}  // namespace ovra::platform

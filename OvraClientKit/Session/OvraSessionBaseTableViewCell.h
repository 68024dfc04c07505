// A session-list row base with a top and a bottom 1-point line, each inset, full width or
// hidden; a new cell hides the top line and insets the bottom one.
#pragma once

#include <cstdint>

#include "platform/ui/TableViewCell.h"

namespace ovra {

class OvraSessionBaseTableViewCell : public platform::TableViewCell {
 public:
  static constexpr std::int64_t kLineInset = 0;
  static constexpr std::int64_t kLineFull = 1;
  static constexpr std::int64_t kLineHidden = 2;

  explicit OvraSessionBaseTableViewCell(
      platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
      const QString& reuseIdentifier = QString());

  platform::View* topLine() const { return topLine_; }
  platform::View* bottomLine() const { return bottomLine_; }
  std::int64_t topLineStyle() const { return topLineStyle_; }
  std::int64_t bottomLineStyle() const { return bottomLineStyle_; }
  void setTopLineStyle(std::int64_t style);
  void setBottomLineStyle(std::int64_t style);
  double leftFreeSpace = 0;
  double rightFreeSpace = 0;

  void layoutSubviews() override;

 private:
  static void applyStyle(platform::View& line, std::int64_t style, double x, double width);

  platform::View* topLine_ = nullptr;
  platform::View* bottomLine_ = nullptr;
  std::int64_t topLineStyle_ = kLineHidden;
  std::int64_t bottomLineStyle_ = kLineInset;
};

}  // namespace ovra

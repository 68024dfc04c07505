// A list cell with a top and a bottom line, each inset (by leftFreeSpace, and rightFreeSpace
// for the bottom one), full width or hidden. The message list's plain rows and the session
// list's rows differ only in how their lines look.
#pragma once

#include <QColor>
#include <cstdint>

#include "platform/ui/TableViewCell.h"

namespace ovra {

class KitLinedTableViewCell : public platform::TableViewCell {
 public:
  static constexpr std::int64_t kLineInset = 0;
  static constexpr std::int64_t kLineFull = 1;
  static constexpr std::int64_t kLineHidden = 2;

  struct LineLook {
    double height;
    QColor colour;
    double alpha;
  };

  platform::View* topLine() const { return topLine_; }
  platform::View* bottomLine() const { return bottomLine_; }
  std::int64_t topLineStyle() const { return topLineStyle_; }
  std::int64_t bottomLineStyle() const { return bottomLineStyle_; }
  void setTopLineStyle(std::int64_t style);
  void setBottomLineStyle(std::int64_t style);
  double leftFreeSpace = 0;
  double rightFreeSpace = 0;

  void layoutSubviews() override;

 protected:
  KitLinedTableViewCell(platform::TableViewCellStyle style, const QString& reuseIdentifier,
                        const LineLook& look);

 private:
  static void applyStyle(platform::View& line, std::int64_t style, double x, double width);

  double lineHeight_;
  platform::View* topLine_ = nullptr;
  platform::View* bottomLine_ = nullptr;
  std::int64_t topLineStyle_ = kLineHidden;
  std::int64_t bottomLineStyle_ = kLineInset;
};

}  // namespace ovra

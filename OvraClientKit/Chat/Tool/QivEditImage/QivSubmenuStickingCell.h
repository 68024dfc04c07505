// One sticker of the sticker strip: the picture, aspect-fit, filling the cell; an animated
// sticker plays.
#pragma once

#include <QString>

#include "platform/ui/View.h"

namespace ovra {

class QivImageView;

class QivSubmenuStickingCell : public platform::View {
 public:
  explicit QivSubmenuStickingCell(const QRectF& frame = QRectF());

  QivImageView* imageView() const { return imageView_; }
  void setupUI();
  // Shows the picture of that name.
  void setImage(const QString& name);

 private:
  QivImageView* imageView_ = nullptr;
};

}  // namespace ovra

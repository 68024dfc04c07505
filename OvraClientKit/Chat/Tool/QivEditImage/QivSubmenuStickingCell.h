// One sticker of the sticker strip: the picture, aspect-fit, filling the cell.
#pragma once

#include <QString>

#include "platform/ui/View.h"

namespace ovra {

namespace platform {
class ImageView;
}

class QivSubmenuStickingCell : public platform::View {
 public:
  explicit QivSubmenuStickingCell(const QRectF& frame = QRectF());

  platform::ImageView* imageView() const { return imageView_; }
  void setupUI();
  // Shows the picture of that name.
  void setImage(const QString& name);

 private:
  platform::ImageView* imageView_ = nullptr;
};

}  // namespace ovra

// A row's avatar: the picture inside a white frame of width bordering, both rounded by the
// look-and-feel portrait radius. Owned by its cell.
#pragma once

#include <QColor>

#include "platform/ui/View.h"

namespace ovra::platform {
class ImageView;
}

namespace ovra {

class NoxHeadImageView : public platform::View {
 public:
  explicit NoxHeadImageView(const QRectF& frame = QRectF());

  platform::ImageView* imageView() const { return imageView_; }
  double bordering() const { return bordering_; }
  // Sets bordering only; the colour is not used.
  void setColor(const QColor& color, double bording);

  void layoutSubviews() override;

 private:
  platform::ImageView* imageView_ = nullptr;
  double bordering_ = 0;
};

}  // namespace ovra

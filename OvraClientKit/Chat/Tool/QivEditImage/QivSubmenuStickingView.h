// The sticker strip of the edit menu: twenty stickers in a horizontally scrolling row, four
// across; a tap reports the chosen picture. A sticker without a picture reports nothing.
#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "platform/ui/Image.h"
#include "platform/ui/View.h"

namespace ovra {

namespace platform {
class ScrollView;
}

class QivImage;
class QivSubmenuStickingCell;

class QivSubmenuStickingView : public platform::View {
 public:
  explicit QivSubmenuStickingView(const QRectF& frame = QRectF());

  const std::vector<QString>& dataSource();
  // The strip; it scrolls sideways and holds one cell per sticker.
  platform::ScrollView* collectionView();
  // The chosen sticker (its frames ride along with it as an image).
  std::function<void(const QivImage&)> selectedImage;

  void layoutSubviews() override;
  void createSubmenu();
  QSizeF sizeForItem() const;
  const std::vector<QivSubmenuStickingCell*>& cells() const { return cells_; }
  void didSelectItem(std::size_t index);

  static constexpr double kSpacing = 10;
  static constexpr double kInset = 10;

 private:
  void reloadCells();

  std::vector<QString> dataSource_;
  platform::ScrollView* collectionView_ = nullptr;
  std::vector<QivSubmenuStickingCell*> cells_;
};

}  // namespace ovra

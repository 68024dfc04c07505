/*
 * Shows a fixed list of stickers as cells in a scrolling strip and passes the picture of a tapped
 * one to selectedImage. The strip is made on first use and its cells are rebuilt whenever its
 * frame no longer matches the view's bounds. A cell's position in the row is also its index in the
 * name list, which is how a tap finds its picture.
 */
#include "OvraClientKit/Chat/Tool/QivEditImage/QivSubmenuStickingView.h"

#include <QPointer>

#include "OvraClientKit/Chat/Tool/QivEditImage/General/QivAnimateImageView/QivImage.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivSubmenuStickingCell.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace ovra {

QivSubmenuStickingView::QivSubmenuStickingView(const QRectF& frame) : platform::View(frame) {}

const std::vector<QString>& QivSubmenuStickingView::dataSource() {
  if (dataSource_.empty()) {
    for (int i = 0; i < 20; ++i) {
      dataSource_.push_back(QStringLiteral("Resources.bundle/StickingImages/stickers_%1").arg(i));
    }
  }
  return dataSource_;
}

platform::ScrollView* QivSubmenuStickingView::collectionView() {
  if (collectionView_) return collectionView_;
  auto strip = std::make_unique<platform::ScrollView>(bounds());
  strip->setBackgroundColor(QColor());
  strip->setShowsHorizontalScrollIndicator(false);
  strip->setShowsVerticalScrollIndicator(false);
  // Must be set before reloadCells(), which puts the cells into the strip through this pointer.
  collectionView_ = strip.get();
  // Kept until the first layout pass adds it.
  addSubview(std::move(strip));
  reloadCells();
  return collectionView_;
}

void QivSubmenuStickingView::layoutSubviews() {
  platform::View::layoutSubviews();
  createSubmenu();
}

void QivSubmenuStickingView::createSubmenu() {
  platform::ScrollView* strip = collectionView();
  if (strip->superview() != this) addSubview(strip);
  if (strip->frame() != bounds()) {
    strip->setFrame(QRectF(QPointF(0, 0), bounds().size()));
    reloadCells();
  }
}

QSizeF QivSubmenuStickingView::sizeForItem() const {
  const double w = collectionView_ ? collectionView_->bounds().width() : bounds().width();
  const double h = collectionView_ ? collectionView_->bounds().height() : bounds().height();
  // The 50 is two insets of 10 and three gaps of 10, so four cells fill the width exactly: a strip
  // 375 wide gives (375 - 50) / 4 = 81.25 each, and the fourth ends at 365.
  return QSizeF((w - 50) * 0.25, h);
}

void QivSubmenuStickingView::reloadCells() {
  for (QivSubmenuStickingCell* cell : cells_) cell->removeFromSuperview();
  // The list holds plain pointers, so it is emptied together with the removal and never names a
  // cell that has left the strip.
  cells_.clear();
  const QSizeF item = sizeForItem();
  const auto& names = dataSource();
  QPointer<QivSubmenuStickingView> weak(this);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const double x = kInset + i * (item.width() + kSpacing);
    auto* cell = collectionView_->addSubview(
        std::make_unique<QivSubmenuStickingCell>(QRectF(QPointF(x, 0), item)));
    cell->setImage(names[i]);
    cell->addGestureRecognizer(std::make_unique<platform::TapGestureRecognizer>([weak, i] {
      if (weak) weak->didSelectItem(i);
    }));
    cells_.push_back(cell);
  }
  // Twenty cells of 81.25 need 20 + 1625 + 190 = 1835. The empty case is split off because size()
  // - 1 is unsigned and would wrap to a huge number.
  const double width =
      names.empty() ? 0 : 2 * kInset + names.size() * item.width() + (names.size() - 1) * kSpacing;
  collectionView_->setContentSize(QSizeF(width, item.height()));
}

void QivSubmenuStickingView::didSelectItem(std::size_t index) {
  const auto& names = dataSource();
  if (index >= names.size()) return;
  const QivImage picture = QivImage::imageNamed(names[index]);
  // A missing sticker has nothing to put on the photo.
  if (picture.isNull()) return;
  if (selectedImage) selectedImage(picture);
}

}  // namespace ovra

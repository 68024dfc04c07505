// Places the items of a sectioned collection in lines that wrap at the view's width, top to
// bottom (vertical scrolling): section insets, minimum line and interitem spacing, one item
// size or a size per item. Lines are left-aligned; items in a line are centred on it. Owned
// by its CollectionView; pure arithmetic, no views.
#pragma once

#include <QRectF>
#include <QSizeF>
#include <optional>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/IndexPath.h"

namespace ovra::platform {

class CollectionViewFlowLayout {
 public:
  QSizeF itemSize() const { return itemSize_; }
  void setItemSize(const QSizeF& size) { itemSize_ = size; }
  double minimumLineSpacing() const { return lineSpacing_; }
  void setMinimumLineSpacing(double spacing) { lineSpacing_ = spacing; }
  double minimumInteritemSpacing() const { return interitemSpacing_; }
  void setMinimumInteritemSpacing(double spacing) { interitemSpacing_ = spacing; }
  EdgeInsets sectionInset() const { return sectionInset_; }
  void setSectionInset(const EdgeInsets& inset) { sectionInset_ = inset; }

  // Lays out every item; sizes[s][i] is the size of item i of section s.
  void prepare(const std::vector<std::vector<QSizeF>>& sizes, double width);

  int numberOfSections() const { return static_cast<int>(frames_.size()); }
  int numberOfItems(int section) const;
  bool contains(const IndexPath& path) const;
  QSizeF contentSize() const { return contentSize_; }
  // Empty for an index path outside the layout.
  QRectF frameForItem(const IndexPath& path) const;
  // Items whose frames intersect rect, in order.
  std::vector<IndexPath> itemsInRect(const QRectF& rect) const;
  std::optional<IndexPath> itemAtPoint(const QPointF& point) const;

 private:
  struct Line {
    double top = 0;
    double bottom = 0;
    int section = 0;
    int first = 0;
    int count = 0;
  };

  QSizeF itemSize_{50, 50};
  double lineSpacing_ = 10;
  double interitemSpacing_ = 10;
  EdgeInsets sectionInset_;
  std::vector<std::vector<QRectF>> frames_;
  std::vector<Line> lines_;  // in content order, so sorted by top
  QSizeF contentSize_;
};

}  // namespace ovra::platform

/*
 * Turns per-item sizes into frames once, then answers geometry queries from the stored result.
 * prepare() fills frames_, lines_ and contentSize_ together and the queries read only these, so a
 * changed spacing or inset takes effect at the next prepare(). Rect and point lookups narrow the
 * search by line before they test single frames.
 */
#include "platform/ui/CollectionViewFlowLayout.h"

#include <algorithm>

namespace ovra::platform {

void CollectionViewFlowLayout::prepare(const std::vector<std::vector<QSizeF>>& sizes,
                                       double width) {
  frames_.assign(sizes.size(), {});
  lines_.clear();
  double y = 0;
  for (std::size_t s = 0; s < sizes.size(); ++s) {
    const auto& items = sizes[s];
    auto& frames = frames_[s];
    frames.resize(items.size());
    // A section without items still adds its top and bottom insets, but no line.
    y += sectionInset_.top;
    const double left = sectionInset_.left;
    const double right = width - sectionInset_.right;
    std::size_t i = 0;
    bool firstLine = true;
    while (i < items.size()) {
      if (!firstLine) y += lineSpacing_;
      firstLine = false;
      // Greedy fill; a line always takes at least one item, even one wider than the view.
      std::size_t end = i;
      double x = left;
      double height = 0;
      while (end < items.size()) {
        const double w = items[end].width();
        // x already includes the gap after the previous item. With no insets, width 320, spacing
        // 10 and items 100 wide, x runs 0, 110, 220: the third item ends exactly at 320 and fits,
        // the fourth wraps.
        if (end > i && x + w > right) break;
        x += w + interitemSpacing_;
        height = std::max(height, items[end].height());
        ++end;
      }
      x = left;
      for (std::size_t k = i; k < end; ++k) {
        const QSizeF size = items[k];
        frames[k] = QRectF(x, y + (height - size.height()) / 2, size.width(), size.height());
        x += size.width() + interitemSpacing_;
      }
      lines_.push_back(
          {y, y + height, static_cast<int>(s), static_cast<int>(i), static_cast<int>(end - i)});
      y += height;
      i = end;
    }
    y += sectionInset_.bottom;
  }
  contentSize_ = QSizeF(width, y);
}

int CollectionViewFlowLayout::numberOfItems(int section) const {
  if (section < 0 || section >= numberOfSections()) return 0;
  return static_cast<int>(frames_[static_cast<std::size_t>(section)].size());
}

bool CollectionViewFlowLayout::contains(const IndexPath& path) const {
  return path.row >= 0 && path.row < numberOfItems(path.section);
}

QRectF CollectionViewFlowLayout::frameForItem(const IndexPath& path) const {
  if (!contains(path)) return {};
  return frames_[static_cast<std::size_t>(path.section)][static_cast<std::size_t>(path.row)];
}

std::vector<IndexPath> CollectionViewFlowLayout::itemsInRect(const QRectF& rect) const {
  std::vector<IndexPath> out;
  // First line whose bottom is below rect's top; a line that merely touches it is skipped. The
  // binary search relies on line bottoms being in ascending order.
  auto it = std::upper_bound(lines_.begin(), lines_.end(), rect.top(),
                             [](double top, const Line& line) { return top < line.bottom; });
  for (; it != lines_.end() && it->top < rect.bottom(); ++it) {
    for (int k = it->first; k < it->first + it->count; ++k) {
      const IndexPath path{it->section, k};
      if (frameForItem(path).intersects(rect)) out.push_back(path);
    }
  }
  return out;
}

std::optional<IndexPath> CollectionViewFlowLayout::itemAtPoint(const QPointF& point) const {
  // A tiny rect stands in for the point, since an empty one would intersect nothing.
  for (const IndexPath& path : itemsInRect(QRectF(point, QSizeF(1e-6, 1e-6)))) {
    if (frameForItem(path).contains(point)) return path;
  }
  return std::nullopt;
}

}  // namespace ovra::platform

/*
 * Turns data source counts and delegate sizes into a flow layout, and answers the list base
 * class's questions about paths and frames from it. loadData() is the one place that fills layout_
 * and the content size; the public geometry queries call ensureLoaded() before reading them.
 * Touches set touchPath_ and the highlight, while selectFromTouch() consults the delegate and then
 * shares selectItemAtIndexPath() with callers in code.
 */
#include "platform/ui/CollectionView.h"

#include <algorithm>
#include <sstream>

namespace ovra::platform {

namespace {

// Gives the fraction handed to scrollToShow(): 0 for top, 0.5 for centre, 1 for bottom. None has
// no fraction and yields nullopt.
std::optional<double> anchorFor(CollectionViewScrollPosition position) {
  switch (position) {
    case CollectionViewScrollPosition::Top:
      return 0.0;
    case CollectionViewScrollPosition::CenteredVertically:
      return 0.5;
    case CollectionViewScrollPosition::Bottom:
      return 1.0;
    case CollectionViewScrollPosition::None:
      break;
  }
  return std::nullopt;
}

}  // namespace

CollectionView::CollectionView(const QRectF& frame) : ReusingListView(frame) {
  setAlwaysBounceVertical(true);
  setBackgroundColor(Qt::white);
}

CollectionView::~CollectionView() = default;

// --- Data -----------------------------------------------------------------------------------

void CollectionView::loadData() {
  // The flag is set before the source is asked, but layout_ keeps its earlier contents until
  // prepare() below, so callbacks that query this view see the old geometry.
  loaded_ = true;
  auto source = dataSource_.lock();
  auto delegate = delegate_.lock();
  // Without a source the grid becomes empty. Negative counts are raised to 0, since the cast to
  // size_t would make them huge.
  const int sections = source ? std::max(0, source->numberOfSectionsInCollectionView(*this)) : 0;
  std::vector<std::vector<QSizeF>> sizes(static_cast<std::size_t>(sections));
  for (int s = 0; s < sections; ++s) {
    const int items = std::max(0, source->numberOfItemsInSection(*this, s));
    auto& row = sizes[static_cast<std::size_t>(s)];
    row.assign(static_cast<std::size_t>(items), layout_.itemSize());
    if (!delegate) continue;
    for (int i = 0; i < items; ++i) {
      const QSizeF size = delegate->sizeForItemAtIndexPath(*this, {s, i});
      // An invalid size such as QSizeF() keeps the layout's item size; a size of 0 by 0 is valid
      // and replaces it.
      if (size.isValid()) row[static_cast<std::size_t>(i)] = size;
    }
  }
  // The content size is read only after prepare() has placed the items for the current width.
  layout_.prepare(sizes, bounds().width());
  setContentSize(layout_.contentSize());
}

// Cells are recycled first, while their paths still match the old data. Selection, highlight and
// touch are then dropped, since the same path may name another item or none after loading. The
// delegate is not told of the lost selection.
void CollectionView::reloadData() {
  recycleVisibleCells();
  selected_.reset();
  highlighted_.reset();
  touchPath_.reset();
  loadData();
  layoutAfterReload();
}

int CollectionView::numberOfSections() const {
  ensureLoaded();
  return layout_.numberOfSections();
}

int CollectionView::numberOfItemsInSection(int section) const {
  ensureLoaded();
  return layout_.numberOfItems(section);
}

QRectF CollectionView::frameForItemAtIndexPath(const IndexPath& indexPath) const {
  ensureLoaded();
  return layout_.frameForItem(indexPath);
}

std::optional<IndexPath> CollectionView::indexPathForItemAtPoint(const QPointF& point) const {
  ensureLoaded();
  return layout_.itemAtPoint(point);
}

void CollectionView::scrollToItemAtIndexPath(const IndexPath& indexPath,
                                             CollectionViewScrollPosition position, bool animated) {
  ensureLoaded();
  // A path outside the loaded data is ignored, so frameForItem() is asked only about known items.
  if (!layout_.contains(indexPath)) return;
  scrollToShow(layout_.frameForItem(indexPath), anchorFor(position), animated);
}

// --- Layout ---------------------------------------------------------------------------------

void CollectionView::layoutSubviews() {
  ScrollView::layoutSubviews();
  // Loading must come before cells are placed, because pathsIn() and frameForPath() read layout_
  // without loading it themselves.
  ensureLoaded();
  layoutVisibleCells();
}

// Lines wrap at the width: a new width moves every item.
void CollectionView::reflowForWidth() { loadData(); }

std::vector<IndexPath> CollectionView::pathsIn(const QRectF& rect) const {
  return layout_.itemsInRect(rect);
}

QRectF CollectionView::frameForPath(const IndexPath& path) const {
  return layout_.frameForItem(path);
}

bool CollectionView::containsPath(const IndexPath& path) const { return layout_.contains(path); }

std::optional<IndexPath> CollectionView::pathAtPoint(const QPointF& point) const {
  return indexPathForItemAtPoint(point);
}

std::unique_ptr<CollectionViewCell> CollectionView::cellFromDataSource(const IndexPath& path) {
  auto source = dataSource_.lock();
  // Returns null when the source is gone, so the caller must handle a missing cell.
  return source ? source->cellForItemAtIndexPath(*this, path) : nullptr;
}

// --- Selection ------------------------------------------------------------------------------

void CollectionView::selectItemAtIndexPath(const IndexPath& indexPath) {
  if (selected_ && *selected_ != indexPath) deselectItemAtIndexPath(*selected_);
  selected_ = indexPath;
  // An item off screen has no cell here, yet its path is already recorded as selected. The
  // delegate is not called on this route.
  if (CollectionViewCell* cell = cellForItemAtIndexPath(indexPath)) cell->setSelected(true);
}

void CollectionView::deselectItemAtIndexPath(const IndexPath& indexPath) {
  if (selected_ && *selected_ == indexPath) selected_.reset();
  if (CollectionViewCell* cell = cellForItemAtIndexPath(indexPath)) cell->setSelected(false);
}

void CollectionView::touchesBegan(const Touches& touches, const TouchEvent&) {
  // With selection off the path is nullopt, which also clears the highlight.
  touchPath_ = allowsSelection_ ? pathUnderTouch(touches) : std::nullopt;
  setHighlightedPath(touchPath_);
}

void CollectionView::selectFromTouch(const IndexPath& path) {
  // The delegate can veto, in which case nothing changes; without one the item is selected. It is
  // locked again below because it may have gone away in the meantime.
  if (auto d = delegate_.lock()) {
    if (!d->shouldSelectItemAtIndexPath(*this, path)) return;
  }
  selectItemAtIndexPath(path);
  if (auto d = delegate_.lock()) d->didSelectItemAtIndexPath(*this, path);
}

// Reads the layout as it stands, without ensureLoaded(), so printing a view does not query the
// data source.
std::string CollectionView::debugDescription() const {
  std::ostringstream out;
  out << ScrollView::debugDescription() << " sections=" << layout_.numberOfSections()
      << " visibleItems=" << visible_.size();
  return out.str();
}

}  // namespace ovra::platform

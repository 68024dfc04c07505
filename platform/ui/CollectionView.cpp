#include "platform/ui/CollectionView.h"

#include <algorithm>
#include <set>
#include <sstream>

#include "platform/ui/Touch.h"

namespace ovra::platform {

CollectionView::CollectionView(const QRectF& frame) : ScrollView(frame) {
  setAlwaysBounceVertical(true);
  setBackgroundColor(Qt::white);
}

CollectionView::~CollectionView() = default;

void CollectionView::setDataSource(const std::shared_ptr<CollectionViewDataSource>& dataSource) {
  dataSource_.set(dataSource);
  loaded_ = false;
  setNeedsLayout();
}

void CollectionView::setDataSource(CollectionViewDataSource* dataSource) {
  dataSource_.set(dataSource);
  loaded_ = false;
  setNeedsLayout();
}

void CollectionView::setDelegate(const std::shared_ptr<CollectionViewDelegate>& delegate) {
  delegate_.set(delegate);
  ScrollView::setDelegate(std::shared_ptr<ScrollViewDelegate>(delegate));
  loaded_ = false;
  setNeedsLayout();
}

void CollectionView::setDelegate(CollectionViewDelegate* delegate) {
  delegate_.set(delegate);
  ScrollView::setDelegate(static_cast<ScrollViewDelegate*>(delegate));
  loaded_ = false;
  setNeedsLayout();
}

// --- Reuse ----------------------------------------------------------------------------------

void CollectionView::registerFactory(const QString& reuseIdentifier, CellFactory factory) {
  pool_.registerFactory(reuseIdentifier, std::move(factory));
}

std::unique_ptr<CollectionViewCell> CollectionView::dequeueReusableCell(
    const QString& reuseIdentifier, const IndexPath&) {
  return pool_.dequeueOrMake(reuseIdentifier);
}

void CollectionView::recycle(const IndexPath& path, CollectionViewCell* cell) {
  std::unique_ptr<View> owned = cell->takeFromSuperview();
  if (auto d = delegate_.lock()) d->didEndDisplayingCell(*this, *cell, path);
  if (!owned) return;
  cell->setSelected(false);
  cell->setHighlighted(false);
  pool_.put(std::unique_ptr<CollectionViewCell>(static_cast<CollectionViewCell*>(owned.release())));
}

void CollectionView::recycleAllVisible() {
  auto cells = std::move(visible_);
  visible_.clear();
  for (auto& [path, cell] : cells) recycle(path, cell);
}

// --- Data -----------------------------------------------------------------------------------

void CollectionView::ensureLoaded() const {
  // Queries before the first layout see the data source's current counts.
  if (!loaded_) const_cast<CollectionView*>(this)->loadLayout();
}

void CollectionView::loadLayout() {
  loaded_ = true;
  auto source = dataSource_.lock();
  auto delegate = delegate_.lock();
  const int sections = source ? std::max(0, source->numberOfSectionsInCollectionView(*this)) : 0;
  std::vector<std::vector<QSizeF>> sizes(static_cast<std::size_t>(sections));
  for (int s = 0; s < sections; ++s) {
    const int items = std::max(0, source->numberOfItemsInSection(*this, s));
    auto& row = sizes[static_cast<std::size_t>(s)];
    row.assign(static_cast<std::size_t>(items), layout_.itemSize());
    if (!delegate) continue;
    for (int i = 0; i < items; ++i) {
      const QSizeF size = delegate->sizeForItemAtIndexPath(*this, {s, i});
      if (size.isValid()) row[static_cast<std::size_t>(i)] = size;
    }
  }
  layout_.prepare(sizes, bounds().width());
  setContentSize(layout_.contentSize());
}

void CollectionView::reloadData() {
  recycleAllVisible();
  selected_.reset();
  highlighted_.reset();
  touchItem_.reset();
  loadLayout();
  if (inLayout_) {
    relayoutRequested_ = true;
    return;
  }
  setNeedsLayout();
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
  if (!layout_.contains(indexPath)) return;
  const QRectF item = layout_.frameForItem(indexPath);
  const double h = bounds().height();
  double y = contentOffset().y();
  switch (position) {
    case CollectionViewScrollPosition::Top:
      y = item.top();
      break;
    case CollectionViewScrollPosition::CenteredVertically:
      y = item.center().y() - h / 2;
      break;
    case CollectionViewScrollPosition::Bottom:
      y = item.bottom() - h;
      break;
    case CollectionViewScrollPosition::None:
      if (item.top() < y)
        y = item.top();
      else if (item.bottom() > y + h)
        y = item.bottom() - h;
      break;
  }
  y = std::clamp(y, minimumContentOffset().y(), maximumContentOffset().y());
  setContentOffset(QPointF(contentOffset().x(), y), animated);
}

// --- Layout ---------------------------------------------------------------------------------

void CollectionView::layoutSubviews() {
  ScrollView::layoutSubviews();
  if (!loaded_) loadLayout();
  layoutVisibleItems();
}

void CollectionView::contentOffsetDidChange() {
  if (loaded_) layoutVisibleItems();
}

void CollectionView::boundsSizeDidChange(const QSizeF& oldSize) {
  ScrollView::boundsSizeDidChange(oldSize);
  // Lines wrap at the width: a new width moves every item.
  if (oldSize.width() != bounds().width() && loaded_) {
    loadLayout();
    for (auto& [path, cell] : visible_) cell->setFrame(layout_.frameForItem(path));
  }
  setNeedsLayout();
}

CollectionViewCell* CollectionView::makeCell(const IndexPath& path) {
  std::unique_ptr<CollectionViewCell> cell;
  if (auto source = dataSource_.lock()) cell = source->cellForItemAtIndexPath(*this, path);
  // A data source that returns nothing gets an empty item rather than a crash.
  if (!cell) cell = std::make_unique<CollectionViewCell>();
  cell->setHidden(false);
  cell->setFrame(layout_.frameForItem(path));
  if (selected_ && *selected_ == path) cell->setSelected(true);
  return addSubview(std::move(cell));
}

void CollectionView::layoutVisibleItems() {
  if (inLayout_) {
    relayoutRequested_ = true;
    return;
  }
  ensureLoaded();
  inLayout_ = true;
  int passes = 0;
  do {
    relayoutRequested_ = false;
    const std::vector<IndexPath> wanted = layout_.itemsInRect(bounds());
    const std::set<IndexPath> wantedSet(wanted.begin(), wanted.end());
    std::vector<std::pair<IndexPath, CollectionViewCell*>> gone;
    for (auto& [path, cell] : visible_) {
      if (!wantedSet.count(path)) gone.emplace_back(path, cell);
    }
    for (auto& [path, cell] : gone) {
      visible_.erase(path);
      recycle(path, cell);
      if (relayoutRequested_) break;
    }
    if (relayoutRequested_) continue;
    for (const IndexPath& path : wanted) {
      if (relayoutRequested_) break;
      if (auto it = visible_.find(path); it != visible_.end()) {
        it->second->setFrame(layout_.frameForItem(path));
        continue;
      }
      CollectionViewCell* cell = makeCell(path);
      // The data source reloaded while making the cell: the path may be stale.
      if (relayoutRequested_ || !layout_.contains(path)) {
        recycle(path, cell);
        break;
      }
      visible_[path] = cell;
      if (auto d = delegate_.lock()) d->willDisplayCell(*this, *cell, path);
    }
  } while (relayoutRequested_ && ++passes < 4);
  inLayout_ = false;
  pool_.trim(2 * visible_.size() + 8);
}

// --- Visible cells and selection ------------------------------------------------------------

CollectionViewCell* CollectionView::cellForItemAtIndexPath(const IndexPath& indexPath) const {
  auto it = visible_.find(indexPath);
  return it == visible_.end() ? nullptr : it->second;
}

std::vector<CollectionViewCell*> CollectionView::visibleCells() const {
  std::vector<CollectionViewCell*> out;
  for (const auto& [path, cell] : visible_) out.push_back(cell);
  return out;
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() const {
  std::vector<IndexPath> out;
  for (const auto& [path, cell] : visible_) out.push_back(path);
  return out;
}

void CollectionView::selectItemAtIndexPath(const IndexPath& indexPath) {
  if (selected_ && *selected_ != indexPath) deselectItemAtIndexPath(*selected_);
  selected_ = indexPath;
  if (CollectionViewCell* cell = cellForItemAtIndexPath(indexPath)) cell->setSelected(true);
}

void CollectionView::deselectItemAtIndexPath(const IndexPath& indexPath) {
  if (selected_ && *selected_ == indexPath) selected_.reset();
  if (CollectionViewCell* cell = cellForItemAtIndexPath(indexPath)) cell->setSelected(false);
}

std::optional<IndexPath> CollectionView::itemUnderTouch(const Touches& touches) const {
  if (touches.empty()) return std::nullopt;
  return indexPathForItemAtPoint(touches.front()->locationInView(this));
}

void CollectionView::setHighlightedItem(std::optional<IndexPath> item) {
  if (highlighted_) {
    if (CollectionViewCell* cell = cellForItemAtIndexPath(*highlighted_))
      cell->setHighlighted(false);
  }
  highlighted_ = item;
  if (highlighted_) {
    if (CollectionViewCell* cell = cellForItemAtIndexPath(*highlighted_))
      cell->setHighlighted(true);
  }
}

void CollectionView::touchesBegan(const Touches& touches, const TouchEvent&) {
  touchItem_ = allowsSelection_ ? itemUnderTouch(touches) : std::nullopt;
  setHighlightedItem(touchItem_);
}

void CollectionView::touchesMoved(const Touches& touches, const TouchEvent&) {
  if (touchItem_ && itemUnderTouch(touches) != touchItem_) {
    touchItem_.reset();
    setHighlightedItem(std::nullopt);
  }
}

void CollectionView::touchesEnded(const Touches& touches, const TouchEvent&) {
  const std::optional<IndexPath> item = touchItem_;
  touchItem_.reset();
  setHighlightedItem(std::nullopt);
  if (!item || isDragging() || itemUnderTouch(touches) != item) return;
  if (auto d = delegate_.lock()) {
    if (!d->shouldSelectItemAtIndexPath(*this, *item)) return;
  }
  selectItemAtIndexPath(*item);
  if (auto d = delegate_.lock()) d->didSelectItemAtIndexPath(*this, *item);
}

void CollectionView::touchesCancelled(const Touches&, const TouchEvent&) {
  touchItem_.reset();
  setHighlightedItem(std::nullopt);
}

std::string CollectionView::debugDescription() const {
  std::ostringstream out;
  out << ScrollView::debugDescription() << " sections=" << layout_.numberOfSections()
      << " visibleItems=" << visible_.size();
  return out.str();
}

}  // namespace ovra::platform

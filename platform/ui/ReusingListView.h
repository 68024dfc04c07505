// Shared base of the scrolling views that keep cells only for the index paths on screen
// (TableView, CollectionView): data source and delegate, the reuse pool, the visible cells, the
// layout pass that syncs them, selection state and the touch-to-select cycle. ListView is the
// concrete view (it is what the data source and delegate are called with); the concrete view
// owns this base.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "platform/ui/DelegatePointer.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/ReusePool.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Touch.h"

namespace ovra::platform {

template <class ListView, class Cell, class DataSource, class Delegate>
class ReusingListView : public ScrollView {
 public:
  using CellFactory = typename ReusePool<Cell>::Factory;

  using ScrollView::ScrollView;

  void setDataSource(const std::shared_ptr<DataSource>& dataSource) {
    dataSource_.set(dataSource);
    sourcesChanged();
  }
  void setDataSource(DataSource* dataSource) {
    dataSource_.set(dataSource);
    sourcesChanged();
  }
  // Also becomes the scroll view delegate.
  void setDelegate(const std::shared_ptr<Delegate>& delegate) {
    delegate_.set(delegate);
    ScrollView::setDelegate(std::shared_ptr<ScrollViewDelegate>(delegate));
    sourcesChanged();
  }
  void setDelegate(Delegate* delegate) {
    delegate_.set(delegate);
    ScrollView::setDelegate(static_cast<ScrollViewDelegate*>(delegate));
    sourcesChanged();
  }

  // --- Cells and reuse --------------------------------------------------------------------
  void registerFactory(const QString& reuseIdentifier, CellFactory factory) {
    pool_.registerFactory(reuseIdentifier, std::move(factory));
  }
  // A free cell, else a new one from the registration (nullptr when none is registered).
  std::unique_ptr<Cell> dequeueReusableCell(const QString& reuseIdentifier, const IndexPath&) {
    return pool_.dequeueOrMake(reuseIdentifier);
  }
  template <class T>
  std::unique_ptr<T> dequeueReusableCell(const QString& reuseIdentifier,
                                         const IndexPath& indexPath) {
    return downcast<T>(dequeueReusableCell(reuseIdentifier, indexPath));
  }
  // The same, preferring a free cell prefer answers true for: the cell that showed a row
  // before a reload gets it back, so what it plays goes on.
  std::unique_ptr<Cell> dequeueReusableCell(const QString& reuseIdentifier, const IndexPath&,
                                            const typename ReusePool<Cell>::Preference& prefer) {
    return pool_.dequeueOrMake(reuseIdentifier, prefer);
  }
  template <class T>
  std::unique_ptr<T> dequeueReusableCell(const QString& reuseIdentifier, const IndexPath& indexPath,
                                         const typename ReusePool<Cell>::Preference& prefer) {
    return downcast<T>(dequeueReusableCell(reuseIdentifier, indexPath, prefer));
  }
  std::size_t reusePoolSize() const { return pool_.size(); }

  // --- Visible cells and selection --------------------------------------------------------
  std::vector<Cell*> visibleCells() const {
    std::vector<Cell*> out;
    for (const auto& [path, cell] : visible_) out.push_back(cell);
    return out;
  }
  bool allowsSelection() const { return allowsSelection_; }
  void setAllowsSelection(bool allows) { allowsSelection_ = allows; }

  // A move off the touched path drops the highlight; lifting on it selects it.
  void touchesMoved(const Touches& touches, const TouchEvent&) override {
    if (touchPath_ && pathUnderTouch(touches) != touchPath_) {
      touchPath_.reset();
      setHighlightedPath(std::nullopt);
    }
  }
  void touchesEnded(const Touches& touches, const TouchEvent&) override {
    const std::optional<IndexPath> path = touchPath_;
    touchPath_.reset();
    setHighlightedPath(std::nullopt);
    if (!path || isDragging() || pathUnderTouch(touches) != path) return;
    selectFromTouch(*path);
  }
  void touchesCancelled(const Touches&, const TouchEvent&) override {
    touchPath_.reset();
    setHighlightedPath(std::nullopt);
  }

 protected:
  // --- Hooks of the concrete view ---------------------------------------------------------
  // Reads counts and sizes from the data source and delegate; sets loaded_.
  virtual void loadData() = 0;
  virtual std::vector<IndexPath> pathsIn(const QRectF& rect) const = 0;
  virtual QRectF frameForPath(const IndexPath& path) const = 0;
  virtual bool containsPath(const IndexPath& path) const = 0;
  // Path under point (bounds/content coordinates), or nullopt.
  virtual std::optional<IndexPath> pathAtPoint(const QPointF& point) const = 0;
  virtual std::unique_ptr<Cell> cellFromDataSource(const IndexPath& path) = 0;
  // A lift on the touched path: ask the delegate, select, tell it.
  virtual void selectFromTouch(const IndexPath& path) = 0;
  // Around adding a made cell: styling before it is placed, ordering after it is added.
  virtual void prepareCell(Cell&) {}
  virtual void cellAdded(Cell&) {}
  // After a layout pass placed every wanted cell, in the bounds that pass used.
  virtual void cellsPlaced(const QRectF&) {}
  // The width changed after loading: recompute what depends on it (cells are moved after).
  virtual void reflowForWidth() = 0;

  void contentOffsetDidChange() override {
    if (loaded_) layoutVisibleCells();
  }
  void boundsSizeDidChange(const QSizeF& oldSize) override {
    ScrollView::boundsSizeDidChange(oldSize);
    if (oldSize.width() != bounds().width() && loaded_) {
      reflowForWidth();
      for (auto& [path, cell] : visible_) cell->setFrame(frameForPath(path));
    }
    setNeedsLayout();
  }

  ListView& self() { return static_cast<ListView&>(*this); }

  // Queries before the first layout see the data source's current counts.
  void ensureLoaded() const {
    if (!loaded_) const_cast<ReusingListView*>(this)->loadData();
  }

  Cell* visibleCell(const IndexPath& path) const {
    auto it = visible_.find(path);
    return it == visible_.end() ? nullptr : it->second;
  }
  std::vector<IndexPath> visiblePaths() const {
    std::vector<IndexPath> out;
    for (const auto& [path, cell] : visible_) out.push_back(path);
    return out;
  }

  // Free cells kept for reuse at most.
  std::size_t reusePoolLimit() const { return 2 * visible_.size() + 8; }
  void trimPool() { pool_.trim(reusePoolLimit()); }

  void recycle(const IndexPath& path, Cell* cell) {
    std::unique_ptr<View> owned = cell->takeFromSuperview();
    if (auto d = delegate_.lock()) d->didEndDisplayingCell(self(), *cell, path);
    if (!owned) return;
    cell->setSelected(false);
    cell->setHighlighted(false);
    pool_.put(std::unique_ptr<Cell>(static_cast<Cell*>(owned.release())));
  }
  // The cell on screen for path, if any, goes back to the pool.
  void recycleCellAt(const IndexPath& path) {
    auto it = visible_.find(path);
    if (it == visible_.end()) return;
    Cell* cell = it->second;
    visible_.erase(it);
    recycle(path, cell);
  }
  void recycleVisibleCells() {
    auto cells = std::move(visible_);
    visible_.clear();
    for (auto& [path, cell] : cells) recycle(path, cell);
  }

  // A reload inside a layout pass makes the pass start over instead of nesting.
  void layoutAfterReload() {
    if (inLayout_) {
      relayoutRequested_ = true;
      return;
    }
    setNeedsLayout();
  }

  // Cells for exactly the paths in the bounds; callbacks that reload or scroll meanwhile make
  // the pass start over (a few times at most).
  void layoutVisibleCells() {
    if (inLayout_) {
      relayoutRequested_ = true;
      return;
    }
    ensureLoaded();
    inLayout_ = true;
    int passes = 0;
    do {
      relayoutRequested_ = false;
      const QRectF shown = bounds();
      placeCellsIn(shown);
      if (!relayoutRequested_) cellsPlaced(shown);
    } while (relayoutRequested_ && ++passes < 4);
    inLayout_ = false;
    trimPool();
  }

  void setHighlightedPath(std::optional<IndexPath> path) {
    if (highlighted_) {
      if (Cell* cell = visibleCell(*highlighted_)) cell->setHighlighted(false);
    }
    highlighted_ = path;
    if (highlighted_) {
      if (Cell* cell = visibleCell(*highlighted_)) cell->setHighlighted(true);
    }
  }
  std::optional<IndexPath> pathUnderTouch(const Touches& touches) const {
    if (touches.empty()) return std::nullopt;
    return pathAtPoint(touches.front()->locationInView(this));
  }

  // Scrolls so frame shows: anchor 0 puts its top at the top, 0.5 its middle in the middle,
  // 1 its bottom at the bottom; nullopt scrolls only as far as needed.
  void scrollToShow(const QRectF& frame, std::optional<double> anchor, bool animated) {
    const double h = bounds().height();
    double y = contentOffset().y();
    if (anchor) {
      y = frame.top() + *anchor * frame.height() - *anchor * h;
    } else if (frame.top() < y) {
      y = frame.top();
    } else if (frame.bottom() > y + h) {
      y = frame.bottom() - h;
    }
    y = std::clamp(y, minimumContentOffset().y(), maximumContentOffset().y());
    setContentOffset(QPointF(contentOffset().x(), y), animated);
  }

  template <class T>
  static std::unique_ptr<T> downcast(std::unique_ptr<Cell> cell) {
    auto* typed = dynamic_cast<T*>(cell.get());
    if (!typed) return nullptr;
    cell.release();
    return std::unique_ptr<T>(typed);
  }

  DelegatePointer<DataSource> dataSource_;
  DelegatePointer<Delegate> delegate_;
  ReusePool<Cell> pool_;
  std::map<IndexPath, Cell*> visible_;
  bool loaded_ = false;
  bool inLayout_ = false;
  bool relayoutRequested_ = false;
  bool allowsSelection_ = true;
  std::optional<IndexPath> selected_;
  std::optional<IndexPath> highlighted_;
  std::optional<IndexPath> touchPath_;

 private:
  void sourcesChanged() {
    loaded_ = false;
    setNeedsLayout();
  }

  Cell* makeCell(const IndexPath& path) {
    std::unique_ptr<Cell> cell = cellFromDataSource(path);
    // A data source that returns nothing gets an empty cell rather than a crash.
    if (!cell) cell = std::make_unique<Cell>();
    cell->setHidden(false);
    prepareCell(*cell);
    cell->setFrame(frameForPath(path));
    if (selected_ && *selected_ == path) cell->setSelected(true);
    Cell* raw = addSubview(std::move(cell));
    cellAdded(*raw);
    return raw;
  }

  void placeCellsIn(const QRectF& shown) {
    const std::vector<IndexPath> wanted = pathsIn(shown);
    const std::set<IndexPath> wantedSet(wanted.begin(), wanted.end());
    std::vector<std::pair<IndexPath, Cell*>> gone;
    for (auto& [path, cell] : visible_) {
      if (!wantedSet.count(path)) gone.emplace_back(path, cell);
    }
    for (auto& [path, cell] : gone) {
      visible_.erase(path);
      recycle(path, cell);
      if (relayoutRequested_) return;
    }
    for (const IndexPath& path : wanted) {
      if (relayoutRequested_) return;
      if (auto it = visible_.find(path); it != visible_.end()) {
        it->second->setFrame(frameForPath(path));
        continue;
      }
      Cell* cell = makeCell(path);
      // The data source reloaded while making the cell: the path may be stale.
      if (relayoutRequested_ || !containsPath(path)) {
        recycle(path, cell);
        return;
      }
      visible_[path] = cell;
      if (auto d = delegate_.lock()) d->willDisplayCell(self(), *cell, path);
    }
  }
};

}  // namespace ovra::platform

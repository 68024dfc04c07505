#include "platform/ui/TableView.h"

#include <algorithm>
#include <set>
#include <sstream>

#include "platform/ui/Touch.h"

namespace ovra::platform {

TableView::TableView(const QRectF& frame, TableViewStyle style)
    : ScrollView(frame),
      style_(style),
      sectionHeaderHeight_(style == TableViewStyle::Grouped ? 18 : 0),
      sectionFooterHeight_(style == TableViewStyle::Grouped ? 18 : 0) {
  setAlwaysBounceVertical(true);
  setBackgroundColor(style == TableViewStyle::Grouped ? QColor(242, 242, 247) : QColor(Qt::white));
}

TableView::~TableView() = default;

void TableView::setDataSource(const std::shared_ptr<TableViewDataSource>& dataSource) {
  dataSource_.set(dataSource);
  loaded_ = false;
  setNeedsLayout();
}

void TableView::setDataSource(TableViewDataSource* dataSource) {
  dataSource_.set(dataSource);
  loaded_ = false;
  setNeedsLayout();
}

void TableView::setDelegate(const std::shared_ptr<TableViewDelegate>& delegate) {
  tableDelegate_.set(delegate);
  ScrollView::setDelegate(std::shared_ptr<ScrollViewDelegate>(delegate));
  loaded_ = false;
  setNeedsLayout();
}

void TableView::setDelegate(TableViewDelegate* delegate) {
  tableDelegate_.set(delegate);
  ScrollView::setDelegate(static_cast<ScrollViewDelegate*>(delegate));
  loaded_ = false;
  setNeedsLayout();
}

// --- Reuse ----------------------------------------------------------------------------------

void TableView::registerFactory(const QString& reuseIdentifier, CellFactory factory) {
  pool_.registerFactory(reuseIdentifier, std::move(factory));
}

std::unique_ptr<TableViewCell> TableView::dequeueReusableCell(const QString& reuseIdentifier) {
  return pool_.dequeue(reuseIdentifier);
}

std::unique_ptr<TableViewCell> TableView::dequeueReusableCell(const QString& reuseIdentifier,
                                                              const IndexPath&) {
  return pool_.dequeueOrMake(reuseIdentifier);
}

std::size_t TableView::reusePoolLimit() const { return 2 * visible_.size() + 8; }

void TableView::enqueue(std::unique_ptr<TableViewCell> cell) {
  if (!cell) return;
  cell->setSelected(false);
  cell->setHighlighted(false);
  pool_.put(std::move(cell));
}

void TableView::trimPool() { pool_.trim(reusePoolLimit()); }

void TableView::recycle(const IndexPath& path, TableViewCell* cell) {
  std::unique_ptr<View> owned = cell->takeFromSuperview();
  if (auto d = tableDelegate_.lock()) d->didEndDisplayingCell(*this, *cell, path);
  if (!owned) return;
  enqueue(std::unique_ptr<TableViewCell>(static_cast<TableViewCell*>(owned.release())));
}

void TableView::recycleAllVisible() {
  auto cells = std::move(visible_);
  visible_.clear();
  for (auto& [path, cell] : cells) recycle(path, cell);
  for (auto& [section, view] : headers_) view->removeFromSuperview();
  for (auto& [section, view] : footers_) view->removeFromSuperview();
  headers_.clear();
  footers_.clear();
}

// --- Data -----------------------------------------------------------------------------------

double TableView::heightForRow(const IndexPath& path) {
  double h = TableViewDelegate::kUseTableDefault;
  if (auto d = tableDelegate_.lock()) h = d->heightForRowAtIndexPath(*this, path);
  return h < 0 ? rowHeight_ : h;
}

void TableView::loadGeometry() {
  loaded_ = true;
  std::vector<TableGeometry::Section> sections;
  auto source = dataSource_.lock();
  auto delegate = tableDelegate_.lock();
  const int count = source ? std::max(0, source->numberOfSectionsInTableView(*this)) : 0;
  sections.resize(static_cast<std::size_t>(count));
  for (int s = 0; s < count; ++s) {
    auto& section = sections[static_cast<std::size_t>(s)];
    const int rows = std::max(0, source->numberOfRowsInSection(*this, s));
    section.rows.resize(static_cast<std::size_t>(rows));
    if (delegate) {
      for (int r = 0; r < rows; ++r) {
        const double h = delegate->heightForRowAtIndexPath(*this, {s, r});
        section.rows[static_cast<std::size_t>(r)] = h < 0 ? rowHeight_ : h;
      }
      const double header = delegate->heightForHeaderInSection(*this, s);
      const double footer = delegate->heightForFooterInSection(*this, s);
      section.header = header < 0 ? sectionHeaderHeight_ : header;
      section.footer = footer < 0 ? sectionFooterHeight_ : footer;
    } else {
      std::fill(section.rows.begin(), section.rows.end(), rowHeight_);
      section.header = sectionHeaderHeight_;
      section.footer = sectionFooterHeight_;
    }
  }
  const double top = tableHeaderView_ ? tableHeaderView_->bounds().height() : 0;
  const double bottom = tableFooterView_ ? tableFooterView_->bounds().height() : 0;
  geometry_.reset(std::move(sections), top, bottom);
  updateContentSize();
}

void TableView::updateContentSize() {
  setContentSize(QSizeF(bounds().width(), geometry_.contentHeight()));
}

void TableView::reloadData() {
  recycleAllVisible();
  if (selected_) selected_.reset();
  highlighted_.reset();
  loadGeometry();
  trimPool();
  if (inLayout_) {
    relayoutRequested_ = true;
    return;
  }
  setNeedsLayout();
}

void TableView::reloadRows(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation) {
  if (!loaded_) return reloadData();
  for (const IndexPath& p : indexPaths) {
    if (!geometry_.contains(p)) continue;
    geometry_.setRowHeight(p, heightForRow(p));
    auto it = visible_.find(p);
    if (it == visible_.end()) continue;
    TableViewCell* cell = it->second;
    visible_.erase(it);
    recycle(p, cell);
  }
  updateContentSize();
  layoutVisibleRows();
}

void TableView::insertRows(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation) {
  if (!loaded_) return reloadData();
  std::vector<IndexPath> sorted = indexPaths;
  std::sort(sorted.begin(), sorted.end());
  for (const IndexPath& p : sorted) {
    if (p.section < 0 || p.section >= geometry_.numberOfSections() || p.row < 0 ||
        p.row > geometry_.numberOfRows(p.section)) {
      continue;
    }
    std::map<IndexPath, TableViewCell*> shifted;
    for (auto& [path, cell] : visible_) {
      IndexPath q = path;
      if (q.section == p.section && q.row >= p.row) ++q.row;
      shifted[q] = cell;
    }
    visible_ = std::move(shifted);
    geometry_.insertRow(p, heightForRow(p));
  }
  auto source = dataSource_.lock();
  for (int s = 0; source && s < geometry_.numberOfSections(); ++s) {
    // The data source disagrees with the change it announced: start over from its counts.
    if (source->numberOfRowsInSection(*this, s) != geometry_.numberOfRows(s)) return reloadData();
  }
  updateContentSize();
  layoutVisibleRows();
}

void TableView::deleteRows(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation) {
  if (!loaded_) return reloadData();
  std::vector<IndexPath> sorted = indexPaths;
  std::sort(sorted.rbegin(), sorted.rend());
  for (const IndexPath& p : sorted) {
    if (!geometry_.contains(p)) continue;
    if (auto it = visible_.find(p); it != visible_.end()) {
      TableViewCell* cell = it->second;
      visible_.erase(it);
      recycle(p, cell);
    }
    std::map<IndexPath, TableViewCell*> shifted;
    for (auto& [path, cell] : visible_) {
      IndexPath q = path;
      if (q.section == p.section && q.row > p.row) --q.row;
      shifted[q] = cell;
    }
    visible_ = std::move(shifted);
    geometry_.removeRow(p);
  }
  auto source = dataSource_.lock();
  for (int s = 0; source && s < geometry_.numberOfSections(); ++s) {
    if (source->numberOfRowsInSection(*this, s) != geometry_.numberOfRows(s)) return reloadData();
  }
  if (selected_ && !geometry_.contains(*selected_)) selected_.reset();
  updateContentSize();
  layoutVisibleRows();
}

void TableView::beginUpdates() { ++updateDepth_; }

void TableView::endUpdates() {
  if (updateDepth_ > 0) --updateDepth_;
  if (updateDepth_ > 0) return;
  for (int s = 0; s < geometry_.numberOfSections(); ++s) {
    for (int r = 0; r < geometry_.numberOfRows(s); ++r)
      geometry_.setRowHeight({s, r}, heightForRow({s, r}));
  }
  updateContentSize();
  layoutVisibleRows();
}

int TableView::numberOfSections() const {
  if (!loaded_) const_cast<TableView*>(this)->loadGeometry();
  return geometry_.numberOfSections();
}

int TableView::numberOfRowsInSection(int section) const {
  if (!loaded_) const_cast<TableView*>(this)->loadGeometry();
  return geometry_.numberOfRows(section);
}

// --- Layout ---------------------------------------------------------------------------------

void TableView::layoutSubviews() {
  ScrollView::layoutSubviews();
  if (!loaded_) loadGeometry();
  if (backgroundView_) {
    backgroundView_->setFrame(bounds());
  }
  placeTableHeaderAndFooter();
  layoutVisibleRows();
}

void TableView::contentOffsetDidChange() {
  if (loaded_) layoutVisibleRows();
}

void TableView::boundsSizeDidChange(const QSizeF& oldSize) {
  ScrollView::boundsSizeDidChange(oldSize);
  if (oldSize.width() != bounds().width() && loaded_) {
    updateContentSize();
    for (auto& [path, cell] : visible_) cell->setFrame(rectForRowAtIndexPath(path));
  }
  setNeedsLayout();
}

void TableView::styleCell(TableViewCell& cell) const {
  cell.setSeparator(separatorStyle_ == TableViewCellSeparatorStyle::SingleLine, separatorColor_);
}

TableViewCell* TableView::makeCell(const IndexPath& path) {
  std::unique_ptr<TableViewCell> cell;
  if (auto source = dataSource_.lock()) cell = source->cellForRowAtIndexPath(*this, path);
  // A data source that returns nothing gets an empty row rather than a crash.
  if (!cell) cell = std::make_unique<TableViewCell>();
  cell->setHidden(false);
  styleCell(*cell);
  cell->setFrame(rectForRowAtIndexPath(path));
  if (selected_ && *selected_ == path) cell->setSelected(true);
  TableViewCell* raw = addSubview(std::move(cell));
  if (backgroundView_) sendSubviewToBack(backgroundView_);
  return raw;
}

void TableView::layoutVisibleRows() {
  if (inLayout_) {
    relayoutRequested_ = true;
    return;
  }
  if (!loaded_) loadGeometry();
  inLayout_ = true;
  int passes = 0;
  do {
    relayoutRequested_ = false;
    const QRectF visible = bounds();
    const double top = visible.top(), bottom = visible.bottom();
    const std::vector<IndexPath> wanted = geometry_.rowsIn(top, bottom);
    const std::set<IndexPath> wantedSet(wanted.begin(), wanted.end());
    std::vector<std::pair<IndexPath, TableViewCell*>> gone;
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
      auto it = visible_.find(path);
      if (it != visible_.end()) {
        it->second->setFrame(rectForRowAtIndexPath(path));
        continue;
      }
      TableViewCell* cell = makeCell(path);
      if (relayoutRequested_ || !geometry_.contains(path)) {
        recycle(path, cell);
        break;
      }
      visible_[path] = cell;
      if (auto d = tableDelegate_.lock()) d->willDisplayCell(*this, *cell, path);
    }
    if (!relayoutRequested_) layoutSectionViews(top, bottom);
  } while (relayoutRequested_ && ++passes < 4);
  inLayout_ = false;
  trimPool();
}

void TableView::layoutSectionViews(double top, double bottom) {
  auto delegate = tableDelegate_.lock();
  std::set<int> sections;
  for (int s : geometry_.sectionsIn(top, bottom)) sections.insert(s);
  auto sync = [&](std::map<int, View*>& views, bool header) {
    for (auto it = views.begin(); it != views.end();) {
      if (sections.count(it->first)) {
        ++it;
        continue;
      }
      it->second->removeFromSuperview();
      it = views.erase(it);
    }
    if (!delegate) return;
    for (int s : sections) {
      const auto span = header ? geometry_.headerSpan(s) : geometry_.footerSpan(s);
      if (span.second <= 0 || span.first + span.second <= top || span.first >= bottom) continue;
      const QRectF rect(0, span.first, bounds().width(), span.second);
      if (auto it = views.find(s); it != views.end()) {
        it->second->setFrame(rect);
        continue;
      }
      std::unique_ptr<View> view = header ? delegate->viewForHeaderInSection(*this, s)
                                          : delegate->viewForFooterInSection(*this, s);
      if (!view) continue;
      view->setFrame(rect);
      views[s] = addSubview(std::move(view));
    }
  };
  sync(headers_, true);
  sync(footers_, false);
}

void TableView::placeTableHeaderAndFooter() {
  if (tableHeaderView_) {
    tableHeaderView_->setFrame(QRectF(0, 0, bounds().width(), tableHeaderView_->bounds().height()));
  }
  if (tableFooterView_) {
    const double h = tableFooterView_->bounds().height();
    tableFooterView_->setFrame(QRectF(0, geometry_.contentHeight() - h, bounds().width(), h));
  }
}

void TableView::setTableHeaderView(std::unique_ptr<View> view) {
  if (tableHeaderView_) tableHeaderView_->removeFromSuperview();
  tableHeaderView_ = view ? addSubview(std::move(view)) : nullptr;
  if (loaded_) loadGeometry();
  setNeedsLayout();
}

void TableView::setTableFooterView(std::unique_ptr<View> view) {
  if (tableFooterView_) tableFooterView_->removeFromSuperview();
  tableFooterView_ = view ? addSubview(std::move(view)) : nullptr;
  if (loaded_) loadGeometry();
  setNeedsLayout();
}

void TableView::setBackgroundView(std::unique_ptr<View> view) {
  if (backgroundView_) backgroundView_->removeFromSuperview();
  backgroundView_ = view ? insertSubview(std::move(view), 0) : nullptr;
  setNeedsLayout();
}

void TableView::setSeparatorStyle(TableViewCellSeparatorStyle style) {
  separatorStyle_ = style;
  for (auto& [path, cell] : visible_) styleCell(*cell);
}

void TableView::setSeparatorColor(const QColor& color) {
  separatorColor_ = color;
  for (auto& [path, cell] : visible_) styleCell(*cell);
}

// --- Geometry queries -----------------------------------------------------------------------

QRectF TableView::rectForRowAtIndexPath(const IndexPath& indexPath) const {
  if (!loaded_) const_cast<TableView*>(this)->loadGeometry();
  if (!geometry_.contains(indexPath)) return {};
  const auto [y, h] = geometry_.rowSpan(indexPath);
  return QRectF(0, y, bounds().width(), h);
}

QRectF TableView::rectForHeaderInSection(int section) const {
  const auto [y, h] = geometry_.headerSpan(section);
  return QRectF(0, y, bounds().width(), h);
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(const QPointF& point) const {
  if (!loaded_) const_cast<TableView*>(this)->loadGeometry();
  if (point.x() < 0 || point.x() >= bounds().width()) return std::nullopt;
  const IndexPath p = geometry_.rowAt(point.y());
  if (p.section < 0) return std::nullopt;
  return p;
}

std::vector<IndexPath> TableView::indexPathsForRowsInRect(const QRectF& rect) const {
  if (!loaded_) const_cast<TableView*>(this)->loadGeometry();
  return geometry_.rowsIn(rect.top(), rect.bottom());
}

void TableView::scrollToRowAtIndexPath(const IndexPath& indexPath, TableViewScrollPosition position,
                                       bool animated) {
  if (!loaded_) loadGeometry();
  if (!geometry_.contains(indexPath)) return;
  const QRectF row = rectForRowAtIndexPath(indexPath);
  const double h = bounds().height();
  double y = contentOffset().y();
  switch (position) {
    case TableViewScrollPosition::Top:
      y = row.top();
      break;
    case TableViewScrollPosition::Middle:
      y = row.center().y() - h / 2;
      break;
    case TableViewScrollPosition::Bottom:
      y = row.bottom() - h;
      break;
    case TableViewScrollPosition::None:
      if (row.top() < y)
        y = row.top();
      else if (row.bottom() > y + h)
        y = row.bottom() - h;
      break;
  }
  y = std::clamp(y, minimumContentOffset().y(), maximumContentOffset().y());
  setContentOffset(QPointF(contentOffset().x(), y), animated);
}

TableViewCell* TableView::cellForRowAtIndexPath(const IndexPath& indexPath) const {
  auto it = visible_.find(indexPath);
  return it == visible_.end() ? nullptr : it->second;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell* cell) const {
  for (const auto& [path, c] : visible_) {
    if (c == cell) return path;
  }
  return std::nullopt;
}

std::vector<TableViewCell*> TableView::visibleCells() const {
  std::vector<TableViewCell*> out;
  for (const auto& [path, cell] : visible_) out.push_back(cell);
  return out;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const {
  std::vector<IndexPath> out;
  for (const auto& [path, cell] : visible_) out.push_back(path);
  return out;
}

// --- Selection ------------------------------------------------------------------------------

void TableView::selectRowAtIndexPath(const IndexPath& indexPath, bool animated,
                                     TableViewScrollPosition position) {
  if (selected_ && *selected_ != indexPath) deselectRowAtIndexPath(*selected_, false);
  selected_ = indexPath;
  if (TableViewCell* cell = cellForRowAtIndexPath(indexPath)) cell->setSelected(true, animated);
  if (position != TableViewScrollPosition::None) {
    scrollToRowAtIndexPath(indexPath, position, animated);
  }
}

void TableView::deselectRowAtIndexPath(const IndexPath& indexPath, bool animated) {
  if (selected_ && *selected_ == indexPath) selected_.reset();
  if (TableViewCell* cell = cellForRowAtIndexPath(indexPath)) cell->setSelected(false, animated);
}

std::optional<IndexPath> TableView::rowUnderTouch(const Touches& touches) const {
  if (touches.empty()) return std::nullopt;
  return indexPathForRowAtPoint(touches.front()->locationInView(this));
}

void TableView::setHighlightedRow(std::optional<IndexPath> row) {
  if (highlighted_) {
    if (TableViewCell* cell = cellForRowAtIndexPath(*highlighted_)) cell->setHighlighted(false);
  }
  highlighted_ = row;
  if (highlighted_) {
    if (TableViewCell* cell = cellForRowAtIndexPath(*highlighted_)) cell->setHighlighted(true);
  }
}

void TableView::touchesBegan(const Touches& touches, const TouchEvent&) {
  touchRow_ = allowsSelection_ ? rowUnderTouch(touches) : std::nullopt;
  if (!touchRow_) return;
  auto d = tableDelegate_.lock();
  if (d && !d->shouldHighlightRowAtIndexPath(*this, *touchRow_)) {
    touchRow_.reset();
    return;
  }
  setHighlightedRow(touchRow_);
}

void TableView::touchesMoved(const Touches& touches, const TouchEvent&) {
  if (touchRow_ && rowUnderTouch(touches) != touchRow_) {
    touchRow_.reset();
    setHighlightedRow(std::nullopt);
  }
}

void TableView::touchesEnded(const Touches& touches, const TouchEvent&) {
  const std::optional<IndexPath> row = touchRow_;
  touchRow_.reset();
  setHighlightedRow(std::nullopt);
  if (!row || isDragging() || rowUnderTouch(touches) != row) return;
  selectRowAtIndexPath(*row, false, TableViewScrollPosition::None);
  if (auto d = tableDelegate_.lock()) d->didSelectRowAtIndexPath(*this, *row);
}

void TableView::touchesCancelled(const Touches&, const TouchEvent&) {
  touchRow_.reset();
  setHighlightedRow(std::nullopt);
}

std::string TableView::debugDescription() const {
  std::ostringstream out;
  out << ScrollView::debugDescription() << " sections=" << geometry_.numberOfSections()
      << " visibleRows=" << visible_.size();
  return out.str();
}

}  // namespace ovra::platform

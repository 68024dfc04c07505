#include "platform/ui/TableView.h"

#include <algorithm>
#include <set>
#include <sstream>

#include "platform/ui/Touch.h"

namespace ovra::platform {

namespace {

std::optional<double> anchorFor(TableViewScrollPosition position) {
  switch (position) {
    case TableViewScrollPosition::Top:
      return 0.0;
    case TableViewScrollPosition::Middle:
      return 0.5;
    case TableViewScrollPosition::Bottom:
      return 1.0;
    case TableViewScrollPosition::None:
      break;
  }
  return std::nullopt;
}

}  // namespace

TableView::TableView(const QRectF& frame, TableViewStyle style)
    : ReusingListView(frame),
      style_(style),
      sectionHeaderHeight_(style == TableViewStyle::Grouped ? 18 : 0),
      sectionFooterHeight_(style == TableViewStyle::Grouped ? 18 : 0) {
  setAlwaysBounceVertical(true);
  setBackgroundColor(style == TableViewStyle::Grouped ? QColor(242, 242, 247) : QColor(Qt::white));
}

TableView::~TableView() = default;

// --- Reuse ----------------------------------------------------------------------------------

std::unique_ptr<TableViewCell> TableView::dequeueReusableCell(const QString& reuseIdentifier) {
  return pool_.dequeue(reuseIdentifier);
}

void TableView::recycleAllVisible() {
  recycleVisibleCells();
  for (auto& [section, view] : headers_) view->removeFromSuperview();
  for (auto& [section, view] : footers_) view->removeFromSuperview();
  headers_.clear();
  footers_.clear();
}

// --- Data -----------------------------------------------------------------------------------

double TableView::heightForRow(const IndexPath& path) {
  double h = TableViewDelegate::kUseTableDefault;
  if (auto d = delegate_.lock()) h = d->heightForRowAtIndexPath(*this, path);
  return h < 0 ? rowHeight_ : h;
}

void TableView::loadData() {
  loaded_ = true;
  std::vector<TableGeometry::Section> sections;
  auto source = dataSource_.lock();
  auto delegate = delegate_.lock();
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
  selected_.reset();
  highlighted_.reset();
  loadData();
  trimPool();
  layoutAfterReload();
}

void TableView::reloadRows(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation) {
  if (!loaded_) return reloadData();
  for (const IndexPath& p : indexPaths) {
    if (!geometry_.contains(p)) continue;
    geometry_.setRowHeight(p, heightForRow(p));
    recycleCellAt(p);
  }
  updateContentSize();
  layoutVisibleCells();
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
    shiftVisibleRows(p.section, p.row, 1);
    geometry_.insertRow(p, heightForRow(p));
  }
  if (!sourceAgreesWithGeometry()) return reloadData();
  updateContentSize();
  layoutVisibleCells();
}

void TableView::deleteRows(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation) {
  if (!loaded_) return reloadData();
  std::vector<IndexPath> sorted = indexPaths;
  std::sort(sorted.rbegin(), sorted.rend());
  for (const IndexPath& p : sorted) {
    if (!geometry_.contains(p)) continue;
    recycleCellAt(p);
    shiftVisibleRows(p.section, p.row + 1, -1);
    geometry_.removeRow(p);
  }
  if (!sourceAgreesWithGeometry()) return reloadData();
  if (selected_ && !geometry_.contains(*selected_)) selected_.reset();
  updateContentSize();
  layoutVisibleCells();
}

void TableView::shiftVisibleRows(int section, int fromRow, int delta) {
  std::map<IndexPath, TableViewCell*> shifted;
  for (auto& [path, cell] : visible_) {
    IndexPath q = path;
    if (q.section == section && q.row >= fromRow) q.row += delta;
    shifted[q] = cell;
  }
  visible_ = std::move(shifted);
}

// False when the data source's counts differ from the change it announced: the caller starts
// over from its counts.
bool TableView::sourceAgreesWithGeometry() {
  auto source = dataSource_.lock();
  for (int s = 0; source && s < geometry_.numberOfSections(); ++s) {
    if (source->numberOfRowsInSection(*this, s) != geometry_.numberOfRows(s)) return false;
  }
  return true;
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
  layoutVisibleCells();
}

int TableView::numberOfSections() const {
  ensureLoaded();
  return geometry_.numberOfSections();
}

int TableView::numberOfRowsInSection(int section) const {
  ensureLoaded();
  return geometry_.numberOfRows(section);
}

// --- Layout ---------------------------------------------------------------------------------

void TableView::layoutSubviews() {
  ScrollView::layoutSubviews();
  ensureLoaded();
  if (backgroundView_) backgroundView_->setFrame(bounds());
  placeTableHeaderAndFooter();
  layoutVisibleCells();
}

void TableView::reflowForWidth() { updateContentSize(); }

void TableView::styleCell(TableViewCell& cell) const {
  cell.setSeparator(separatorStyle_ == TableViewCellSeparatorStyle::SingleLine, separatorColor_);
}

std::vector<IndexPath> TableView::pathsIn(const QRectF& rect) const {
  return geometry_.rowsIn(rect.top(), rect.bottom());
}

QRectF TableView::frameForPath(const IndexPath& path) const { return rectForRowAtIndexPath(path); }

bool TableView::containsPath(const IndexPath& path) const { return geometry_.contains(path); }

std::optional<IndexPath> TableView::pathAtPoint(const QPointF& point) const {
  return indexPathForRowAtPoint(point);
}

std::unique_ptr<TableViewCell> TableView::cellFromDataSource(const IndexPath& path) {
  auto source = dataSource_.lock();
  return source ? source->cellForRowAtIndexPath(*this, path) : nullptr;
}

void TableView::prepareCell(TableViewCell& cell) { styleCell(cell); }

void TableView::cellAdded(TableViewCell&) {
  if (backgroundView_) sendSubviewToBack(backgroundView_);
}

void TableView::cellsPlaced(const QRectF& shown) {
  layoutSectionViews(shown.top(), shown.bottom());
}

void TableView::layoutSectionViews(double top, double bottom) {
  auto delegate = delegate_.lock();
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
  if (loaded_) loadData();
  setNeedsLayout();
}

void TableView::setTableFooterView(std::unique_ptr<View> view) {
  if (tableFooterView_) tableFooterView_->removeFromSuperview();
  tableFooterView_ = view ? addSubview(std::move(view)) : nullptr;
  if (loaded_) loadData();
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
  ensureLoaded();
  if (!geometry_.contains(indexPath)) return {};
  const auto [y, h] = geometry_.rowSpan(indexPath);
  return QRectF(0, y, bounds().width(), h);
}

QRectF TableView::rectForHeaderInSection(int section) const {
  const auto [y, h] = geometry_.headerSpan(section);
  return QRectF(0, y, bounds().width(), h);
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(const QPointF& point) const {
  ensureLoaded();
  if (point.x() < 0 || point.x() >= bounds().width()) return std::nullopt;
  const IndexPath p = geometry_.rowAt(point.y());
  if (p.section < 0) return std::nullopt;
  return p;
}

std::vector<IndexPath> TableView::indexPathsForRowsInRect(const QRectF& rect) const {
  ensureLoaded();
  return geometry_.rowsIn(rect.top(), rect.bottom());
}

void TableView::scrollToRowAtIndexPath(const IndexPath& indexPath, TableViewScrollPosition position,
                                       bool animated) {
  ensureLoaded();
  if (!geometry_.contains(indexPath)) return;
  scrollToShow(rectForRowAtIndexPath(indexPath), anchorFor(position), animated);
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell* cell) const {
  for (const auto& [path, c] : visible_) {
    if (c == cell) return path;
  }
  return std::nullopt;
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

void TableView::touchesBegan(const Touches& touches, const TouchEvent&) {
  touchPath_ = allowsSelection_ ? pathUnderTouch(touches) : std::nullopt;
  if (!touchPath_) return;
  auto d = delegate_.lock();
  if (d && !d->shouldHighlightRowAtIndexPath(*this, *touchPath_)) {
    touchPath_.reset();
    return;
  }
  setHighlightedPath(touchPath_);
}

void TableView::selectFromTouch(const IndexPath& path) {
  selectRowAtIndexPath(path, false, TableViewScrollPosition::None);
  if (auto d = delegate_.lock()) d->didSelectRowAtIndexPath(*this, path);
}

std::string TableView::debugDescription() const {
  std::ostringstream out;
  out << ScrollView::debugDescription() << " sections=" << geometry_.numberOfSections()
      << " visibleRows=" << visible_.size();
  return out.str();
}

}  // namespace ovra::platform

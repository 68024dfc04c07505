/*
 * Shows the rows of a data source as a sectioned scrolling list, with selection by touch and
 * swipe-to-delete. Counts and heights are asked up front and kept in geometry_, from which content
 * size, frames and row lookups are worked out. Row edits bring geometry_ and the paths held for
 * visible cells, selection and open row into the new numbering, then update the content size and
 * lay out again; if the source's counts disagree, a full reload replaces the edit. editingPath_
 * names the row whose delete button is open and is shared by the swipe, touch, scroll and hit-test
 * code.
 */
#include "platform/ui/TableView.h"

#include <QPointer>
#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>

#include "platform/ui/Button.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/Touch.h"

namespace ovra::platform {

namespace {

// How near its end a table counts as at its end (fractions of a point from layout).
constexpr double kEndSlack = 1.0;

// The result is a fraction of the view's height. None has no fraction, so scrollToShow receives an
// empty optional for it.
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
  // The first movement decides: leftwards on an editable row swipes it, anything else scrolls.
  PanGestureRecognizer* scroll = panGestureRecognizer();
  // The condition already set on the scroll recognizer is moved into the new one and still asked
  // first; the table only adds its own.
  scroll->shouldBegin = [this, scrolls = std::move(scroll->shouldBegin)](GestureRecognizer& g) {
    return (!scrolls || scrolls(g)) && !wantsSwipe(static_cast<PanGestureRecognizer&>(g));
  };
  swipe_ = addGestureRecognizer(std::make_unique<PanGestureRecognizer>(
      [this](PanGestureRecognizer& pan) { handleSwipe(pan); }));
  swipe_->setCancelsTouchesInView(true);
  // The same test the scroll recognizer negates, so one movement cannot satisfy both conditions.
  swipe_->shouldBegin = [this](GestureRecognizer& g) {
    return wantsSwipe(static_cast<PanGestureRecognizer&>(g));
  };
}

TableView::~TableView() = default;

// --- Reuse ----------------------------------------------------------------------------------

std::unique_ptr<TableViewCell> TableView::dequeueReusableCell(const QString& reuseIdentifier) {
  return pool_.dequeue(reuseIdentifier);
}

void TableView::recycleAllVisible() {
  recycleVisibleCells();
  // headers_ and footers_ hold plain pointers to views handed to addSubview, so the maps are
  // emptied as soon as the views are taken out.
  for (auto& [section, view] : headers_) view->removeFromSuperview();
  for (auto& [section, view] : footers_) view->removeFromSuperview();
  headers_.clear();
  footers_.clear();
}

// --- Data -----------------------------------------------------------------------------------

double TableView::heightForRow(const IndexPath& path) {
  double h = TableViewDelegate::kUseTableDefault;
  if (auto d = delegate_.lock()) h = d->heightForRowAtIndexPath(*this, path);
  // A negative height from the delegate means the table's own row height; zero is kept as a real
  // height.
  return h < 0 ? rowHeight_ : h;
}

void TableView::loadData() {
  // Set before the source is asked, so a source that calls back into the table finds it marked as
  // loaded.
  loaded_ = true;
  auto source = dataSource_.lock();
  // No source, or a negative count, gives a table without sections. Negative row counts are
  // likewise taken as zero.
  const int count = source ? std::max(0, source->numberOfSectionsInTableView(*this)) : 0;
  std::vector<int> rows(static_cast<std::size_t>(count));
  for (int s = 0; s < count; ++s) {
    rows[static_cast<std::size_t>(s)] = std::max(0, source->numberOfRowsInSection(*this, s));
  }
  askAllHeights(rows);
}

// The counts are passed in so that heights can be asked again without asking the source for its
// counts, as reflowForWidth does.
void TableView::askAllHeights(const std::vector<int>& rowCounts) {
  std::vector<TableGeometry::Section> sections(rowCounts.size());
  auto delegate = delegate_.lock();
  for (std::size_t s = 0; s < sections.size(); ++s) {
    auto& section = sections[s];
    const int index = static_cast<int>(s);
    section.rows.resize(static_cast<std::size_t>(rowCounts[s]));
    if (delegate) {
      for (int r = 0; r < rowCounts[s]; ++r) {
        const double h = delegate->heightForRowAtIndexPath(*this, {index, r});
        section.rows[static_cast<std::size_t>(r)] = h < 0 ? rowHeight_ : h;
      }
      const double header = delegate->heightForHeaderInSection(*this, index);
      const double footer = delegate->heightForFooterInSection(*this, index);
      // Headers and footers follow the rule for rows: negative selects the table's default, zero
      // means no space.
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
  // The table header's height becomes the start of section 0, and the footer's height the space
  // after the last section.
  geometry_.reset(std::move(sections), top, bottom);
  updateContentSize();
}

void TableView::updateContentSize() {
  setContentSize(QSizeF(bounds().width(), geometry_.contentHeight()));
}

void TableView::reloadData() {
  // Measured before loading, because the new content size moves the end. On a first load there is
  // no earlier end to keep, so atEnd is false.
  const double oldEnd = maximumContentOffset().y();
  const bool atEnd = loaded_ && endInView(oldEnd);
  // Must come before the cells are recycled, as closing finds the cell through its path.
  closeEditingRow(false);
  recycleAllVisible();
  // The paths may name other rows after the reload, so neither selection nor highlight is carried
  // over.
  selected_.reset();
  highlighted_.reset();
  loadData();
  if (atEnd) keepEnd(oldEnd);
  trimPool();
  layoutAfterReload();
}

void TableView::reloadRows(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation) {
  if (!loaded_) return reloadData();
  const double oldEnd = maximumContentOffset().y();
  const bool atEnd = endInView(oldEnd);
  // Taken with the old heights. A row whose top is in view is preferred, so that height changes
  // above it do not push it away.
  const auto anchor = firstRowInView();
  std::vector<std::pair<IndexPath, double>> heights;
  for (const IndexPath& p : indexPaths) {
    if (!geometry_.contains(p)) continue;
    heights.emplace_back(p, heightForRow(p));
    // Gives the cell up, so that the layout at the end has to fetch a new one for this row.
    // Heights are only collected here and written together afterwards, with one pass over the
    // offsets.
    recycleCellAt(p);
  }
  geometry_.setRowHeights(heights);
  updateContentSize();
  // Staying at the end goes before keeping the anchor row in place.
  if (atEnd) {
    keepEnd(oldEnd);
  } else {
    keepOnScreen(anchor);
  }
  layoutVisibleCells();
}

// Renumbers what is held by path after rows moved. map gives a row's new path, or nothing if the
// row is gone.
template <class Map>
void TableView::remapPaths(Map map) {
  // A fresh map is filled because shifting in place could overwrite: when row 3 becomes 4, the old
  // row 4 may still be under that key.
  std::map<IndexPath, TableViewCell*> moved;
  std::vector<std::pair<IndexPath, TableViewCell*>> gone;
  for (auto& [path, cell] : visible_) {
    if (auto q = map(path)) {
      moved[*q] = cell;
    } else {
      gone.emplace_back(path, cell);
    }
  }
  visible_ = std::move(moved);
  for (auto& [path, cell] : gone) recycle(path, cell);
  // Selection, highlight, current touch and open row follow their row to its new path, and are
  // cleared when it was removed.
  for (std::optional<IndexPath>* kept : {&selected_, &highlighted_, &touchPath_, &editingPath_}) {
    if (*kept) *kept = map(**kept);
  }
}

std::optional<std::pair<IndexPath, double>> TableView::topVisibleRow() const {
  const QRectF shown = bounds();
  const std::vector<IndexPath> rows = geometry_.rowsIn(shown.top(), shown.bottom());
  if (rows.empty()) return std::nullopt;
  // The second value is the distance from the view's top to the row's top, negative when the row
  // is partly scrolled out: a row at 100 with the view at 120 gives -20.
  return std::pair{rows.front(), geometry_.rowSpan(rows.front()).first - shown.top()};
}

// Prefers a row whose top edge is in view: with row tops at 100 and 144 and the view at 120, the
// result is the row at 144 with distance 24. If no top edge is in view, as when one tall row fills
// it, the partly hidden top row is used.
std::optional<std::pair<IndexPath, double>> TableView::firstRowInView() const {
  const QRectF shown = bounds();
  const std::vector<IndexPath> rows = geometry_.rowsIn(shown.top(), shown.bottom());
  for (const IndexPath& row : rows) {
    const double top = geometry_.rowSpan(row).first;
    if (top >= shown.top()) return std::pair{row, top - shown.top()};
  }
  return topVisibleRow();
}

// end is passed in so that callers can test against the end as it was before their change. With an
// end of 500, offsets from 499 on count.
bool TableView::endInView(double end) const {
  return keepsEndInView_ && restingContentOffset().y() >= end - kEndSlack;
}

// To be called once the content size is up to date; oldEnd is the largest offset from before the
// change.
void TableView::keepEnd(double oldEnd) {
  const double end = maximumContentOffset().y();
  // If a running offset animation takes the new end as its target, nothing is shifted here.
  if (retargetOffsetAnimation(QPointF(restingContentOffset().x(), end))) return;
  const double now = contentOffset().y();
  // A list in motion is moved by the growth alone, so its distance to the end stays; a still one
  // goes exactly to the end. When the end goes from 500 to 560, a drag at 510 continues at 570, a
  // still list stops at 560.
  const double to = isDragging() || isDecelerating() ? now + (end - oldEnd) : end;
  shiftContentOffset(QPointF(0, to - now));
}

// Shifts the offset until the anchor row is again as far below the view's top as it was. A row
// anchored at 144 with distance 24 that now starts at 204 gives offset 180. The anchor's path must
// be in the current numbering; a missing anchor or row leaves the offset alone.
void TableView::keepOnScreen(const std::optional<std::pair<IndexPath, double>>& anchor) {
  if (!anchor || !geometry_.contains(anchor->first)) return;
  const double now = contentOffset().y();
  double y = geometry_.rowSpan(anchor->first).first - anchor->second;
  // Never past the bottom or the top further than it already was (short content shows the
  // new rows; rows above that shrank leave no gap over the first row).
  if (!isDragging()) {
    // An offset already past a limit becomes the limit itself: with a maximum of 300 and now at
    // 310, a y of 340 is held at 310, not pulled back to 300.
    y = std::min(y, std::max(maximumContentOffset().y(), now));
    y = std::max(y, std::min(minimumContentOffset().y(), now));
  }
  shiftContentOffset(QPointF(0, y - now));
}

// The paths are those the rows have after the insertion, so source and delegate must already know
// the new rows.
void TableView::insertRows(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation) {
  if (!loaded_) return reloadData();
  // Per section, ascending and distinct; a row can land at most right after the rows before it.
  std::map<int, std::vector<int>> added;
  for (const IndexPath& p : indexPaths) {
    if (p.section >= 0 && p.section < geometry_.numberOfSections() && p.row >= 0) {
      added[p.section].push_back(p.row);
    }
  }
  for (auto& [section, rows] : added) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    const int before = geometry_.numberOfRows(section);
    // As the rows ascend, the first index that would leave a gap ends the valid ones: in a section
    // of 3 rows, {3, 4, 6} keeps 3 and 4, since 6 is above 3 + 2.
    std::size_t valid = 0;
    while (valid < rows.size() && rows[valid] <= before + static_cast<int>(valid)) ++valid;
    rows.resize(valid);
  }
  // Taken in the old numbering, before geometry_ changes; map translates it further down.
  const auto anchor = topVisibleRow();
  for (const auto& [section, rows] : added) {
    std::vector<double> heights;
    heights.reserve(rows.size());
    for (int r : rows) heights.push_back(heightForRow({section, r}));
    geometry_.insertRows(section, rows, heights);
  }
  // A row moves down once for each inserted index at or above its place so far. q grows inside the
  // loop because the inserted indices count the new rows too: with {1, 3} added, old row 1 becomes
  // 2 and old row 2 becomes 4.
  auto map = [&added](const IndexPath& p) -> std::optional<IndexPath> {
    auto it = added.find(p.section);
    if (it == added.end()) return p;
    IndexPath q = p;
    for (int r : it->second) {
      if (r > q.row) break;
      ++q.row;
    }
    return q;
  };
  remapPaths(map);
  // The announced rows do not explain the source's counts, so the result is dropped and everything
  // is read anew.
  if (!sourceAgreesWithGeometry()) return reloadData();
  updateContentSize();
  // An insertion removes no row, so map has a value for the anchor and can be dereferenced
  // directly.
  keepOnScreen(anchor ? std::optional(std::pair{*map(anchor->first), anchor->second}) : anchor);
  layoutVisibleCells();
}

// The paths are those from before the deletion. Rows outside the table and repeated ones are
// dropped, so the binary search below gets distinct ascending indices.
void TableView::deleteRows(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation) {
  if (!loaded_) return reloadData();
  std::map<int, std::vector<int>> removed;
  for (const IndexPath& p : indexPaths) {
    if (geometry_.contains(p)) removed[p.section].push_back(p.row);
  }
  for (auto& [section, rows] : removed) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  }
  remapPaths([&removed](const IndexPath& p) -> std::optional<IndexPath> {
    auto it = removed.find(p.section);
    if (it == removed.end()) return p;
    const auto& rows = it->second;
    // The position found is the number of removed rows above this one. With {1, 3} removed, row 4
    // becomes 2 and row 3 maps to nothing.
    auto at = std::lower_bound(rows.begin(), rows.end(), p.row);
    if (at != rows.end() && *at == p.row) return std::nullopt;
    return IndexPath{p.section, p.row - static_cast<int>(at - rows.begin())};
  });
  for (const auto& [section, rows] : removed) geometry_.removeRows(section, rows);
  if (!sourceAgreesWithGeometry()) return reloadData();
  updateContentSize();
  layoutVisibleCells();
}

// False when the data source's counts differ from the change it announced: the caller starts
// over from its counts.
bool TableView::sourceAgreesWithGeometry() {
  auto source = dataSource_.lock();
  // Without a source there is nothing to compare, and the change stands.
  for (int s = 0; source && s < geometry_.numberOfSections(); ++s) {
    if (source->numberOfRowsInSection(*this, s) != geometry_.numberOfRows(s)) return false;
  }
  return true;
}

// Calls may be nested; only the end that brings the depth to zero updates the size and the layout.
// Row edits in between still change geometry_ at once.
void TableView::beginUpdates() { ++updateDepth_; }

void TableView::endUpdates() {
  // An end without a begin leaves the depth at zero instead of going negative, which would
  // unbalance later pairs.
  if (updateDepth_ > 0) --updateDepth_;
  if (updateDepth_ > 0) return;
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
  // Before placing the header and footer, as the footer's position depends on the content height
  // in geometry_.
  ensureLoaded();
  if (backgroundView_) backgroundView_->setFrame(bounds());
  placeTableHeaderAndFooter();
  layoutVisibleCells();
}

void TableView::boundsSizeDidChange(const QSizeF& oldSize) {
  if (!loaded_ || !keepsEndInView_) return ReusingListView::boundsSizeDidChange(oldSize);
  // The end and the reader's row as they were in the old size.
  const EdgeInsets in = adjustedContentInset();
  // bounds() already has the new size here, so the old end is worked out from the old height:
  // content 1000, bottom inset 20 and old height 600 give 420. Content shorter than the view ends
  // at the top inset.
  const double oldEnd = std::max(contentSize().height() + in.bottom - oldSize.height(), -in.top);
  const bool atEnd = endInView(oldEnd);
  // Also taken before the base class handles the new size, while geometry_ still has the old
  // heights.
  const auto anchor = firstRowInView();
  ReusingListView::boundsSizeDidChange(oldSize);
  if (atEnd) {
    // A reader at the end stays there. Otherwise the offset is corrected only for a new width; a
    // change of height alone leaves it as the base class set it.
    keepEnd(oldEnd);
  } else if (oldSize.width() != bounds().width()) {
    keepOnScreen(anchor);
  }
}

void TableView::reflowForWidth() {
  // Heights depend on the width: every row is asked again.
  std::vector<int> counts(static_cast<std::size_t>(geometry_.numberOfSections()));
  // The counts come from geometry_, not from the source, so a new width alone cannot change which
  // paths exist.
  for (std::size_t s = 0; s < counts.size(); ++s) {
    counts[s] = geometry_.numberOfRows(static_cast<int>(s));
  }
  askAllHeights(counts);
}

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

void TableView::prepareCell(TableViewCell& cell) {
  styleCell(cell);
  // A cell handed out for a row never shows another row's open delete button.
  if (cell.swipeOffset() > 0) cell.setSwipeOffset(0, false);
}

void TableView::cellAdded(TableViewCell&) {
  // A newly added subview lies in front, and the background has to stay behind the cells.
  if (backgroundView_) sendSubviewToBack(backgroundView_);
}

void TableView::cellsPlaced(const QRectF& shown) {
  // The background stays behind the visible rows while the content scrolls.
  if (backgroundView_) backgroundView_->setFrame(bounds());
  layoutSectionViews(shown.top(), shown.bottom());
}

void TableView::layoutSectionViews(double top, double bottom) {
  auto delegate = delegate_.lock();
  std::set<int> sections;
  for (int s : geometry_.sectionsIn(top, bottom)) sections.insert(s);
  // Brings one of the two maps in line with the sections in view: views of sections that left are
  // removed, known ones are moved, missing ones are asked for. Without a delegate only the removal
  // happens.
  auto sync = [&](std::map<int, View*>& views, bool header) {
    for (auto it = views.begin(); it != views.end();) {
      if (sections.count(it->first)) {
        ++it;
        continue;
      }
      it->second->removeFromSuperview();
      // erase returns the next entry; the erased iterator must not be advanced.
      it = views.erase(it);
    }
    if (!delegate) return;
    for (int s : sections) {
      const auto span = header ? geometry_.headerSpan(s) : geometry_.footerSpan(s);
      // A section can be in view while its header or footer is not. Such a view is not asked for,
      // and nor is one without height; one that already exists keeps its frame until its section
      // leaves.
      if (span.second <= 0 || span.first + span.second <= top || span.first >= bottom) continue;
      const QRectF rect(0, span.first, bounds().width(), span.second);
      if (auto it = views.find(s); it != views.end()) {
        it->second->setFrame(rect);
        continue;
      }
      std::unique_ptr<View> view = header ? delegate->viewForHeaderInSection(*this, s)
                                          : delegate->viewForFooterInSection(*this, s);
      // Nothing is stored for a null view, so the delegate is asked again at the next pass.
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
    // Fills the last h points of the content, the space geometry_ keeps below the last section for
    // it.
    tableFooterView_->setFrame(QRectF(0, geometry_.contentHeight() - h, bounds().width(), h));
  }
}

void TableView::setTableHeaderView(std::unique_ptr<View> view) {
  if (tableHeaderView_) tableHeaderView_->removeFromSuperview();
  tableHeaderView_ = view ? addSubview(std::move(view)) : nullptr;
  updateHeaderAndFooterHeights();
}

void TableView::setTableFooterView(std::unique_ptr<View> view) {
  if (tableFooterView_) tableFooterView_->removeFromSuperview();
  tableFooterView_ = view ? addSubview(std::move(view)) : nullptr;
  updateHeaderAndFooterHeights();
}

void TableView::updateHeaderAndFooterHeights() {
  // Before the first load there are no offsets to correct; askAllHeights reads both heights
  // itself.
  if (loaded_) {
    geometry_.setTopAndBottom(tableHeaderView_ ? tableHeaderView_->bounds().height() : 0,
                              tableFooterView_ ? tableFooterView_->bounds().height() : 0);
    updateContentSize();
  }
  setNeedsLayout();
}

void TableView::setBackgroundView(std::unique_ptr<View> view) {
  if (backgroundView_) backgroundView_->removeFromSuperview();
  backgroundView_ = view ? insertSubview(std::move(view), 0) : nullptr;
  setNeedsLayout();
}

void TableView::setSeparatorStyle(TableViewCellSeparatorStyle style) {
  separatorStyle_ = style;
  // Only cells on screen need it now; others are styled in prepareCell when they are handed out.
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
  // geometry_ knows only vertical positions, so the sides are checked here. The right edge itself
  // is outside.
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
  // At most one row is selected; the earlier one loses its selection without animation.
  if (selected_ && *selected_ != indexPath) deselectRowAtIndexPath(*selected_, false);
  selected_ = indexPath;
  // selected_ is set even if the row has no cell at the moment; only the visible change depends on
  // one.
  if (TableViewCell* cell = cellForRowAtIndexPath(indexPath)) cell->setSelected(true, animated);
  if (position != TableViewScrollPosition::None) {
    scrollToRowAtIndexPath(indexPath, position, animated);
  }
}

void TableView::deselectRowAtIndexPath(const IndexPath& indexPath, bool animated) {
  if (selected_ && *selected_ == indexPath) selected_.reset();
  // The cell is reset even when the path is not the selected one.
  if (TableViewCell* cell = cellForRowAtIndexPath(indexPath)) cell->setSelected(false, animated);
}

void TableView::touchesBegan(const Touches& touches, const TouchEvent&) {
  if (editingPath_) {
    // The touch only closes the open row; it selects nothing.
    touchPath_.reset();
    closeEditingRow(true);
    return;
  }
  touchPath_ = allowsSelection_ ? pathUnderTouch(touches) : std::nullopt;
  if (!touchPath_) return;
  auto d = delegate_.lock();
  // A refused highlight also drops the touched path, so the touch no longer refers to a row.
  if (d && !d->shouldHighlightRowAtIndexPath(*this, *touchPath_)) {
    touchPath_.reset();
    return;
  }
  setHighlightedPath(touchPath_);
}

// Only a selection by touch is reported to the delegate; selectRowAtIndexPath called from code
// tells it nothing.
void TableView::selectFromTouch(const IndexPath& path) {
  selectRowAtIndexPath(path, false, TableViewScrollPosition::None);
  if (auto d = delegate_.lock()) d->didSelectRowAtIndexPath(*this, path);
}

// --- Swipe-to-delete ------------------------------------------------------------------------

bool TableView::wantsSwipe(const PanGestureRecognizer& pan) {
  const QPointF t = pan.translationInView(this);
  // Leftwards and more sideways than up or down: (-12, 5) may swipe, (-5, 12) and an exact
  // diagonal scroll.
  if (t.x() >= 0 || std::abs(t.x()) <= std::abs(t.y())) return false;
  // Location minus travel is where the finger came down, so the row first touched counts, not the
  // one now under the finger.
  const std::optional<IndexPath> path = pathAtPoint(pan.locationInView(this) - t);
  auto source = dataSource_.lock();
  return path && visibleCell(*path) && source && source->canEditRowAtIndexPath(*this, *path);
}

void TableView::handleSwipe(PanGestureRecognizer& pan) {
  switch (pan.state()) {
    case GestureState::Began: {
      const QPointF t = pan.translationInView(this);
      const std::optional<IndexPath> path = pathAtPoint(pan.locationInView(this) - t);
      TableViewCell* cell = path ? visibleCell(*path) : nullptr;
      if (!cell) return;
      // Another open row is closed first, because editingPath_ can remember only one.
      if (editingPath_ && editingPath_ != path) closeEditingRow(true);
      editingPath_ = path;
      QString title = QStringLiteral("Delete");
      if (auto d = delegate_.lock()) {
        title = d->titleForDeleteConfirmationButtonForRowAtIndexPath(*this, *path);
      }
      // The button's callback and the posted call may run after the table is gone; the guard is
      // null by then.
      QPointer<TableView> guard(this);
      cell->showDeleteButton(title, [guard] {
        // After the button's touch is over: the deletion may reload and reuse this cell.
        postToMain([guard] {
          if (guard) guard->commitSwipeDelete();
        });
      });
      // The travel made before the gesture was recognised moves the cell at once, instead of at
      // the next movement.
      [[fallthrough]];
    }
    case GestureState::Changed:
      if (TableViewCell* cell = editingPath_ ? visibleCell(*editingPath_) : nullptr) {
        // Leftward travel is negative, so the sign is turned. With a button 80 wide, -30 opens 30,
        // -100 stops at 80 and +10 stays at 0.
        const double offset = -pan.translationInView(this).x();
        cell->setSwipeOffset(std::clamp(offset, 0.0, cell->deleteButtonWidth()), false);
      }
      break;
    case GestureState::Ended: {
      TableViewCell* cell = editingPath_ ? visibleCell(*editingPath_) : nullptr;
      // More than half open snaps fully open, otherwise it closes: with a width of 80, 41 opens
      // and 40 closes.
      if (cell && cell->swipeOffset() > cell->deleteButtonWidth() / 2) {
        cell->setSwipeOffset(cell->deleteButtonWidth(), true);
      } else {
        closeEditingRow(true);
      }
      break;
    }
    case GestureState::Cancelled:
    case GestureState::Failed:
      // An interrupted swipe closes the row however far it was open.
      closeEditingRow(true);
      break;
    case GestureState::Possible:
      break;
  }
}

void TableView::contentOffsetDidChange() {
  // Scrolling (a drag, the wheel, an animated scroll) closes the open row.
  closeEditingRow(true);
  ReusingListView::contentOffsetDidChange();
}

// Returns at once when no row is open, so it can be called on each change of the offset. The path
// is cleared before the cell moves, so code run by that movement finds no open row.
void TableView::closeEditingRow(bool animated) {
  if (!editingPath_) return;
  const IndexPath path = *editingPath_;
  editingPath_.reset();
  if (TableViewCell* cell = visibleCell(path)) cell->setSwipeOffset(0, animated);
}

void TableView::commitSwipeDelete() {
  // The call was posted, so the row may have been closed in the meantime; then nothing is deleted.
  if (!editingPath_) return;
  // Copied, because the source may delete the row from inside the call, which changes or clears
  // editingPath_.
  const IndexPath path = *editingPath_;
  if (auto source = dataSource_.lock()) {
    source->commitEditingStyle(*this, TableViewCellEditingStyle::Delete, path);
  }
  // Takes effect if the source kept the row; after a deletion the path is already cleared and this
  // does nothing.
  closeEditingRow(true);
}

View* TableView::hitTest(const QPointF& point, const TouchEvent* event) {
  View* hit = ReusingListView::hitTest(point, event);
  // While a row is open, touches inside the table go to the table itself, whose touchesBegan
  // closes the row. Only the open row's delete button and the views inside it still get their own
  // touches.
  if (!hit || !editingPath_) return hit;
  TableViewCell* cell = visibleCell(*editingPath_);
  const Button* button = cell ? cell->deleteButton() : nullptr;
  if (button && (hit == button || hit->isDescendantOfView(button))) return hit;
  return this;
}

std::string TableView::debugDescription() const {
  // Reads geometry_ as it stands, without loading, so describing a table does not call its source.
  std::ostringstream out;
  out << ScrollView::debugDescription() << " sections=" << geometry_.numberOfSections()
      << " visibleRows=" << visible_.size();
  return out.str();
}

}  // namespace ovra::platform

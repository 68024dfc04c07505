// A vertically scrolling list of sections and rows built from a data source, showing cells
// only for the rows on screen and reusing the cells that scroll away (so the number of live
// cell views follows the visible rows, not the row count). Heights come from the delegate
// (model-given) or rowHeight and are kept per row: asked again only by reloadData, a reload
// of the row, or a change of the table's width. Rows inserted above the visible ones (older
// history paged in), or rows above them that change height, leave the visible rows where they
// are on screen; a table that keeps its end in view (a conversation) keeps it there as rows
// change height. Owned like any view; data source and delegate are not owned.
//
//   table->registerClass<MessageCell>("HuvText");
//   table->setDataSource(this);  table->setDelegate(this);
//   ... in cellForRowAtIndexPath:
//   auto cell = tableView.dequeueReusableCell<MessageCell>("HuvText", indexPath);
//   cell->configure(rows_[indexPath.row]);  return cell;
#pragma once

#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/IndexPath.h"
#include "platform/ui/ReusingListView.h"
#include "platform/ui/TableGeometry.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

namespace ovra::platform {

class PanGestureRecognizer;

enum class TableViewStyle { Plain, Grouped };
enum class TableViewScrollPosition { None, Top, Middle, Bottom };
// Row changes are applied at once; the animation kinds are accepted for callers that pass them.
enum class TableViewRowAnimation { Fade, Right, Left, Top, Bottom, None, Middle, Automatic };
enum class TableViewCellSeparatorStyle { None, SingleLine };

class TableView
    : public ReusingListView<TableView, TableViewCell, TableViewDataSource, TableViewDelegate> {
  Q_OBJECT

 public:
  explicit TableView(const QRectF& frame = QRectF(), TableViewStyle style = TableViewStyle::Plain);
  ~TableView() override;

  TableViewStyle style() const { return style_; }

  // --- Cells and reuse --------------------------------------------------------------------
  // dequeueReusableCell(id, indexPath) makes a T when no cell is free.
  template <class T>
  void registerClass(const QString& reuseIdentifier) {
    registerFactory(reuseIdentifier, [reuseIdentifier] {
      return std::make_unique<T>(TableViewCellStyle::Default, reuseIdentifier);
    });
  }
  // Also: dequeueReusableCell(id, indexPath), a free cell or a new one from the registration.
  using ReusingListView::dequeueReusableCell;
  // A free cell with the identifier, or nullptr.
  std::unique_ptr<TableViewCell> dequeueReusableCell(const QString& reuseIdentifier);
  template <class T>
  std::unique_ptr<T> dequeueReusableCell(const QString& reuseIdentifier) {
    return downcast<T>(dequeueReusableCell(reuseIdentifier));
  }
  // Free cells kept for reuse at most (default: 2 × visible rows + 8).
  using ReusingListView::reusePoolLimit;

  // --- Data -------------------------------------------------------------------------------
  // Asks the data source and delegate again for counts and every height; visible cells go
  // back to the pool and are asked for again on the next layout.
  void reloadData();
  // Asks for these rows' heights and cells again.
  void reloadRows(const std::vector<IndexPath>& indexPaths,
                  TableViewRowAnimation animation = TableViewRowAnimation::None);
  // indexPaths are where the new rows are in the table after the insertion; only their
  // heights are asked for. The row at the top of the view stays where it is on screen, so
  // rows inserted above it move the content offset by their height.
  void insertRows(const std::vector<IndexPath>& indexPaths,
                  TableViewRowAnimation animation = TableViewRowAnimation::None);
  void deleteRows(const std::vector<IndexPath>& indexPaths,
                  TableViewRowAnimation animation = TableViewRowAnimation::None);
  // While the end of the content is in view, or an animated scroll is headed there, it stays in
  // view when rows change height (reloadRows, reloadData, a new width) or the table's height
  // changes, as a conversation's newest row does. Off by default: a list stays at its top.
  bool keepsEndInView() const { return keepsEndInView_; }
  void setKeepsEndInView(bool keeps) { keepsEndInView_ = keeps; }
  // Changes between them are applied at once; endUpdates lays out (heights are not asked).
  void beginUpdates();
  void endUpdates();
  int numberOfSections() const;
  int numberOfRowsInSection(int section) const;

  // --- Geometry ---------------------------------------------------------------------------
  double rowHeight() const { return rowHeight_; }
  void setRowHeight(double height) { rowHeight_ = height; }
  double sectionHeaderHeight() const { return sectionHeaderHeight_; }
  void setSectionHeaderHeight(double height) { sectionHeaderHeight_ = height; }
  double sectionFooterHeight() const { return sectionFooterHeight_; }
  void setSectionFooterHeight(double height) { sectionFooterHeight_ = height; }
  void setTableHeaderView(std::unique_ptr<View> view);
  View* tableHeaderView() const { return tableHeaderView_; }
  void setTableFooterView(std::unique_ptr<View> view);
  View* tableFooterView() const { return tableFooterView_; }
  void setBackgroundView(std::unique_ptr<View> view);
  View* backgroundView() const { return backgroundView_; }
  TableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
  void setSeparatorStyle(TableViewCellSeparatorStyle style);
  void setSeparatorColor(const QColor& color);

  QRectF rectForRowAtIndexPath(const IndexPath& indexPath) const;
  QRectF rectForHeaderInSection(int section) const;
  // Row under point (bounds/content coordinates), or nullopt.
  std::optional<IndexPath> indexPathForRowAtPoint(const QPointF& point) const;
  std::vector<IndexPath> indexPathsForRowsInRect(const QRectF& rect) const;
  void scrollToRowAtIndexPath(const IndexPath& indexPath, TableViewScrollPosition position,
                              bool animated);

  // --- Visible cells ----------------------------------------------------------------------
  // The cell on screen for the row, or nullptr.
  TableViewCell* cellForRowAtIndexPath(const IndexPath& indexPath) const {
    return visibleCell(indexPath);
  }
  std::optional<IndexPath> indexPathForCell(const TableViewCell* cell) const;
  std::vector<IndexPath> indexPathsForVisibleRows() const { return visiblePaths(); }

  // --- Selection --------------------------------------------------------------------------
  std::optional<IndexPath> indexPathForSelectedRow() const { return selected_; }
  void selectRowAtIndexPath(const IndexPath& indexPath, bool animated,
                            TableViewScrollPosition position);
  void deselectRowAtIndexPath(const IndexPath& indexPath, bool animated);

  // --- Swipe-to-delete --------------------------------------------------------------------
  // A leftward swipe on a row the data source lets edit uncovers its delete button; the table
  // is editing while that row is open (one at a time). Any other touch, a reload or a new
  // swipe closes it; a tap on the button commits the deletion, then closes the row.
  bool isEditing() const { return editingPath_.has_value(); }
  void closeEditingRow(bool animated);

  void layoutSubviews() override;
  std::string debugDescription() const override;
  // While a row is open every touch but one on its delete button goes to the table itself.
  View* hitTest(const QPointF& point, const TouchEvent* event) override;

  void touchesBegan(const Touches& touches, const TouchEvent& event) override;

 private:
  void loadData() override;
  std::vector<IndexPath> pathsIn(const QRectF& rect) const override;
  QRectF frameForPath(const IndexPath& path) const override;
  bool containsPath(const IndexPath& path) const override;
  std::optional<IndexPath> pathAtPoint(const QPointF& point) const override;
  std::unique_ptr<TableViewCell> cellFromDataSource(const IndexPath& path) override;
  void selectFromTouch(const IndexPath& path) override;
  void reflowForWidth() override;
  void boundsSizeDidChange(const QSizeF& oldSize) override;
  void contentOffsetDidChange() override;
  void prepareCell(TableViewCell& cell) override;
  void cellAdded(TableViewCell& cell) override;
  void cellsPlaced(const QRectF& shown) override;

  double heightForRow(const IndexPath& path);
  // The first movement of pan goes leftwards more than vertically, from an editable row.
  bool wantsSwipe(const PanGestureRecognizer& pan);
  void handleSwipe(PanGestureRecognizer& pan);
  void commitSwipeDelete();
  // Every height again for the current counts (the width changed).
  void askAllHeights(const std::vector<int>& rowCounts);
  // The first row crossing the top of the view and its top's distance below it.
  std::optional<std::pair<IndexPath, double>> topVisibleRow() const;
  // Keeps that row where it was on screen after the rows moved.
  void keepOnScreen(const std::optional<std::pair<IndexPath, double>>& anchor);
  // The first row whose top is in view (else the one crossing the top) and its distance below
  // the top: what a reader looks at, which rows above it growing must not move.
  std::optional<std::pair<IndexPath, double>> firstRowInView() const;
  // A table keeping its end: the end in view, or an offset animation headed there, for an end
  // (largest offset) of end.
  bool endInView(double end) const;
  // The end back in view after it moved from oldEnd: an animation headed there goes on to the
  // new end, a finger or a flick carries the change along, an offset at rest lands on it.
  void keepEnd(double oldEnd);
  // Rewrites every kept index path (visible cells, selection, highlight, touch).
  template <class Map>
  void remapPaths(Map map);
  void layoutSectionViews(double top, double bottom);
  void placeTableHeaderAndFooter();
  void updateHeaderAndFooterHeights();
  void recycleAllVisible();
  bool sourceAgreesWithGeometry();
  void styleCell(TableViewCell& cell) const;
  void updateContentSize();

  TableViewStyle style_;
  std::map<int, View*> headers_;
  std::map<int, View*> footers_;
  TableGeometry geometry_;
  int updateDepth_ = 0;
  bool keepsEndInView_ = false;
  PanGestureRecognizer* swipe_ = nullptr;
  std::optional<IndexPath> editingPath_;

  double rowHeight_ = 44;
  double sectionHeaderHeight_;
  double sectionFooterHeight_;
  View* tableHeaderView_ = nullptr;
  View* tableFooterView_ = nullptr;
  View* backgroundView_ = nullptr;
  TableViewCellSeparatorStyle separatorStyle_ = TableViewCellSeparatorStyle::SingleLine;
  QColor separatorColor_ = QColor(200, 199, 204);
};

}  // namespace ovra::platform

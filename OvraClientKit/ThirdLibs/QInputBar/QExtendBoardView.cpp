/*
 * Shows a list of items as pages of buttons, two rows to a page, that scroll sideways above a page
 * indicator. Entering a superview rebuilds the cells from the list. Each button carries its item's
 * list position as its tag, and the click handler uses that tag to find the item to pass to the
 * delegate. The indicator follows when the scroll view comes to rest after a swipe.
 */
#include "OvraClientKit/ThirdLibs/QInputBar/QExtendBoardView.h"

#include <algorithm>
#include <cmath>

#include "OvraClientKit/ThirdLibs/QInputBar/QExtendBoardCollectionCell.h"
#include "OvraClientKit/ThirdLibs/QInputBar/QExtendBoardItemModel.h"
#include "OvraClientKit/ThirdLibs/QInputBar/QExtendBoardViewDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/ScrollView.h"

namespace ovra {
namespace {
constexpr double kItemWidth = 80;
constexpr int kItemHeight = 90;
constexpr double kPadding = 10;
constexpr int kRows = 2;
}  // namespace

QExtendBoardView::QExtendBoardView(const QRectF& frame) : View(frame) { setup(); }
QExtendBoardView::~QExtendBoardView() {
  extendBoardItems_.clear();
  // The scroll view is a child and is destroyed after this body, by the base class, so its pointer
  // back to the board is cleared first.
  if (extendScrollView_) extendScrollView_->setDelegate(static_cast<ScrollViewDelegate*>(nullptr));
}

void QExtendBoardView::setDelegate(const std::shared_ptr<QExtendBoardViewDelegate>& delegate) {
  // Held weakly and locked at each click, so the caller has to keep the delegate alive; once it is
  // gone, clicks do nothing.
  delegate_ = delegate;
}

void QExtendBoardView::setup() {
  if (!extendScrollView_) {
    auto scroll = std::make_unique<platform::ScrollView>();
    scroll->setDelegate(static_cast<ScrollViewDelegate*>(this));
    scroll->setShowsHorizontalScrollIndicator(false);
    scroll->setShowsVerticalScrollIndicator(false);
    scroll->setScrollsToTop(false);
    scroll->setPagingEnabled(true);
    extendScrollView_ = addSubview(std::move(scroll));
  }
  if (!extendPageControl_) {
    auto pages = std::make_unique<platform::PageControl>();
    pages->setHidesForSinglePage(true);
    extendPageControl_ = addSubview(std::move(pages));
  }
  // Has to come after both children exist, because layoutSubviews uses them without a null check.
  layoutSubviews();
}

void QExtendBoardView::layoutSubviews() {
  const QRectF b = bounds();
  extendScrollView_->setFrame(QRectF(0, 0, b.width(), b.height() - kIndicatorHeight));
  extendScrollView_->setBackgroundColor(backgroundColor());
  extendPageControl_->setFrame(
      QRectF(0, extendScrollView_->frame().bottom(), b.width(), kIndicatorHeight));
  extendPageControl_->setBackgroundColor(backgroundColor());
}

void QExtendBoardView::didMoveToSuperview() {
  if (superview()) reloadData();
}

std::vector<QExtendBoardCollectionCell*> QExtendBoardView::cells() const {
  std::vector<QExtendBoardCollectionCell*> out;
  // Other kinds of subview are skipped; the order of the rest is kept, and reloadItemOfIndex
  // relies on it.
  for (auto* v : extendScrollView_->subviews()) {
    if (auto* c = dynamic_cast<QExtendBoardCollectionCell*>(v)) out.push_back(c);
  }
  return out;
}

QRectF QExtendBoardView::getFrameWithPerRowItemCount(int perRow, int perColumn, double itemWidth,
                                                     int itemHeight, double paddingX,
                                                     double paddingY, int index, int page,
                                                     double boardWidth) {
  // The row counts through all pages, so the rows of earlier pages are taken off again in y. With
  // 4 per row, 2 rows, size 80 x 90, padding 10 and board width 375, index 9 on page 1 has row 2
  // and column 1: x is 90 + 10 + 375 = 475 and y is 0 * 100 + 10 = 10.
  const int row = index / perRow;
  const int column = index % perRow;
  const double x = column * (itemWidth + paddingX) + paddingX + page * boardWidth;
  const double y = (row - perColumn * page) * (itemHeight + paddingY) + paddingY;
  return QRectF(x, y, itemWidth, itemHeight);
}

void QExtendBoardView::reloadData() {
  if (extendBoardItems_.empty()) return;
  const bool tablet = !platform::ScreenProfile::main().isPhone();
  const int columns = tablet ? 10 : 4;
  // Gives 20 items per page on a tablet and 8 on a phone.
  const int perPage = kRows * columns;
  // Old cells go before new ones are added; otherwise they would stay beneath them and shift the
  // positions that cells() reports.
  for (auto* cell : cells()) cell->removeFromSuperview();
  const double w = bounds().width();
  for (const auto& item : extendBoardItems_) {
    // An item listed twice takes the place of its first listing; look-alikes are other items.
    const auto first = std::find(extendBoardItems_.begin(), extendBoardItems_.end(), item);
    const int i = int(first - extendBoardItems_.begin());
    const int page = i / perPage;
    auto cell = std::make_unique<QExtendBoardCollectionCell>(getFrameWithPerRowItemCount(
        columns, kRows, kItemWidth, kItemHeight, kPadding, kPadding, i, page, w));
    // The tag is the only link from a button back to its item.
    cell->extendItemButton()->setTag(i);
    cell->extendItemButton()->addTarget(
        platform::kControlEventTouchUpInside,
        [this](platform::Button& b) { extendItemButtonClicked(b); });
    cell->extendItemButton()->setImage(item->normalIconImage);
    cell->extendItemTitleLabel()->setText(item->title);
    extendScrollView_->addSubview(std::move(cell));
  }
  const int count = int(extendBoardItems_.size());
  // A partly filled last page counts as a page: with 8 per page, 9 items give 2 pages and 16 items
  // also give 2.
  const int pages = count / perPage + (count % perPage ? 1 : 0);
  extendPageControl_->setNumberOfPages(pages);
  // The width is a whole number of pages, so paging can also stop at a last page that is only
  // partly filled.
  extendScrollView_->setContentSize(QSizeF(w * pages, extendScrollView_->bounds().height()));
}

void QExtendBoardView::reloadItemOfIndex(int index, const platform::Image& normalIconImage,
                                         const QString& title) {
  const auto all = cells();
  // The index is a cell's place among the cells, which reloadData adds in list order. An index
  // outside that range is ignored. Only the cell changes, not the stored item, so the next
  // reloadData shows the item's own icon and title again.
  if (index < 0 || index >= int(all.size())) return;
  all[size_t(index)]->extendItemButton()->setImage(normalIconImage);
  all[size_t(index)]->extendItemTitleLabel()->setText(title);
}

void QExtendBoardView::extendItemButtonClicked(platform::Button& button) {
  auto delegate = delegate_.lock();
  const int index = button.tag();
  // The tag is checked against the list as it is now, not as it was when the button was made.
  if (!delegate || index < 0 || index >= int(extendBoardItems_.size())) return;
  delegate->didSelectExtendBoardItem(extendBoardItems_[size_t(index)], unsigned(index));
}

void QExtendBoardView::scrollViewDidEndDecelerating(platform::ScrollView& scrollView) {
  const double w = scrollView.bounds().width();
  if (w <= 0) return;
  // Rounds to the nearest page. At width 375, offset 0 gives floor(-0.5) + 1 = 0 and offset 375
  // gives floor(0.5) + 1 = 1. The check above avoids dividing by a zero width.
  extendPageControl_->setCurrentPage(
      int(std::floor((scrollView.contentOffset().x() - 0.5 * w) / w)) + 1);
}

}  // namespace ovra

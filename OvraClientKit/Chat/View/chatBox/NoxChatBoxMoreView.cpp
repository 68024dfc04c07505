/*
 * Lays out action tiles page by page in a horizontally paging scroll view and keeps a page control
 * in step with it. setItems replaces the tiles, tags them by position and wires their buttons; a
 * tap then comes back through didSelectedItem and goes on to the delegate. The view tree owns the
 * tiles, while items_ holds plain pointers in the same order. Every size change runs the whole
 * placement again.
 */
#include "OvraClientKit/Chat/View/chatBox/NoxChatBoxMoreView.h"

#include <cmath>

#include "OvraClientKit/Chat/View/chatBox/NoxChatBoxMoreViewItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ScrollView.h"

namespace ovra {

// Places the children explicitly, since a size change raised by the View constructor could not
// reach this class's override.
NoxChatBoxMoreView::NoxChatBoxMoreView(const QRectF& frame) : View(frame) {
  setBackgroundColor(QColor(237, 237, 246));
  topLine();
  scrollView();
  pageControl();
  placeSubviews();
}

NoxChatBoxMoreView::~NoxChatBoxMoreView() = default;

void NoxChatBoxMoreView::setDelegate(NoxChatBoxMoreViewDelegate* delegate) {
  delegate_.set(delegate);
}

void NoxChatBoxMoreView::setDelegate(const std::shared_ptr<NoxChatBoxMoreViewDelegate>& delegate) {
  delegate_.set(delegate);
}

platform::View* NoxChatBoxMoreView::topLine() {
  if (topLine_) return topLine_;
  auto line = std::make_unique<View>(QRectF(0, 0, bounds().width(), 1));
  line->setBackgroundColor(QColor(232, 232, 232));
  topLine_ = addSubview(std::move(line));
  return topLine_;
}

platform::ScrollView* NoxChatBoxMoreView::scrollView() {
  if (scrollView_) return scrollView_;
  auto scroll = std::make_unique<platform::ScrollView>();
  scroll->setShowsHorizontalScrollIndicator(false);
  scroll->setShowsVerticalScrollIndicator(false);
  scroll->setPagingEnabled(true);
  // Makes the board hear of the end of a swipe, which moves the page control.
  scroll->setDelegate(static_cast<platform::ScrollViewDelegate*>(this));
  scrollView_ = addSubview(std::move(scroll));
  return scrollView_;
}

platform::PageControl* NoxChatBoxMoreView::pageControl() {
  if (pageControl_) return pageControl_;
  auto control = std::make_unique<platform::PageControl>();
  control->setHidesForSinglePage(true);
  control->setCurrentPageIndicatorTintColor(Qt::white);
  control->setPageIndicatorTintColor(Qt::black);
  control->addTarget(platform::kControlEventValueChanged,
                     [this](platform::PageControl&) { pageControlClicked(); });
  pageControl_ = addSubview(std::move(control));
  return pageControl_;
}

void NoxChatBoxMoreView::boundsSizeDidChange(const QSizeF&) { placeSubviews(); }

// The scroll view must get its frame before placeItems runs, because the content size is computed
// from that frame.
void NoxChatBoxMoreView::placeSubviews() {
  const QSizeF size = bounds().size();
  if (topLine_) topLine_->setFrame(QRectF(0, 0, size.width(), 1));
  if (scrollView_) scrollView_->setFrame(QRectF(0, 1, size.width(), size.height()));
  // Directly under the board's bottom edge.
  if (pageControl_) {
    pageControl_->setFrame(QRectF(0, size.height(), size.width(), kPageControlHeight));
  }
  placeItems();
}

// The grid is laid out for the board's current size, so a board made at one width and given
// another (a resized window) spreads its tiles over the width it has.
void NoxChatBoxMoreView::placeItems() {
  if (!scrollView_) return;
  const int count = static_cast<int>(items_.size());
  // Rounds up, so 8 items give 1 page and 9 give 2. An empty board still counts as one page.
  const int pages = count == 0 ? 1 : (count + kItemsPerPage - 1) / kItemsPerPage;
  scrollView_->setContentSize(
      QSizeF(scrollView_->frame().width() * pages, scrollView_->frame().height()));
  const double w = frame().width();
  const double gap = columnGap();
  const double secondRow = secondRowTop();
  double x = kMargin;
  double y = kMargin;
  int completedPages = 0;
  for (int i = 0; i < count; ++i) {
    // t is the number of tiles placed so far. The steps below use it to work out the position of
    // the next tile, not of this one.
    const int t = i + 1;
    items_[static_cast<std::size_t>(i)]->setFrame(
        QRectF(QPointF(x, y), NoxChatBoxMoreViewItem::kSize));
    // Must come before x is reset: after tile 8 the next row starts on the second page, at w + 24.
    if (t % kItemsPerPage == 0) ++completedPages;
    if (t % kItemsPerRow != 0) {
      x += NoxChatBoxMoreViewItem::kSize.width() + gap;
    } else {
      x = w * completedPages + kMargin;
    }
    // After tiles 4 to 7 of a page the next one belongs in the second row; after tile 8 the
    // remainder is 0 and it returns to the top.
    y = (t % kItemsPerPage) < kItemsPerRow ? kMargin : secondRow;
  }
}

// Shares what is left of the width among the three gaps. At 375 that is (375 - 48 - 224) / 3,
// about 34.3, which puts the last tile's right edge at 351, one margin from the side.
double NoxChatBoxMoreView::columnGap() const {
  const double itemWidth = 56;
  return static_cast<float>((frame().width() - 2 * kMargin - kItemsPerRow * itemWidth) / 3);
}

// Comes to the height less 112. At 248 that is 136: a 24 margin, an 88 tile and another 24.
double NoxChatBoxMoreView::secondRowTop() const {
  return static_cast<float>(frame().height() - 48 - 176 + 88 + 24);
}

// Takes ownership of the new items, none of which may be null. Pointers to the old ones should not
// be kept past this call.
void NoxChatBoxMoreView::setItems(std::vector<std::unique_ptr<NoxChatBoxMoreViewItem>> items) {
  for (NoxChatBoxMoreViewItem* old : items_) old->removeFromSuperview();
  items_.clear();
  const int count = static_cast<int>(items.size());
  const int pages = count == 0 ? 1 : (count + kItemsPerPage - 1) / kItemsPerPage;
  platform::ScrollView* scroll = scrollView();
  pageControl()->setNumberOfPages(pages);
  for (int i = 0; i < count; ++i) {
    NoxChatBoxMoreViewItem* item = scroll->addSubview(std::move(items[i]));
    // The tag is the position in items_, unique on this board, and didSelectedItem finds the title
    // by it. The item's own index() is left alone.
    item->setItemTag(i);
    item->addTarget(platform::kControlEventTouchUpInside,
                    [this](platform::Button& sender) { didSelectedItem(sender); });
    items_.push_back(item);
  }
  placeItems();
}

// sender is the button inside a tile, so its superview is the item. The delegate is locked first
// and a tap without one is dropped.
void NoxChatBoxMoreView::didSelectedItem(platform::Button& sender) {
  auto d = delegate_.lock();
  if (!d) return;
  // Used as the title if no item carries the sender's tag.
  QString title = QString::number(sender.tag());
  for (NoxChatBoxMoreViewItem* item : items_) {
    if (item->tag() == sender.tag()) title = item->title();
  }
  auto* item = dynamic_cast<NoxChatBoxMoreViewItem*>(sender.superview());
  d->chatBoxMoreViewDidSelectItem(*this, item, title);
}

void NoxChatBoxMoreView::scrollViewDidEndDecelerating(platform::ScrollView& scrollView) {
  const double width = frame().width();
  // Avoids dividing by zero before the board has a width.
  if (width <= 0) return;
  pageControl()->setCurrentPage(static_cast<int>(scrollView.contentOffset().x() / width));
}

// The opposite direction: scrolls to the chosen page, so page 2 at a width of 375 shows the
// content from 750.
void NoxChatBoxMoreView::pageControlClicked() {
  const double width = frame().width();
  scrollView()->scrollRectToVisible(
      QRectF(width * pageControl()->currentPage(), 0, width, scrollView()->frame().height()), true);
}

}  // namespace ovra

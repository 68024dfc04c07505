/*
 * Shows one catalogue of emojis as side-by-side pages in a horizontal scroll view, with a page
 * indicator below. Setting either kind of records goes through rebuild, which drops the old pages,
 * cuts the records into new ones and asks for a layout pass. That pass gives the pages their
 * frames, and scrolling later feeds the indicator through the scroll delegate.
 */
#include "OvraClientKit/Chat/View/chatBox/NoxEmotionListView.h"

#include <algorithm>

#include "OvraClientKit/Chat/View/chatBox/NoxEmotionPageView.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/ScrollView.h"

namespace ovra {

NoxEmotionListView::NoxEmotionListView(const QRectF& frame) : View(frame) {
  setBackgroundColor(QColor(237, 237, 246));
  topLine();
  scrollView();
  pageControl();
}

platform::View* NoxEmotionListView::topLine() {
  if (topLine_) return topLine_;
  auto line =
      std::make_unique<View>(QRectF(0, 0, platform::ScreenProfile::main().size().width(), 0.5));
  line->setBackgroundColor(QColor(188, 188, 188));
  topLine_ = addSubview(std::move(line));
  return topLine_;
}

// Built on first use, then the same view is returned; the raw pointer stays usable because the
// view tree holds the object. The accessor registers this view as delegate, which is how
// scrollViewDidScroll gets called.
platform::ScrollView* NoxEmotionListView::scrollView() {
  if (scrollView_) return scrollView_;
  auto scroll = std::make_unique<platform::ScrollView>();
  scroll->setPagingEnabled(true);
  scroll->setShowsHorizontalScrollIndicator(false);
  scroll->setShowsVerticalScrollIndicator(false);
  scroll->setDelegate(static_cast<platform::ScrollViewDelegate*>(this));
  scrollView_ = addSubview(std::move(scroll));
  return scrollView_;
}

platform::PageControl* NoxEmotionListView::pageControl() {
  if (pageControl_) return pageControl_;
  auto control = std::make_unique<platform::PageControl>();
  control->setCurrentPageIndicatorTintColor(Qt::gray);
  control->setPageIndicatorTintColor(Qt::lightGray);
  control->setUserInteractionEnabled(false);
  pageControl_ = addSubview(std::move(control));
  return pageControl_;
}

void NoxEmotionListView::setEmotions(Records emotions) {
  emotions_ = std::move(emotions);
  rebuild(emotions_, kEmotionsPerPage);
}

void NoxEmotionListView::setGifemotions(Records gifemotions) {
  gifemotions_ = std::move(gifemotions);
  rebuild(gifemotions_, kGifsPerPage);
}

// Rounds the page count up: 45 records at 20 a page give (45 + 19) / 20 = 3 pages of 20, 20 and 5,
// and no records give 0 pages. The raw pointers are cleared along with the removed views, so
// layout cannot reach an old page.
void NoxEmotionListView::rebuild(const Records& records, int perPage) {
  for (NoxEmotionPageView* page : pages_) page->removeFromSuperview();
  pages_.clear();
  const int count = static_cast<int>(records.size());
  const int pageCount = (count + perPage - 1) / perPage;
  pageControl()->setNumberOfPages(pageCount);
  for (int p = 0; p < pageCount; ++p) {
    const auto first = records.begin() + p * perPage;
    // The last page may be short, so its end is capped at the record count: with 45 records, page
    // 2 takes 40 up to 45, not 60.
    const auto last = records.begin() + std::min(count, (p + 1) * perPage);
    auto page = std::make_unique<NoxEmotionPageView>();
    page->setEmotions(Records(first, last));
    pages_.push_back(scrollView()->addSubview(std::move(page)));
  }
  setNeedsLayout();
}

void NoxEmotionListView::layoutSubviews() {
  View::layoutSubviews();
  const QSizeF size = bounds().size();
  // The indicator is placed first because the scroll view's height is taken from its top edge.
  pageControl()->setFrame(QRectF(0, size.height() - 10, size.width(), 10));
  platform::ScrollView* scroll = scrollView();
  scroll->setFrame(QRectF(0, 0, size.width(), pageControl()->frame().y()));
  const QSizeF s = scroll->frame().size();
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    pages_[i]->setFrame(QRectF(i * s.width(), 0, s.width(), s.height()));
  }
  // Three pages of width 375 make 1125 of content. The zero height leaves nothing to scroll
  // vertically.
  scroll->setContentSize(QSizeF(s.width() * pages_.size(), 0));
}

void NoxEmotionListView::scrollViewDidScroll(platform::ScrollView& scrollView) {
  const double width = scrollView.frame().width();
  if (width <= 0) return;
  // Adding 0.5 before truncating picks the nearer page: at width 375, offset 500 gives 1.83, so
  // page 1, and offset 600 gives 2.1, so page 2.
  pageControl()->setCurrentPage(static_cast<int>(scrollView.contentOffset().x() / width + 0.5));
}

}  // namespace ovra

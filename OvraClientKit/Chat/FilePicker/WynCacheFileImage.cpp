/*
 * Pages through a list of image files in a view that waits just below its parent's visible area.
 * The caller sets the images and the starting index, then calls reloadImages, which rebuilds the
 * pages and slides the view up if it is down. A tap on a page leads to hide, which slides it back
 * without removing it, so the same viewer can be loaded again.
 */
#include "OvraClientKit/Chat/FilePicker/WynCacheFileImage.h"

#include <algorithm>
#include <cmath>

#include "OvraClientKit/Chat/FilePicker/WynCacheScaleImage.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

namespace ovra {

WynCacheFileImage* WynCacheFileImage::make(platform::View& windowRoot) {
  const QSizeF size = windowRoot.bounds().size();
  auto* viewer = windowRoot.addSubview(
      std::make_unique<WynCacheFileImage>(QRectF(0, size.height(), size.width(), size.height())));
  // Both are created only after the viewer has a parent, because titleLabel reads the parent's
  // safe area. The scroll view comes first so that the title lies above it.
  viewer->scrollView();
  viewer->titleLabel();
  return viewer;
}

WynCacheFileImage::WynCacheFileImage(const QRectF& frame) : platform::View(frame) {
  setAccessibilityIdentifier("file_image_viewer");
}

platform::ScrollView* WynCacheFileImage::scrollView() {
  if (!scrollView_) {
    scrollView_ = addSubview(std::make_unique<platform::ScrollView>(bounds()));
    scrollView_->setBackgroundColor(QColor(0, 0, 0));
    scrollView_->setPagingEnabled(true);
    scrollView_->setDelegate(this);
  }
  return scrollView_.data();
}

platform::Label* WynCacheFileImage::titleLabel() {
  if (!titleLabel_) {
    // Decided once, when the label is made; without a parent the title stays at the top edge.
    const bool notched = superview() && superview()->safeAreaInsets().bottom > 0;
    titleLabel_ = addSubview(
        std::make_unique<platform::Label>(QRectF(0, notched ? 34 : 0, bounds().width(), 40)));
    titleLabel_->setTextAlignment(platform::TextAlignment::Center);
    QFont font = titleLabel_->font();
    font.setPixelSize(18);
    font.setBold(true);
    titleLabel_->setFont(font);
    titleLabel_->setTextColor(Qt::white);
  }
  return titleLabel_.data();
}

std::vector<WynCacheScaleImage*> WynCacheFileImage::pages() const {
  std::vector<WynCacheScaleImage*> all;
  if (!scrollView_) return all;
  for (platform::View* child : scrollView_->subviews()) {
    // The scroll view may hold children that aren't pages, so others are skipped.
    if (auto* page = dynamic_cast<WynCacheScaleImage*>(child)) all.push_back(page);
  }
  return all;
}

QString WynCacheFileImage::pageTitle(int page) const {
  // Pages count from 0 and the title from 1: page 0 of 3 reads "1/3".
  return QStringLiteral("%1/%2").arg(page + 1).arg(images_.size());
}

void WynCacheFileImage::reloadImages() {
  // An empty list changes nothing: existing pages stay and the viewer doesn't slide up.
  if (images_.empty()) return;
  // Keeps the start inside the list: with 3 images, 5 becomes 2 and -1 becomes 0.
  index_ = std::clamp(index_, 0, static_cast<int>(images_.size()) - 1);
  platform::ScrollView* scroll = scrollView();
  // pages() returns a separate vector, so removing children doesn't disturb the loop.
  for (WynCacheScaleImage* page : pages()) page->removeFromSuperview();
  const double sw = scroll->bounds().width();
  const double sh = scroll->bounds().height();
  titleLabel()->setText(pageTitle(index_));
  // The taps hold a QPointer, so one that comes after the viewer is gone does nothing.
  QPointer<WynCacheFileImage> self(this);
  for (std::size_t i = 0; i < images_.size(); ++i) {
    auto* page = scroll->addSubview(
        std::make_unique<WynCacheScaleImage>(QRectF(sw * i, 0, sw, bounds().height())));
    page->showImageWithFilePath(images_[i]);
    page->imageTap = [self] {
      if (self) self->hide();
    };
  }
  scroll->setContentSize(QSizeF(sw * images_.size(), sh));
  scroll->setScrollEnabled(false);
  titleLabel_->setHidden(true);
  // A single image needs neither counter nor paging. With more, the offset selects the start:
  // index 2 at width 390 gives 780.
  if (images_.size() > 1) {
    titleLabel_->setHidden(false);
    scroll->setScrollEnabled(true);
    scroll->setContentOffset(QPointF(sw * index_, 0));
  }
  bringSubviewToFront(titleLabel_.data());
  // A y other than 0 means the viewer is down; a reload while it is up only swaps the pages.
  if (frame().y() != 0 && superview()) {
    const QSizeF size = superview()->bounds().size();
    superview()->bringSubviewToFront(this);
    platform::View::animate(kSlideDuration,
                            [&] { setFrame(QRectF(0, 0, size.width(), size.height())); });
  }
}

void WynCacheFileImage::hide() {
  if (!superview()) return;
  const QSizeF size = superview()->bounds().size();
  platform::View::animate(kSlideDuration,
                          [&] { setFrame(QRectF(0, size.height(), size.width(), size.height())); });
}

void WynCacheFileImage::scrollViewDidScroll(platform::ScrollView& scrollView) {
  const double width = scrollView.bounds().width();
  if (width <= 0 || images_.empty()) return;
  // Updates the title alone; index_ keeps the starting page. With 3 images at width 390, offset
  // 389 still reads "1/3" and 390 reads "2/3".
  titleLabel()->setText(
      pageTitle(static_cast<int>(std::floor(scrollView.contentOffset().x() / width))));
}

}  // namespace ovra

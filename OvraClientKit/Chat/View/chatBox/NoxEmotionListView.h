// One catalogue of the older board as horizontally paged pages (20 still or 10 GIF emojis
// each) with a page indicator underneath.
#pragma once

#include <memory>
#include <vector>

#include "OvraClientKit/Chat/Model/YodEmotion.h"
#include "platform/ui/ScrollViewDelegate.h"
#include "platform/ui/View.h"

namespace ovra::platform {
class PageControl;
class ScrollView;
}  // namespace ovra::platform

namespace ovra {

class NoxEmotionPageView;

// Both kinds of records share one set of pages, so the setter called last decides what is shown.
class NoxEmotionListView : public platform::View, public platform::ScrollViewDelegate {
 public:
  using Records = std::vector<std::shared_ptr<const YodEmotion>>;
  // Twenty leaves the last cell of a 7 x 3 page free for the delete key.
  static constexpr int kEmotionsPerPage = 20;
  // Ten fills a 5 x 2 GIF page, which has no delete key.
  static constexpr int kGifsPerPage = 10;

  explicit NoxEmotionListView(const QRectF& frame = QRectF());

  const Records& emotions() const { return emotions_; }
  const Records& gifemotions() const { return gifemotions_; }
  void setEmotions(Records emotions);
  void setGifemotions(Records gifemotions);
  const std::vector<NoxEmotionPageView*>& pages() const { return pages_; }

  platform::ScrollView* scrollView();
  platform::PageControl* pageControl();
  platform::View* topLine();

  void scrollViewDidScroll(platform::ScrollView& scrollView) override;
  // Does nothing: the indicator has user interaction turned off and just follows the scrolling.
  void pageControlClicked() {}
  void layoutSubviews() override;

 private:
  void rebuild(const Records& records, int perPage);
  Records emotions_;
  Records gifemotions_;
  // Not owned: the scroll view holds the pages, and rebuild replaces the views and these pointers
  // together.
  std::vector<NoxEmotionPageView*> pages_;
  // This pointer and the two below stay null until their accessor first creates the view.
  platform::ScrollView* scrollView_ = nullptr;
  platform::PageControl* pageControl_ = nullptr;
  platform::View* topLine_ = nullptr;
};

}  // namespace ovra

// The more-board under the input bar: the configured actions as a paged grid of icon tiles,
// 8 to a page (2 rows of 4), reporting a tap with the item and its title to the delegate.
// Owns its items once given; every setItems replaces them.
//
//   board->setDelegate(controller);
//   board->setItems(std::move(items));   // from createChatBoxMoreItemWithTitle
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "platform/ui/DelegatePointer.h"
#include "platform/ui/ScrollViewDelegate.h"
#include "platform/ui/View.h"

namespace ovra::platform {
class Button;
class PageControl;
class ScrollView;
}  // namespace ovra::platform

namespace ovra {

class NoxChatBoxMoreView;
class NoxChatBoxMoreViewItem;

class NoxChatBoxMoreViewDelegate {
 public:
  virtual ~NoxChatBoxMoreViewDelegate() = default;
  // item is null when the tap did not come from an item's button.
  virtual void chatBoxMoreViewDidSelectItem(NoxChatBoxMoreView& board, NoxChatBoxMoreViewItem* item,
                                            const QString& itemTitle) = 0;
};

class NoxChatBoxMoreView : public platform::View, public platform::ScrollViewDelegate {
 public:
  static constexpr int kItemsPerPage = 8;
  static constexpr int kItemsPerRow = 4;
  static constexpr double kMargin = 24;
  static constexpr double kPageControlHeight = 8;

  explicit NoxChatBoxMoreView(const QRectF& frame = QRectF());
  ~NoxChatBoxMoreView() override;

  void setDelegate(NoxChatBoxMoreViewDelegate* delegate);
  void setDelegate(const std::shared_ptr<NoxChatBoxMoreViewDelegate>& delegate);
  NoxChatBoxMoreViewDelegate* delegate() const { return delegate_.get(); }

  const std::vector<NoxChatBoxMoreViewItem*>& items() const { return items_; }
  void setItems(std::vector<std::unique_ptr<NoxChatBoxMoreViewItem>> items);
  // Horizontal gap between columns and top of the second row for the board's size.
  double columnGap() const;
  double secondRowTop() const;

  void didSelectedItem(platform::Button& sender);
  void scrollViewDidEndDecelerating(platform::ScrollView& scrollView) override;
  void pageControlClicked();

  platform::ScrollView* scrollView();
  platform::PageControl* pageControl();
  platform::View* topLine();

 protected:
  // Scroll view and page control follow every frame change at once.
  void boundsSizeDidChange(const QSizeF& oldSize) override;

 private:
  void placeSubviews();
  void placeItems();

  platform::DelegatePointer<NoxChatBoxMoreViewDelegate> delegate_;
  std::vector<NoxChatBoxMoreViewItem*> items_;
  platform::ScrollView* scrollView_ = nullptr;
  platform::PageControl* pageControl_ = nullptr;
  platform::View* topLine_ = nullptr;
};

}  // namespace ovra

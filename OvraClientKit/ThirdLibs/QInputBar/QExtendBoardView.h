// The input-bar kit's extend board: a horizontally paged grid of icon-and-title buttons
// (four columns on a phone, ten on a tablet, two rows a page) over a page indicator; a tapped
// button's item goes to the delegate. The keyboard manager shows it in the keyboard's place;
// nothing in the kit's own screens creates one.
//
//   auto* board = view->addSubview(std::make_unique<QExtendBoardView>(QRectF(0, 0, 375, 220)));
//   board->setExtendBoardItems(items);   // then reloadData (also on entering a superview)
//   board->setDelegate(delegate);
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/DelegatePointer.h"
#include "platform/ui/ScrollViewDelegate.h"
#include "platform/ui/View.h"

namespace ovra {

namespace platform {
class Button;
class Image;
class PageControl;
class ScrollView;
}  // namespace platform

class QExtendBoardCollectionCell;
class QExtendBoardItemModel;
class QExtendBoardViewDelegate;

class QExtendBoardView : public platform::View, public platform::ScrollViewDelegate {
 public:
  static constexpr double kIndicatorHeight = 56;

  explicit QExtendBoardView(const QRectF& frame = QRectF());
  ~QExtendBoardView() override;

  const std::vector<std::shared_ptr<QExtendBoardItemModel>>& extendBoardItems() const {
    return extendBoardItems_;
  }
  void setExtendBoardItems(std::vector<std::shared_ptr<QExtendBoardItemModel>> items) {
    extendBoardItems_ = std::move(items);
  }
  void setDelegate(const std::shared_ptr<QExtendBoardViewDelegate>& delegate);
  platform::ScrollView* extendScrollView() const { return extendScrollView_; }
  platform::PageControl* extendPageControl() const { return extendPageControl_; }
  std::vector<QExtendBoardCollectionCell*> cells() const;

  void reloadData();
  void reloadItemOfIndex(int index, const platform::Image& normalIconImage, const QString& title);
  void extendItemButtonClicked(platform::Button& button);
  static QRectF getFrameWithPerRowItemCount(int perRow, int perColumn, double itemWidth,
                                            int itemHeight, double paddingX, double paddingY,
                                            int index, int page, double boardWidth);

  void scrollViewDidEndDecelerating(platform::ScrollView& scrollView) override;
  void layoutSubviews() override;

 protected:
  void didMoveToSuperview() override;

 private:
  void setup();

  std::vector<std::shared_ptr<QExtendBoardItemModel>> extendBoardItems_;
  std::weak_ptr<QExtendBoardViewDelegate> delegate_;
  platform::ScrollView* extendScrollView_ = nullptr;
  platform::PageControl* extendPageControl_ = nullptr;
};

}  // namespace ovra

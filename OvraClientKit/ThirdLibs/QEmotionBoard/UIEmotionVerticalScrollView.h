// The emoji board's vertically scrolling content: one emoji grid as its whole content,
// sized to the emojis; also fades the grid's emojis that pass under the floating buttons.
#pragma once

#include "OvraClientKit/ThirdLibs/QEmotionBoard/QEmotion.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/ScrollView.h"

namespace ovra {

class UIEmotionPageView;

class UIEmotionVerticalScrollView : public platform::ScrollView {
 public:
  explicit UIEmotionVerticalScrollView(const QRectF& frame = QRectF());
  ~UIEmotionVerticalScrollView() override;

  UIEmotionPageView* pageView() const { return pageView_; }

  // Configures the grid and sizes it (and the content) to what the emojis need.
  void setEmotions(const QEmotion::List& emotions, const QSizeF& emotionSize,
                   double minimumEmotionHorizontalSpacing, double emotionVerticalSpacing,
                   const platform::EdgeInsets& emotionSelectedBackgroundExtension,
                   const platform::EdgeInsets& paddingInPage);
  // floatingRect in this scroll view's content coordinates: emojis of the columns under it
  // fade out row by row below its top edge.
  void adjustEmotionsAlphaWithFloatingRect(const QRectF& floatingRect);

  static double edgeInsetsGetVerticalValue(const platform::EdgeInsets& insets) {
    return insets.top + insets.bottom;
  }
  static double edgeInsetsGetHorizontalValue(const platform::EdgeInsets& insets) {
    return insets.left + insets.right;
  }

 private:
  UIEmotionPageView* pageView_ = nullptr;
};

}  // namespace ovra

// The emoji board under the input bar: every emoji in one vertically scrolling grid, with a
// send and a delete button floating at its bottom right; emojis passing under the buttons
// fade out and take no taps there. Knows nothing of text: taps go to its delegate.
//
//   auto* board = view->addSubview(std::make_unique<QEmotionBoardView>(QRectF(0, 56, 375, 258)));
//   board->setEmotions(QEmotionHelper::sharedEmotionHelper().emotionArray());
//   board->setDelegate(controller);
#pragma once

#include <QColor>
#include <QPointF>
#include <QSizeF>
#include <optional>

#include "OvraClientKit/ThirdLibs/QEmotionBoard/QEmotion.h"
#include "OvraClientKit/ThirdLibs/QEmotionBoard/UIEmotionPageViewDelegate.h"
#include "platform/ui/DelegatePointer.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/ScrollViewDelegate.h"
#include "platform/ui/TextAttributes.h"
#include "platform/ui/View.h"

namespace ovra::platform {
class Button;
class ScrollView;
}  // namespace ovra::platform

namespace ovra {

class QEmotionBoardViewDelegate;
class UIEmotionVerticalScrollView;

// The look every board takes at its first appearance for each setting not set before.
struct QEmotionBoardDefaults {
  QColor backgroundColor;
  platform::Image deleteButtonImage;
  platform::EdgeInsets paddingInPage;
  QSizeF emotionSize;
  double minimumEmotionHorizontalSpacing = 0;
  double emotionVerticalSpacing = 0;
  platform::TextAttributes sendButtonTitleAttributes;
  QColor sendButtonBackgroundColor;
  double sendButtonCornerRadius = 0;
  double deleteButtonCornerRadius = 0;
  platform::EdgeInsets sendButtonMargins;

  // Made once per process, at the first use.
  static const QEmotionBoardDefaults& shared();
};

class QEmotionBoardView : public platform::View,
                          public platform::ScrollViewDelegate,
                          public UIEmotionPageViewDelegate {
 public:
  static constexpr QSizeF kSendButtonSize{49, 38};
  static constexpr QSizeF kDeleteButtonSize{44, 38};
  static constexpr double kButtonGap = 8;

  explicit QEmotionBoardView(const QRectF& frame = QRectF());
  ~QEmotionBoardView() override;

  void setDelegate(QEmotionBoardViewDelegate* delegate);
  void setDelegate(const std::shared_ptr<QEmotionBoardViewDelegate>& delegate);
  QEmotionBoardViewDelegate* delegate() const { return delegate_.get(); }

  const QEmotion::List& emotions() const { return emotions_; }
  void setEmotions(QEmotion::List emotions);

  // Settings; unset ones take QEmotionBoardDefaults at the first appearance.
  platform::EdgeInsets paddingInPage() const {
    return paddingInPage_.value_or(platform::EdgeInsets{});
  }
  void setPaddingInPage(const platform::EdgeInsets& padding) { paddingInPage_ = padding; }
  QSizeF emotionSize() const { return emotionSize_.value_or(QSizeF()); }
  void setEmotionSize(const QSizeF& size) { emotionSize_ = size; }
  double minimumEmotionHorizontalSpacing() const { return minimumSpacing_.value_or(0); }
  void setMinimumEmotionHorizontalSpacing(double spacing) { minimumSpacing_ = spacing; }
  double emotionVerticalSpacing() const { return verticalSpacing_.value_or(0); }
  void setEmotionVerticalSpacing(double spacing) { verticalSpacing_ = spacing; }
  platform::EdgeInsets emotionSelectedBackgroundExtension() const { return extension_; }
  void setEmotionSelectedBackgroundExtension(const platform::EdgeInsets& e) { extension_ = e; }
  platform::EdgeInsets sendButtonMargins() const {
    return sendMargins_.value_or(platform::EdgeInsets{});
  }
  void setSendButtonMargins(const platform::EdgeInsets& margins) { sendMargins_ = margins; }
  // The button setters act at once.
  void setSendButtonTitleAttributes(const platform::TextAttributes& attributes);
  void setSendButtonBackgroundColor(const QColor& color);
  void setSendButtonCornerRadius(double radius);
  void setDeleteButtonImage(const platform::Image& image);
  void setDeleteButtonBackgroundColor(const QColor& color);
  void setDeleteButtonCornerRadius(double radius);
  QPointF deleteButtonOffset() const { return deleteButtonOffset_; }
  void setDeleteButtonOffset(const QPointF& offset) { deleteButtonOffset_ = offset; }

  platform::Button* sendButton() const { return sendButton_; }
  platform::Button* deleteButton() const { return deleteButton_; }
  UIEmotionVerticalScrollView* verticalScrollView() const { return scrollView_; }
  platform::ScrollView* scrollView() const;
  platform::View* topLineView() const { return topLineView_; }

  void layoutSubviews() override;
  // Fades the emojis under the floating buttons for the current scroll position.
  void adjustEmotionsAlpha();

  void didSelectSendButton();
  void didSelectDeleteButton();

  void scrollViewDidScroll(platform::ScrollView& scrollView) override;
  void emotionPageViewDidSelectEmotion(UIEmotionPageView& pageView, const QEmotion& emotion,
                                       int index) override;
  void emotionPageViewDidLayoutEmotions(UIEmotionPageView& pageView) override;

 protected:
  void didMoveToWindow() override;

 private:
  void didInitializedWithFrame();
  void applyDefaultsOnce();

  platform::DelegatePointer<QEmotionBoardViewDelegate> delegate_;
  QEmotion::List emotions_;
  std::optional<platform::EdgeInsets> paddingInPage_;
  std::optional<QSizeF> emotionSize_;
  std::optional<double> minimumSpacing_;
  std::optional<double> verticalSpacing_;
  platform::EdgeInsets extension_;
  std::optional<platform::EdgeInsets> sendMargins_;
  std::optional<platform::TextAttributes> sendTitleAttributes_;
  std::optional<QColor> sendBackground_;
  std::optional<double> sendCornerRadius_;
  std::optional<platform::Image> deleteImage_;
  std::optional<double> deleteCornerRadius_;
  QPointF deleteButtonOffset_;
  bool defaultsApplied_ = false;

  UIEmotionVerticalScrollView* scrollView_ = nullptr;
  platform::Button* sendButton_ = nullptr;
  platform::Button* deleteButton_ = nullptr;
  platform::View* topLineView_ = nullptr;
};

}  // namespace ovra

// The emoji grid of the emoji board: one light picture record ("layer") per emoji, drawn by
// the grid itself (no view per emoji), precomputed hit rectangles that meet edge to edge,
// and a short highlight under a tapped emoji. Owned by its vertical scroll view.
#pragma once

#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <vector>

#include "OvraClientKit/ThirdLibs/QEmotionBoard/QEmotion.h"
#include "platform/ui/DelegatePointer.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/View.h"

namespace ovra::platform {
class Button;
class TapGestureRecognizer;
}  // namespace ovra::platform

namespace ovra {

class UIEmotionPageViewDelegate;

class UIEmotionPageView : public platform::View {
 public:
  // A picture layer of the page: contents, frame, opacity and visibility.
  struct EmotionLayer {
    platform::Image contents;
    QRectF frame;
    double opacity = 1;
    bool hidden = false;
  };

  // Layers at this opacity or above take taps; fainter ones lie under the floating buttons.
  static constexpr double kTappableOpacity = 0.2;
  static constexpr platform::Duration kHighlightFade = std::chrono::milliseconds(80);

  explicit UIEmotionPageView(const QRectF& frame = QRectF());
  ~UIEmotionPageView() override;

  void setDelegate(UIEmotionPageViewDelegate* delegate);
  UIEmotionPageViewDelegate* delegate() const { return delegate_.get(); }

  const QEmotion::List& emotions() const { return emotions_; }
  // A list equal by identifiers changes nothing; another one is laid out at the next pass.
  void setEmotions(const QEmotion::List& emotions);

  platform::EdgeInsets padding() const { return padding_; }
  void setPadding(const platform::EdgeInsets& padding) { padding_ = padding; }
  QSizeF emotionSize() const { return emotionSize_; }
  void setEmotionSize(const QSizeF& size) { emotionSize_ = size; }
  double minimumEmotionHorizontalSpacing() const { return minimumSpacing_; }
  void setMinimumEmotionHorizontalSpacing(double spacing) { minimumSpacing_ = spacing; }
  // The row gap of a grid with one row, which has no gap to spread.
  double emotionVerticalSpacing() const { return verticalSpacing_; }
  void setEmotionVerticalSpacing(double spacing) { verticalSpacing_ = spacing; }
  int numberOfRows() const { return numberOfRows_; }
  void setNumberOfRows(int rows) { numberOfRows_ = rows; }
  platform::EdgeInsets emotionSelectedBackgroundExtension() const { return extension_; }
  void setEmotionSelectedBackgroundExtension(const platform::EdgeInsets& e) { extension_ = e; }

  const std::vector<EmotionLayer>& emotionLayers() const { return emotionLayers_; }
  const std::vector<QRectF>& emotionHittingRects() const { return emotionHittingRects_; }
  platform::View* emotionSelectedBackgroundView() const { return highlight_; }
  platform::TapGestureRecognizer* tapGestureRecognizer() const { return tap_; }
  // Sets a layer's opacity (clamped to 0 ... 1); the fading of the board uses it.
  void setLayerOpacity(std::size_t index, double opacity);

  bool needsLayoutEmotions() const { return needsLayoutEmotions_; }
  void setNeedsLayoutEmotions() { needsLayoutEmotions_ = true; }
  void layoutEmotionsIfNeeded();
  void layoutSubviews() override;

  // Emojis per row and the gaps between them for a width and height of this grid; perRow 0
  // when not one emoji fits.
  struct Grid {
    int perRow = 0;
    double hGap = 0;
    double vGap = 0;
  };
  Grid gridFor(double width, double height) const;
  static int emotionsPerRow(double usableWidth, double emotionWidth, double spacing);
  // The width given and the height the emojis need at row spacing.
  QSizeF verticalSizeThatFits(const QSizeF& size, double emotionVerticalSpacing) const;

  // An optional delete button inside the grid, at its bottom right; the board installs none.
  void updateDeleteButton(platform::Button* button);
  void setDeleteButtonOffset(const QPointF& offset);
  QRectF frameForDeleteButton(const platform::Button& button) const;

  void handleTapGestureRecognizer(platform::TapGestureRecognizer& recognizer);
  std::string debugDescription() const override;

 private:
  class LayerCanvas;

  platform::DelegatePointer<UIEmotionPageViewDelegate> delegate_;
  QEmotion::List emotions_;
  platform::EdgeInsets padding_;
  QSizeF emotionSize_;
  double minimumSpacing_ = 0;
  double verticalSpacing_ = 0;
  int numberOfRows_ = 0;
  platform::EdgeInsets extension_;
  std::vector<EmotionLayer> emotionLayers_;
  std::vector<QRectF> emotionHittingRects_;
  platform::View* highlight_ = nullptr;
  LayerCanvas* canvas_ = nullptr;
  platform::TapGestureRecognizer* tap_ = nullptr;
  bool needsLayoutEmotions_ = false;
  QRectF previousLayoutFrame_;
  QPointer<platform::Button> deleteButton_;
  QPointF deleteButtonOffset_;
};

}  // namespace ovra

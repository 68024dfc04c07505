/*
 * Arranges a list of emojis in a grid, draws them through one canvas child and turns a tap into a
 * delegate call. A new list only marks the grid as stale; the next layout pass computes the gaps
 * and fills the layers and the hit rectangles, both indexed by position in the list. Drawing reads
 * the layers, while taps read the rectangles and the layers' opacity, so both work from the last
 * finished layout. Layers are reused and surplus ones hidden, so there can be more layers than hit
 * rectangles.
 */
#include "OvraClientKit/ThirdLibs/QEmotionBoard/UIEmotionPageView.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "OvraClientKit/ThirdLibs/QEmotionBoard/UIEmotionPageViewDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace ovra {

using platform::View;

// Draws the page's emoji layers above the highlight; takes no touches itself.
class UIEmotionPageView::LayerCanvas : public View {
 public:
  explicit LayerCanvas(const UIEmotionPageView& page) : page_(page) {
    setUserInteractionEnabled(false);
  }
  void draw(QPainter& painter) override {
    for (const EmotionLayer& layer : page_.emotionLayers()) {
      if (layer.hidden || layer.opacity <= 0 || layer.contents.isNull()) continue;
      painter.setOpacity(layer.opacity);
      layer.contents.draw(painter, layer.frame);
    }
    // The painter comes from the caller, so the last layer's opacity must not carry over to what
    // is drawn next.
    painter.setOpacity(1);
  }

 private:
  const UIEmotionPageView& page_;
};

UIEmotionPageView::UIEmotionPageView(const QRectF& frame) : View(frame) {
  auto highlight = std::make_unique<View>();
  highlight->setUserInteractionEnabled(false);
  highlight->setBackgroundColor(QColor(0, 0, 0, qRound(0.16 * 255)));
  highlight->setCornerRadius(3);
  highlight->setAlpha(0);
  // Added before the canvas so that the emojis are drawn over the highlight and not dimmed by it.
  highlight_ = addSubview(std::move(highlight));
  canvas_ = addSubview(std::make_unique<LayerCanvas>(*this));
  canvas_->setFrame(bounds());
  tap_ = addGestureRecognizer(std::make_unique<platform::TapGestureRecognizer>(
      [this](platform::TapGestureRecognizer& tap) { handleTapGestureRecognizer(tap); }));
}

UIEmotionPageView::~UIEmotionPageView() = default;

void UIEmotionPageView::setDelegate(UIEmotionPageViewDelegate* delegate) {
  delegate_.set(delegate);
}

void UIEmotionPageView::setEmotions(const QEmotion::List& emotions) {
  if (QEmotion::listsEqual(emotions, emotions_)) return;
  emotions_ = emotions;
  // Both marks are needed: this one makes the pass rebuild the grid, which it otherwise does only
  // after a size change, and the next one asks for the pass.
  setNeedsLayoutEmotions();
  setNeedsLayout();
}

// A row of n emojis needs n widths and n - 1 spacings, so one spacing is added to the usable width
// before dividing. With 300 usable, width 30 and spacing 10, 310 / 40 gives 7: seven take 270,
// while eight would need 310. The first check keeps the divisor positive, and a negative usable
// width ends as 0.
int UIEmotionPageView::emotionsPerRow(double usableWidth, double emotionWidth, double spacing) {
  if (emotionWidth + spacing <= 0) return 0;
  return std::max(0, static_cast<int>((usableWidth + spacing) / (emotionWidth + spacing)));
}

UIEmotionPageView::Grid UIEmotionPageView::gridFor(double width, double height) const {
  Grid grid;
  const double uw = width - padding_.left - padding_.right;
  const double uh = height - padding_.top - padding_.bottom;
  grid.perRow = emotionsPerRow(uw, emotionSize_.width(), minimumSpacing_);
  if (grid.perRow <= 0) return grid;
  // One column or one row has no spare room to spread: it keeps the configured spacing.
  grid.hGap = grid.perRow == 1 ? minimumSpacing_
                               : (uw - emotionSize_.width() * grid.perRow) / (grid.perRow - 1);
  grid.vGap = numberOfRows_ <= 1
                  ? verticalSpacing_
                  : (uh - emotionSize_.height() * numberOfRows_) / (numberOfRows_ - 1);
  return grid;
}

QSizeF UIEmotionPageView::verticalSizeThatFits(const QSizeF& size,
                                               double emotionVerticalSpacing) const {
  const int perRow = emotionsPerRow(size.width() - padding_.left - padding_.right,
                                    emotionSize_.width(), minimumSpacing_);
  const int count = static_cast<int>(emotions_.size());
  // Rounds up so that a partly filled row counts: 15 emojis at 7 per row give (15 + 6) / 7 = 3
  // rows. Three rows of height 30 with spacing 12 then need 42 * 3 - 12 = 114 plus the padding, as
  // no spacing follows the last row.
  const int rows = perRow > 0 ? (count + perRow - 1) / perRow : 0;
  const double height = (emotionSize_.height() + emotionVerticalSpacing) * rows -
                        emotionVerticalSpacing + padding_.top + padding_.bottom;
  return {size.width(), height};
}

void UIEmotionPageView::layoutSubviews() {
  View::layoutSubviews();
  canvas_->setFrame(bounds());
  if (deleteButton_ && deleteButton_->superview() == this) {
    deleteButton_->setFrame(frameForDeleteButton(*deleteButton_));
  }
  const QRectF now = frame();
  // Only a new size makes the grid stale; a mere move keeps it, since the layers are placed
  // relative to this view. The check has to come before layoutEmotionsIfNeeded, which reads the
  // mark.
  if (now.size() != previousLayoutFrame_.size()) setNeedsLayoutEmotions();
  previousLayoutFrame_ = now;
  layoutEmotionsIfNeeded();
}

void UIEmotionPageView::layoutEmotionsIfNeeded() {
  if (!needsLayoutEmotions_) return;
  // Cleared before the work, so a delegate that marks the grid stale during the callback below
  // gets another layout at the next pass.
  needsLayoutEmotions_ = false;
  emotionHittingRects_.clear();
  const Grid grid = gridFor(bounds().width(), bounds().height());
  const std::size_t count = grid.perRow > 0 ? emotions_.size() : 0;
  // Negative insets enlarge a rectangle. Half a gap on each side makes neighbours meet: with a gap
  // of 15, each grows by 7.5 towards the other and no tap falls between them.
  extension_ = {-grid.vGap / 2, -grid.hGap / 2, -grid.vGap / 2, -grid.hGap / 2};
  if (emotionLayers_.capacity() == 0) emotionLayers_.reserve(emotions_.size());
  for (std::size_t i = 0; i < count; ++i) {
    if (i == emotionLayers_.size()) emotionLayers_.emplace_back();
    EmotionLayer& layer = emotionLayers_[i];
    layer.contents = emotions_[i] ? emotions_[i]->image : platform::Image();
    // Positions run row by row: at 7 per row, index 9 is column 2 of row 1.
    const int col = static_cast<int>(i) % grid.perRow;
    const int row = static_cast<int>(i) / grid.perRow;
    const QPointF origin(padding_.left + col * (emotionSize_.width() + grid.hGap),
                         padding_.top + row * (emotionSize_.height() + grid.vGap));
    layer.frame = QRectF(origin, emotionSize_);
    // A reused layer is shown again but keeps its opacity, so fading set through setLayerOpacity
    // outlasts a new layout.
    layer.hidden = false;
    emotionHittingRects_.push_back(extension_.inset(layer.frame));
  }
  // Covers a shorter list and also a width too small for one emoji: the count is then 0, so each
  // layer is hidden and no hit rectangle exists.
  for (std::size_t i = count; i < emotionLayers_.size(); ++i) emotionLayers_[i].hidden = true;
  canvas_->setNeedsDisplay();
  // Told last, so the delegate finds layers and hit rectangles complete.
  if (auto d = delegate_.lock()) d->emotionPageViewDidLayoutEmotions(*this);
}

void UIEmotionPageView::setLayerOpacity(std::size_t index, double opacity) {
  if (index >= emotionLayers_.size()) return;
  const double clamped = std::clamp(opacity, 0.0, 1.0);
  // The board's fading sets every layer on each call, so unchanged values must not cause a redraw.
  if (emotionLayers_[index].opacity == clamped) return;
  emotionLayers_[index].opacity = clamped;
  canvas_->setNeedsDisplay();
}

void UIEmotionPageView::handleTapGestureRecognizer(platform::TapGestureRecognizer& recognizer) {
  const QPointF p = recognizer.locationInView(this);
  // Starts one past the end, which means that no rectangle was hit.
  std::size_t index = emotionHittingRects_.size();
  for (std::size_t i = 0; i < emotionHittingRects_.size(); ++i) {
    const QRectF& r = emotionHittingRects_[i];
    // Left and top edges belong to the rect, right and bottom ones to the next.
    if (p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom()) {
      index = i;
      break;
    }
  }
  // The hit rectangles date from the last layout, while the list may have been replaced by a
  // shorter one since, so the index is checked against both.
  if (index >= emotionHittingRects_.size() || index >= emotions_.size()) return;
  if (emotionLayers_[index].opacity < kTappableOpacity) return;
  highlight_->setFrame(emotionHittingRects_[index]);
  // A QPointer becomes null when the view is destroyed, which lets the completion below see that
  // the highlight is gone before fading it out.
  QPointer<View> highlight = highlight_;
  View::animate(
      kHighlightFade, [highlight] { highlight->setAlpha(1); },
      [highlight](bool) {
        if (!highlight) return;
        View::animate(kHighlightFade, [highlight] { highlight->setAlpha(0); });
      });
  // This copy shares ownership, so the emoji stays alive even if the delegate replaces the list
  // during the call.
  const std::shared_ptr<QEmotion> emotion = emotions_[index];
  if (auto d = delegate_.lock(); d && emotion) {
    d->emotionPageViewDidSelectEmotion(*this, *emotion, static_cast<int>(index));
  }
}

void UIEmotionPageView::updateDeleteButton(platform::Button* button) {
  deleteButton_ = button;
  if (button) addSubview(static_cast<View*>(button));
}

void UIEmotionPageView::setDeleteButtonOffset(const QPointF& offset) {
  deleteButtonOffset_ = offset;
  setNeedsLayout();
}

// Centres the button on an emoji-sized cell in the bottom right corner, then adds the offset. With
// width 320, right padding 10, emoji width 30 and button width 20, x is 320 - 10 - 20 - 5 = 285,
// the middle of the cell from 280 to 310.
QRectF UIEmotionPageView::frameForDeleteButton(const platform::Button& button) const {
  const QSizeF b = button.frame().size();
  const double x = bounds().width() - padding_.right - b.width() -
                   (emotionSize_.width() - b.width()) / 2 + deleteButtonOffset_.x();
  const double y = bounds().height() - padding_.bottom - b.height() -
                   (emotionSize_.height() - b.height()) / 2 + deleteButtonOffset_.y();
  return {QPointF(x, y), b};
}

std::string UIEmotionPageView::debugDescription() const {
  std::size_t shown = 0;
  for (const EmotionLayer& layer : emotionLayers_) shown += layer.hidden ? 0 : 1;
  return "emotions=" + std::to_string(emotions_.size()) + " layers=" + std::to_string(shown);
}

}  // namespace ovra

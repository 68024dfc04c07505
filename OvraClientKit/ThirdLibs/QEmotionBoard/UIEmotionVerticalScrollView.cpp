/*
 * Sizes one emoji grid to its full height as the scroll content and fades the emojis that a
 * floating rectangle covers. Setting emojis first stores each value in the page and then asks the
 * page for its height, which is computed from those values. Fading works out the same grid from
 * the content size and sets one opacity per layer; it reads the layers' frames, so it belongs
 * after a page layout.
 */
#include "OvraClientKit/ThirdLibs/QEmotionBoard/UIEmotionVerticalScrollView.h"

#include <cmath>

#include "OvraClientKit/ThirdLibs/QEmotionBoard/UIEmotionPageView.h"

namespace ovra {

UIEmotionVerticalScrollView::UIEmotionVerticalScrollView(const QRectF& frame) : ScrollView(frame) {
  pageView_ = addSubview(std::make_unique<UIEmotionPageView>());
}

UIEmotionVerticalScrollView::~UIEmotionVerticalScrollView() = default;

void UIEmotionVerticalScrollView::setEmotions(
    const QEmotion::List& emotions, const QSizeF& emotionSize,
    double minimumEmotionHorizontalSpacing, double emotionVerticalSpacing,
    const platform::EdgeInsets& emotionSelectedBackgroundExtension,
    const platform::EdgeInsets& paddingInPage) {
  UIEmotionPageView& page = *pageView_;
  page.setEmotions(emotions);
  page.setPadding(paddingInPage);
  const double usable = bounds().width() - edgeInsetsGetHorizontalValue(paddingInPage);
  const int perRow = UIEmotionPageView::emotionsPerRow(usable, emotionSize.width(),
                                                       minimumEmotionHorizontalSpacing);
  const int count = static_cast<int>(emotions.size());
  // The page needs the row count to spread its height into row gaps; it is rounded up as in
  // verticalSizeThatFits, so that the gaps come out at the given spacing.
  page.setNumberOfRows(perRow > 0 ? (count + perRow - 1) / perRow : 0);
  page.setEmotionSize(emotionSize);
  page.setEmotionSelectedBackgroundExtension(emotionSelectedBackgroundExtension);
  page.setMinimumEmotionHorizontalSpacing(minimumEmotionHorizontalSpacing);
  page.setEmotionVerticalSpacing(emotionVerticalSpacing);
  page.setNeedsLayout();
  // Must follow the setters above, as the page measures with its stored emojis, padding, emoji
  // size and minimum spacing.
  const QSizeF size = page.verticalSizeThatFits(bounds().size(), emotionVerticalSpacing);
  page.setFrame(QRectF(QPointF(0, 0), size));
  setContentSize(size);
}

void UIEmotionVerticalScrollView::adjustEmotionsAlphaWithFloatingRect(const QRectF& f) {
  UIEmotionPageView& page = *pageView_;
  const platform::EdgeInsets p = page.padding();
  const QSizeF s = page.emotionSize();
  const QSizeF c = contentSize();
  const UIEmotionPageView::Grid grid = page.gridFor(c.width(), c.height());
  if (grid.perRow <= 0) return;
  const double columnStep = grid.hGap + s.width();
  const double rowStep = grid.vGap + s.height();
  if (columnStep <= 0 || rowStep <= 0 || s.height() <= 0) return;
  // The first column that the rectangle reaches. With x 200, left padding 10 and step 45, 190 / 45
  // rounds up to 5, less 1 is 4: that column starts at 190.
  const int firstColumn = static_cast<int>(std::ceil((f.x() - p.left) / columnStep) - 1);
  const double rowLimit = (f.y() - p.top) / rowStep - 1;
  const double edgeRow = std::ceil(rowLimit);
  const auto& layers = page.emotionLayers();
  for (std::size_t i = 0; i < layers.size(); ++i) {
    const int col = static_cast<int>(i) % grid.perRow;
    const int row = static_cast<int>(i) / grid.perRow;
    double opacity = 1;
    if (col >= firstColumn && row > rowLimit) {
      // The edge row fades by the square of its part above the rectangle; rows further down get 0.
      // With top padding 10, row step 42, emoji height 30 and f.y 241, the limit is 4.5 and the
      // edge row 5, which starts at 220: 21 / 30 = 0.7 gives 0.49. When the edge lies in the gap
      // below the row, the share exceeds 1 and setLayerOpacity clamps it.
      const double share = (f.y() - layers[i].frame.y()) / s.height();
      opacity = row == edgeRow ? share * share : 0;
    }
    page.setLayerOpacity(i, opacity);
  }
}

}  // namespace ovra

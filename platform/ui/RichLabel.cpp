/*
 * Lets highlighted ranges of a label's text be pressed and tapped. A touch that begins on a
 * highlight is kept in pressed_ until it ends or is cancelled, with pressedInside_ telling whether
 * the finger is still on it; draw() paints from both. Touches that begin elsewhere go to Label.
 * The layout's coordinates start at textOrigin(), so points are shifted into them and rectangles
 * back out.
 */
#include "platform/ui/RichLabel.h"

#include <QPainter>

#include "platform/ui/Touch.h"

namespace ovra::platform {
namespace {

// Fingers are wider than glyphs.
constexpr double kTouchSlop = 3;

}  // namespace

RichLabel::RichLabel(const QRectF& frame) : Label(frame) {
  setUserInteractionEnabled(true);
  setNumberOfLines(0);
}

RichLabel::~RichLabel() = default;

std::vector<QRectF> RichLabel::glyphRectsForRange(TextRange range) const {
  const QPointF origin = textOrigin();
  std::vector<QRectF> rects = currentLayout().rectsForRange(range);
  for (QRectF& r : rects) r.translate(origin);
  return rects;
}

std::size_t RichLabel::characterIndexAtPoint(const QPointF& point) const {
  return currentLayout().characterIndexAt(point - textOrigin());
}

std::optional<RichLabel::HighlightHit> RichLabel::highlightAtPoint(const QPointF& point) const {
  if (!hasAttributedText()) return std::nullopt;
  const TextLayout& layout = currentLayout();
  // Only the lines within a finger of the point and their highlights, so a touch costs about
  // what it finds, not the text.
  const QPointF at = point - textOrigin();
  const auto highlights = layout.text().highlightsIn(
      layout.charactersBetween(at.y() - kTouchSlop, at.y() + kTouchSlop));
  std::vector<TextRange> ranges;
  ranges.reserve(highlights.size());
  // Same order as highlights, because the index that rectsBetween() reports is used to look up the
  // highlight below.
  for (const auto& [range, highlight] : highlights) ranges.push_back(range);
  std::optional<std::size_t> first;
  for (const auto& [index, r] :
       layout.rectsBetween(at.y() - kTouchSlop, at.y() + kTouchSlop, ranges)) {
    // Where the widened rectangles of two highlights overlap, the one earlier in the list wins,
    // whatever order the rectangles come in.
    if (r.adjusted(-kTouchSlop, -kTouchSlop, kTouchSlop, kTouchSlop).contains(at) &&
        (!first || index < *first)) {
      first = index;
    }
  }
  if (!first) return std::nullopt;
  return HighlightHit{highlights[*first].first, highlights[*first].second};
}

std::optional<TextRange> RichLabel::pressedRange() const {
  if (!pressed_ || !pressedInside_) return std::nullopt;
  return pressed_->range;
}

void RichLabel::draw(QPainter& painter) {
  // Painted before the label draws, so the glyphs stay on top of the background.
  if (pressed_ && pressedInside_ && pressed_->highlight->pressedBackground.isValid()) {
    for (const QRectF& r : glyphRectsForRange(pressed_->range)) {
      painter.fillRect(r, pressed_->highlight->pressedBackground);
    }
  }
  Label::draw(painter);
}

void RichLabel::touchesBegan(const Touches& touches, const TouchEvent& event) {
  pressed_ =
      touches.empty() ? std::nullopt : highlightAtPoint(touches.front()->locationInView(this));
  pressedInside_ = pressed_.has_value();
  if (!pressed_) {
    Label::touchesBegan(touches, event);  // not ours: the row under the label gets it
    return;
  }
  setNeedsDisplay();
}

void RichLabel::touchesMoved(const Touches& touches, const TouchEvent& event) {
  if (!pressed_) return Label::touchesMoved(touches, event);
  auto hit = highlightAtPoint(touches.front()->locationInView(this));
  // Sliding onto another highlight does not move the press there; sliding back restores it.
  const bool inside = hit && hit->range == pressed_->range;
  if (inside != pressedInside_) {
    pressedInside_ = inside;
    setNeedsDisplay();
  }
}

void RichLabel::touchesEnded(const Touches& touches, const TouchEvent& event) {
  if (!pressed_) return Label::touchesEnded(touches, event);
  // Copied because the press is cleared before the action runs, so the action finds the label at
  // rest.
  const HighlightHit hit = *pressed_;
  const bool inside = pressedInside_;
  pressed_.reset();
  pressedInside_ = false;
  setNeedsDisplay();
  if (!inside || !hit.highlight->tapAction) return;
  // Read before the action can change the text: location 6 and length 5 in "hello @anna ok" give
  // "@anna".
  const QString text = currentLayout().text().string().mid(
      static_cast<qsizetype>(hit.range.location), static_cast<qsizetype>(hit.range.length));
  // Keep the action alive even if the tap replaces this label's text.
  auto highlight = hit.highlight;
  highlight->tapAction(hit.range, text);
}

void RichLabel::touchesCancelled(const Touches& touches, const TouchEvent& event) {
  if (!pressed_) return Label::touchesCancelled(touches, event);
  // Ends the press without running its action.
  pressed_.reset();
  pressedInside_ = false;
  setNeedsDisplay();
}

}  // namespace ovra::platform

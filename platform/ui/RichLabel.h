// A label for attributed text with tappable highlights (runs carrying a TextHighlight),
// inline image attachments and glyph rectangles for a range. A tap on a highlight calls its
// tapAction with the run's range and current text; the run shows its pressed background
// while the finger is down.
//
//   AttributedString s("call 12345678901");
//   TextAttributes a;  a.highlight = std::make_shared<TextHighlight>(h);
//   s.addAttributes({5, 11}, a);
//   label->setAttributedText(s);
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/Label.h"

namespace ovra::platform {

class RichLabel : public Label {
  Q_OBJECT

 public:
  struct HighlightHit {
    TextRange range;
    std::shared_ptr<const TextHighlight> highlight;
  };

  explicit RichLabel(const QRectF& frame = QRectF());
  ~RichLabel() override;

  // The highlight run under point (bounds coordinates), if any.
  std::optional<HighlightHit> highlightAtPoint(const QPointF& point) const;
  // Rectangles covering the glyphs of range (bounds coordinates), one per line piece.
  std::vector<QRectF> glyphRectsForRange(TextRange range) const;
  // UTF-16 index of the character under point, or kNotFound.
  std::size_t characterIndexAtPoint(const QPointF& point) const;
  // The highlight being pressed, if any (tests and drawing).
  std::optional<TextRange> pressedRange() const;

  void draw(QPainter& painter) override;

  void touchesBegan(const Touches& touches, const TouchEvent& event) override;
  void touchesMoved(const Touches& touches, const TouchEvent& event) override;
  void touchesEnded(const Touches& touches, const TouchEvent& event) override;
  void touchesCancelled(const Touches& touches, const TouchEvent& event) override;

 private:
  std::optional<HighlightHit> pressed_;
  bool pressedInside_ = false;
};

}  // namespace ovra::platform

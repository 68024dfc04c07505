// A read-only text view: plain text with font, colour, alignment, a line limit and
// line-break modes, attributed text, or a text layout made elsewhere for its width. Centred
// vertically in its bounds. A label lays text out once per width: plain texts come from the
// shared TextLayoutCache, and a given layout is drawn as it is.
//
//   auto* label = parent->addSubview(std::make_unique<Label>(QRectF(10, 10, 200, 20)));
//   label->setFont(font);  // e.g. from the font alias table
//   label->setText("Hello");
//   rowLabel->setTextLayout(row.layout);  // a row's text as its layout model laid it out
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <memory>
#include <optional>

#include "platform/ui/AttributedString.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/View.h"

namespace ovra::platform {

class Label : public View {
  Q_OBJECT

 public:
  explicit Label(const QRectF& frame = QRectF());
  ~Label() override;

  QString text() const;
  void setText(const QString& text);
  // Attributed text wins over text, font and colour until setText is called again.
  AttributedString attributedText() const;
  void setAttributedText(const AttributedString& text);
  bool hasAttributedText() const { return attributed_.has_value() || given_; }
  // Shows a layout already made (its text and style): drawn as it is, never laid out again,
  // while the label is at least as wide as the text and no wider than the layout was laid out
  // for (TextLayout::fitsWidth); another width lays a copy out. Nothing is copied here. Text,
  // attributed text or a style change replace it. Null shows nothing.
  void setTextLayout(std::shared_ptr<const TextLayout> layout);
  const std::shared_ptr<const TextLayout>& textLayout() const { return given_; }

  QFont font() const { return style_.font; }
  void setFont(const QFont& font);
  QColor textColor() const { return style_.color; }
  void setTextColor(const QColor& color);
  TextAlignment textAlignment() const { return style_.alignment; }
  void setTextAlignment(TextAlignment alignment);
  int numberOfLines() const { return style_.numberOfLines; }
  void setNumberOfLines(int lines);  // 0: unlimited
  LineBreakMode lineBreakMode() const { return style_.lineBreakMode; }
  void setLineBreakMode(LineBreakMode mode);
  // Width sizeThatFits wraps at when asked for an unbounded size (0: none).
  double preferredMaxLayoutWidth() const { return preferredMaxLayoutWidth_; }
  void setPreferredMaxLayoutWidth(double width) { preferredMaxLayoutWidth_ = width; }

  QSizeF sizeThatFits(const QSizeF& size) const override;
  // Rectangle the text is drawn in (bounds coordinates).
  QRectF textRect() const;
  // Where the layout's origin sits in bounds coordinates (its lines may be centred or
  // right-aligned for a width other than the label's).
  QPointF textOrigin() const;
  void draw(QPainter& painter) override;
  std::string debugDescription() const override;

 protected:
  // The laid-out text for the current bounds (for subclasses' hit testing).
  const TextLayout& currentLayout() const;
  // The text laid out for width (<= 0: unlimited): the given layout, the last one when it
  // fits, else laid out now.
  const TextLayout& layoutFor(double width) const;
  void boundsSizeDidChange(const QSizeF& oldSize) override;
  void textDidChange();

 private:
  AttributedString content() const;
  bool hasText() const;
  // Before a style change: a given layout's text becomes the label's own attributed text.
  void takeOverGivenText();

  QString text_;
  std::optional<AttributedString> attributed_;
  std::shared_ptr<const TextLayout> given_;
  TextLayout::Style style_;
  double preferredMaxLayoutWidth_ = 0;
  // What the label drew or measured last: the given layout, a cached plain one or own_.
  mutable std::shared_ptr<const TextLayout> layout_;
  // Laid out by this label (attributed text, or a given text at another width).
  mutable std::shared_ptr<TextLayout> own_;
  mutable bool layoutStale_ = true;
};

}  // namespace ovra::platform

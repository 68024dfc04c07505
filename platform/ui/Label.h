// A read-only text view: plain text with font, colour, alignment, a line limit and
// line-break modes, or attributed text. Centred vertically in its bounds.
//
//   auto* label = parent->addSubview(std::make_unique<Label>(QRectF(10, 10, 200, 20)));
//   label->setFont(font);  // e.g. from the font alias table
//   label->setText("Hello");
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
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
  bool hasAttributedText() const { return attributed_.has_value(); }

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
  void draw(QPainter& painter) override;
  std::string debugDescription() const override;

 protected:
  // The laid-out text for the current bounds (for subclasses' hit testing).
  const TextLayout& currentLayout() const;
  void boundsSizeDidChange(const QSizeF& oldSize) override;
  void textDidChange();

 private:
  AttributedString content() const;

  QString text_;
  std::optional<AttributedString> attributed_;
  TextLayout::Style style_;
  double preferredMaxLayoutWidth_ = 0;
  mutable TextLayout layout_;
  mutable bool contentDirty_ = true;
  mutable TextLayout measure_;
  mutable bool measureDirty_ = true;
};

}  // namespace ovra::platform

/*
 * Holds text in one of three forms, a plain string, attributed text or a finished layout, and lays
 * it out only when something measures or draws it. Setters that change text or style end in
 * textDidChange, which drops the last layout and asks for a redraw. Measuring, drawing and the
 * geometry methods all go through layoutFor, and that const method writes the mutable layout
 * fields, so even a measurement changes what is kept.
 */
#include "platform/ui/Label.h"

#include <QPainter>
#include <limits>
#include <utility>

#include "platform/ui/FontAliases.h"
#include "platform/ui/TextLayoutCache.h"

namespace ovra::platform {

Label::Label(const QRectF& frame) : View(frame) {
  style_.font = FontAliases::shared().systemFont(17);
  setUserInteractionEnabled(false);
}

Label::~Label() = default;

QString Label::text() const {
  if (given_) return given_->text().string();
  return attributed_ ? attributed_->string() : text_;
}

bool Label::hasText() const {
  if (given_) return !given_->text().isEmpty();
  return attributed_ ? !attributed_->isEmpty() : !text_.isEmpty();
}

void Label::setText(const QString& text) {
  // With attributed text or a given layout in place, an equal string still goes on, since those
  // must be dropped.
  if (!attributed_ && !given_ && text == text_) return;
  attributed_.reset();
  given_.reset();
  text_ = text;
  textDidChange();
}

AttributedString Label::attributedText() const { return content(); }

void Label::setAttributedText(const AttributedString& text) {
  given_.reset();
  attributed_ = text;
  text_ = attributed_->string();
  textDidChange();
}

void Label::setTextLayout(std::shared_ptr<const TextLayout> layout) {
  if (layout == given_) return;
  if (!layout) {
    setText(QString());
    return;
  }
  attributed_.reset();
  text_.clear();
  // Taking the style too lets a relayout at another width look the same.
  style_ = layout->style();
  given_ = std::move(layout);
  textDidChange();
}

// The given layout is const and may be shared, so a new style cannot go into it.
void Label::takeOverGivenText() {
  if (!given_) return;
  attributed_ = given_->text();
  text_ = attributed_->string();
  given_.reset();
}

void Label::setFont(const QFont& font) {
  if (font == style_.font) return;
  takeOverGivenText();
  style_.font = font;
  textDidChange();
}

void Label::setTextColor(const QColor& color) {
  if (color == style_.color) return;
  takeOverGivenText();
  style_.color = color;
  textDidChange();
}

void Label::setTextAlignment(TextAlignment alignment) {
  if (alignment == style_.alignment) return;
  takeOverGivenText();
  style_.alignment = alignment;
  textDidChange();
}

void Label::setNumberOfLines(int lines) {
  // Clamped before the comparison, so -3 on an unlimited label changes nothing.
  lines = std::max(0, lines);
  if (lines == style_.numberOfLines) return;
  takeOverGivenText();
  style_.numberOfLines = lines;
  textDidChange();
}

void Label::setLineBreakMode(LineBreakMode mode) {
  if (mode == style_.lineBreakMode) return;
  takeOverGivenText();
  style_.lineBreakMode = mode;
  textDidChange();
}

void Label::textDidChange() {
  layoutStale_ = true;
  layout_.reset();
  setNeedsDisplay();
}

AttributedString Label::content() const {
  if (given_) return given_->text();
  if (attributed_) return *attributed_;
  return AttributedString(text_);
}

const TextLayout& Label::layoutFor(double width) const {
  if (given_ && given_->fitsWidth(width)) {
    // layoutStale_ stays as it is, because own_ may still hold an earlier text.
    layout_ = given_;
    return *layout_;
  }
  if (!layoutStale_ && layout_ && layout_->fitsWidth(width)) return *layout_;
  if (!given_ && !attributed_) {
    layout_ = TextLayoutCache::shared().layout(text_, style_, width);
    layoutStale_ = false;
    return *layout_;
  }
  // Attributed text, or a given text at a width its layout does not fit: laid out here, and
  // laid out again for the next width without copying the text anew.
  if (layoutStale_ || !own_) {
    own_ = std::make_shared<TextLayout>();
    own_->setText(content());
    own_->setStyle(style_);
    layoutStale_ = false;
  }
  // Lays out the same object again in place, so a reference returned earlier for another width
  // changes with it.
  own_->layout(width);
  layout_ = own_;
  return *layout_;
}

const TextLayout& Label::currentLayout() const { return layoutFor(bounds().width()); }

void Label::boundsSizeDidChange(const QSizeF& oldSize) {
  // No layout is dropped here; the next draw asks layoutFor, which checks the new width.
  View::boundsSizeDidChange(oldSize);
  setNeedsDisplay();
}

QSizeF Label::sizeThatFits(const QSizeF& size) const {
  double width = size.width();
  // With a preferred width of 120, a width of 0 wraps at 120; without one, 0 goes on as unlimited.
  if (width <= 0 || width >= std::numeric_limits<double>::max() / 2) {
    width = preferredMaxLayoutWidth_ > 0 ? preferredMaxLayoutWidth_ : 0;
  }
  QSizeF used = layoutFor(width).usedSize();
  if (size.height() > 0 && used.height() > size.height()) used.setHeight(size.height());
  return used;
}

QRectF Label::textRect() const {
  const TextLayout& layout = currentLayout();
  const QRectF b = bounds();
  // Text 20 high in bounds 50 high starts 15 down; text 80 high is capped at 50 and starts at the
  // top.
  const double h = std::min(layout.usedSize().height(), b.height());
  return QRectF(b.left(), b.top() + (b.height() - h) / 2, b.width(), h);
}

QPointF Label::textOrigin() const {
  return textRect().topLeft() + QPointF(currentLayout().offsetForWidth(bounds().width()), 0);
}

void Label::draw(QPainter& painter) {
  if (!hasText()) return;
  const TextLayout& layout = currentLayout();
  painter.save();
  // The layout can be taller than textRect reports, so the clip cuts what falls outside the
  // bounds.
  painter.setClipRect(bounds(), Qt::IntersectClip);
  layout.draw(painter, textOrigin());
  painter.restore();
}

std::string Label::debugDescription() const { return "text=\"" + text().toStdString() + "\""; }

}  // namespace ovra::platform

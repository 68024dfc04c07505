#include "platform/ui/Label.h"

#include <QPainter>
#include <limits>

#include "platform/ui/FontAliases.h"

namespace ovra::platform {

Label::Label(const QRectF& frame) : View(frame) {
  style_.font = FontAliases::shared().systemFont(17);
  setUserInteractionEnabled(false);
}

Label::~Label() = default;

QString Label::text() const { return attributed_ ? attributed_->string() : text_; }

void Label::setText(const QString& text) {
  if (!attributed_ && text == text_) return;
  attributed_.reset();
  text_ = text;
  textDidChange();
}

AttributedString Label::attributedText() const { return content(); }

void Label::setAttributedText(const AttributedString& text) {
  attributed_ = text;
  text_ = text.string();
  textDidChange();
}

void Label::setFont(const QFont& font) {
  style_.font = font;
  textDidChange();
}

void Label::setTextColor(const QColor& color) {
  style_.color = color;
  textDidChange();
}

void Label::setTextAlignment(TextAlignment alignment) {
  style_.alignment = alignment;
  textDidChange();
}

void Label::setNumberOfLines(int lines) {
  style_.numberOfLines = std::max(0, lines);
  textDidChange();
}

void Label::setLineBreakMode(LineBreakMode mode) {
  style_.lineBreakMode = mode;
  textDidChange();
}

void Label::textDidChange() {
  contentDirty_ = true;
  measureDirty_ = true;
  setNeedsDisplay();
}

AttributedString Label::content() const {
  if (attributed_) return *attributed_;
  return AttributedString(text_);
}

const TextLayout& Label::currentLayout() const {
  if (contentDirty_) {
    layout_.setText(content());
    layout_.setStyle(style_);
    contentDirty_ = false;
  }
  layout_.layout(bounds().width());
  return layout_;
}

void Label::boundsSizeDidChange(const QSizeF& oldSize) {
  View::boundsSizeDidChange(oldSize);
  setNeedsDisplay();
}

QSizeF Label::sizeThatFits(const QSizeF& size) const {
  if (measureDirty_) {
    measure_.setText(content());
    measure_.setStyle(style_);
    measureDirty_ = false;
  }
  double width = size.width();
  if (width <= 0 || width >= std::numeric_limits<double>::max() / 2) {
    width = preferredMaxLayoutWidth_ > 0 ? preferredMaxLayoutWidth_ : 0;
  }
  measure_.layout(width);
  QSizeF used = measure_.usedSize();
  if (size.height() > 0 && used.height() > size.height()) used.setHeight(size.height());
  return used;
}

QRectF Label::textRect() const {
  const TextLayout& layout = currentLayout();
  const QRectF b = bounds();
  const double h = std::min(layout.usedSize().height(), b.height());
  return QRectF(b.left(), b.top() + (b.height() - h) / 2, b.width(), h);
}

void Label::draw(QPainter& painter) {
  if (text().isEmpty()) return;
  const TextLayout& layout = currentLayout();
  const QRectF rect = textRect();
  painter.save();
  painter.setClipRect(bounds(), Qt::IntersectClip);
  layout.draw(painter, rect.topLeft());
  painter.restore();
}

std::string Label::debugDescription() const { return "text=\"" + text().toStdString() + "\""; }

}  // namespace ovra::platform

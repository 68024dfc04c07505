#include "platform/ui/TextLayout.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>

#include "platform/foundation/WorkMeter.h"
#include "platform/ui/AttachmentRenderer.h"
#include "platform/ui/LineBreaks.h"

namespace ovra::platform {
namespace {

Qt::Alignment toQt(TextAlignment a) {
  switch (a) {
    case TextAlignment::Center:
      return Qt::AlignHCenter;
    case TextAlignment::Right:
      return Qt::AlignRight | Qt::AlignAbsolute;
    case TextAlignment::Justified:
      return Qt::AlignJustify;
    case TextAlignment::Left:
      return Qt::AlignLeft | Qt::AlignAbsolute;
    case TextAlignment::Natural:
      break;
  }
  return Qt::AlignLeft;
}

const QString kEllipsis = QStringLiteral("\u2026");

}  // namespace

TextLayout::TextLayout() = default;
TextLayout::~TextLayout() = default;

void TextLayout::setText(const AttributedString& text) {
  text_ = text;
  dirty_ = true;
}

void TextLayout::setStyle(const Style& style) {
  style_ = style;
  dirty_ = true;
}

void TextLayout::rebuild() {
  doc_.reset(text_.document().clone());
  doc_->setResourceProvider([](const QUrl&) { return QVariant(QImage()); });
  doc_->setDocumentMargin(0);
  doc_->setUndoRedoEnabled(false);
  doc_->setDefaultFont(style_.font);
  QTextOption option(toQt(style_.alignment));
  if (style_.numberOfLines == 1) {
    option.setWrapMode(QTextOption::NoWrap);
  } else if (style_.lineBreakMode == LineBreakMode::CharWrap) {
    option.setWrapMode(QTextOption::WrapAnywhere);
  } else {
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  }
  doc_->setDefaultTextOption(option);
  if (option.wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere) keepBracketsWhole();
  AttachmentRenderer::install(*doc_);
}

void TextLayout::keepBracketsWhole() {
  const QString text = doc_->toPlainText();
  const std::vector<qsizetype> spaces = linebreaks::bracketSpaces(text);
  if (spaces.empty()) return;
  // Character by character, each with the format it had.
  QTextCursor cursor(doc_.get());
  for (const qsizetype i : spaces) {
    cursor.setPosition(static_cast<int>(i));
    cursor.setPosition(static_cast<int>(i) + 1, QTextCursor::KeepAnchor);
    cursor.insertText(QString(QChar(0x00A0)), cursor.charFormat());
  }
}

void TextLayout::elideInside(double width) {
  const QTextBlock block = doc_->begin();
  if (!block.isValid() || block.next().isValid() || !block.layout() ||
      block.layout()->lineCount() != 1) {
    return;
  }
  if (block.layout()->lineAt(0).naturalTextWidth() <= width + 0.5) return;
  const QString text = block.text();
  if (text.contains(QChar::ObjectReplacementCharacter)) return;  // pictures stay whole
  QTextCursor cursor(doc_.get());
  cursor.movePosition(QTextCursor::NextCharacter);
  const QTextCharFormat format = cursor.charFormat();
  const QFont font = format.font().resolve(style_.font);
  const Qt::TextElideMode mode =
      style_.lineBreakMode == LineBreakMode::TruncateHead ? Qt::ElideLeft : Qt::ElideMiddle;
  const QString shortened = QFontMetricsF(font).elidedText(text, mode, width);
  cursor.select(QTextCursor::Document);
  cursor.insertText(shortened, format);
  elided_ = true;
}

void TextLayout::layout(double width) {
  if (!dirty_ && width == width_) return;
  const bool inside = style_.numberOfLines == 1 && width > 0 &&
                      (style_.lineBreakMode == LineBreakMode::TruncateMiddle ||
                       style_.lineBreakMode == LineBreakMode::TruncateHead);
  // A shortened copy fits one width only: start again from the whole text.
  if (dirty_ || !doc_ || elided_) rebuild();
  dirty_ = false;
  elided_ = false;
  width_ = width;
  doc_->setTextWidth(width > 0 ? width : -1);
  WorkMeter::addTextCharacters(doc_->characterCount());
  if (inside) elideInside(width);
  QAbstractTextDocumentLayout* layout = doc_->documentLayout();
  int lines = 0;
  double maxWidth = 0;
  double bottom = 0;
  truncated_ = false;
  const int limit = style_.numberOfLines;
  for (QTextBlock block = doc_->begin(); block.isValid(); block = block.next()) {
    const QRectF blockRect = layout->blockBoundingRect(block);
    QTextLayout* tl = block.layout();
    for (int i = 0; i < tl->lineCount(); ++i) {
      if (limit > 0 && lines >= limit) {
        truncated_ = true;
        break;
      }
      const QTextLine line = tl->lineAt(i);
      ++lines;
      maxWidth = std::max(maxWidth, line.naturalTextWidth());
      bottom = blockRect.top() + line.y() + line.height();
      lastLine_ = QRectF(blockRect.left() + line.x(), blockRect.top() + line.y(),
                         line.naturalTextWidth(), line.height());
      if (width > 0 && line.naturalTextWidth() > width + 0.5) truncated_ = true;
    }
    if (limit > 0 && lines >= limit && block.next().isValid()) truncated_ = true;
    if (truncated_ && limit > 0 && lines >= limit) break;
  }
  if (elided_) truncated_ = true;
  visibleLines_ = lines;
  clipBottom_ = bottom;
  used_ = QSizeF(std::ceil(width > 0 ? std::min(maxWidth, width) : maxWidth), std::ceil(bottom));
}

void TextLayout::draw(QPainter& painter, const QPointF& origin) const {
  if (!doc_) return;
  painter.save();
  painter.translate(origin);
  const double w = width_ > 0 ? width_ : used_.width();
  QAbstractTextDocumentLayout::PaintContext ctx;
  ctx.palette.setColor(QPalette::Text, style_.color);
  ctx.clip = QRectF(0, 0, std::max(w, lastLine_.right()) + 1, clipBottom_);
  const bool ellipsis = truncated_ && !elided_ &&
                        (style_.lineBreakMode == LineBreakMode::TruncateTail ||
                         style_.lineBreakMode == LineBreakMode::TruncateMiddle ||
                         style_.lineBreakMode == LineBreakMode::TruncateHead);
  QRegion clip(ctx.clip.toAlignedRect());
  double ellipsisX = 0;
  if (ellipsis) {
    const QFontMetricsF fm(style_.font);
    ellipsisX = std::max(0.0, std::min(lastLine_.right(), w) - fm.horizontalAdvance(kEllipsis));
    clip = QRegion(QRectF(0, 0, w + 1, lastLine_.top()).toAlignedRect())
               .united(QRectF(0, lastLine_.top(), ellipsisX, lastLine_.height()).toAlignedRect());
  }
  painter.setClipRegion(clip, Qt::IntersectClip);
  doc_->documentLayout()->draw(&painter, ctx);
  if (ellipsis) {
    painter.setClipping(false);
    painter.setFont(style_.font);
    painter.setPen(style_.color);
    const QFontMetricsF fm(style_.font);
    painter.drawText(QPointF(ellipsisX, lastLine_.top() + fm.ascent()), kEllipsis);
  }
  painter.restore();
}

std::size_t TextLayout::characterIndexAt(const QPointF& point) const {
  if (!doc_ || point.y() < 0 || point.y() >= clipBottom_) return kNotFound;
  QAbstractTextDocumentLayout* layout = doc_->documentLayout();
  for (QTextBlock block = doc_->begin(); block.isValid(); block = block.next()) {
    const QRectF blockRect = layout->blockBoundingRect(block);
    if (point.y() < blockRect.top() || point.y() >= blockRect.bottom()) continue;
    QTextLayout* tl = block.layout();
    for (int i = 0; i < tl->lineCount(); ++i) {
      const QTextLine line = tl->lineAt(i);
      const double top = blockRect.top() + line.y();
      if (point.y() < top || point.y() >= top + line.height()) continue;
      const double x = point.x() - blockRect.left();
      if (x < line.x() || x > line.x() + line.naturalTextWidth()) return kNotFound;
      const int cursor = line.xToCursor(x, QTextLine::CursorOnCharacter);
      const int end = line.textStart() + line.textLength();
      if (cursor < line.textStart() || cursor >= end) return kNotFound;
      return static_cast<std::size_t>(block.position() + cursor);
    }
  }
  return kNotFound;
}

std::vector<QRectF> TextLayout::rectsForRange(TextRange range) const {
  std::vector<QRectF> out;
  if (!doc_ || !range.found() || range.length == 0) return out;
  QAbstractTextDocumentLayout* layout = doc_->documentLayout();
  for (QTextBlock block = doc_->begin(); block.isValid(); block = block.next()) {
    const auto pos = static_cast<std::size_t>(block.position());
    if (pos >= range.end()) break;
    if (pos + static_cast<std::size_t>(block.length()) <= range.location) continue;
    const QRectF blockRect = layout->blockBoundingRect(block);
    QTextLayout* tl = block.layout();
    for (int i = 0; i < tl->lineCount(); ++i) {
      const QTextLine line = tl->lineAt(i);
      const std::size_t ls = pos + static_cast<std::size_t>(line.textStart());
      const std::size_t le = ls + static_cast<std::size_t>(line.textLength());
      const std::size_t s = std::max(ls, range.location), e = std::min(le, range.end());
      if (s >= e) continue;
      const double top = blockRect.top() + line.y();
      if (top >= clipBottom_) return out;
      const double x1 = line.cursorToX(static_cast<int>(s - pos));
      const double x2 = line.cursorToX(static_cast<int>(e - pos));
      out.emplace_back(blockRect.left() + std::min(x1, x2), top, std::abs(x2 - x1), line.height());
    }
  }
  return out;
}

double TextLayout::lineLimitBottom() const { return clipBottom_; }

}  // namespace ovra::platform

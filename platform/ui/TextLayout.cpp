#include "platform/ui/TextLayout.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextOption>
#include <QTextTable>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <utility>

#include "platform/foundation/WorkMeter.h"
#include "platform/ui/AttachmentRenderer.h"
#include "platform/ui/EmojiLayoutFace.h"
#include "platform/ui/LineBreaks.h"
#include "platform/ui/LongRunLines.h"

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
// What one UTF-16 unit, one line and one layout hold once laid out (approximateBytes): the
// text and its shaped glyphs. Measured with the heap: 35 bytes a unit in one script (Latin,
// CJK or emoji alike), 61 where the script changes at every other character; the count errs
// high.
constexpr std::size_t kBytesPerUnit = 64;
constexpr std::size_t kBytesPerLine = 64;
constexpr std::size_t kBytesPerLayout = 1024;
// A document keeps formats, blocks and a layout of its own per paragraph on top.
constexpr std::size_t kBytesPerDocument = 4096;
// A plain line without a width is laid out this wide (and again at its own width when aligned).
constexpr double kUnlimitedLine = 1e7;
// A one-line text cut to its width keeps this many lines' heights beyond the width, for the
// glyphs that shape differently next to the cut.
constexpr double kCutMarginLines = 2;

// The units of text, from its start or from its end, in the first of parts twice as long each
// time, from first units on, for which wide(part) holds; text.size() when none shorter does, or
// when the text is not four times first (laid out whole at once at no more cost). Surrogate
// pairs stay whole.
template <class Wide>
qsizetype firstWidePart(const QString& text, qsizetype first, bool fromEnd, Wide wide) {
  first = std::max<qsizetype>(first, 1);
  if (text.size() <= 4 * first) return text.size();
  for (qsizetype k = first; k < text.size(); k *= 2) {
    qsizetype cut = k;
    if (!fromEnd && text[cut - 1].isHighSurrogate()) ++cut;
    if (fromEnd && text[text.size() - cut].isLowSurrogate()) ++cut;
    if (cut >= text.size()) break;
    if (wide(cut)) return cut;
  }
  return text.size();
}

// Whether a document laid out with option a needs no new layout for option b.
bool optionsLayOutAlike(const QTextOption& a, const QTextOption& b) {
  return a.alignment() == b.alignment() && a.wrapMode() == b.wrapMode() && a.flags() == b.flags() &&
         a.textDirection() == b.textDirection() && a.tabStopDistance() == b.tabStopDistance() &&
         a.tabs() == b.tabs() && a.useDesignMetrics() == b.useDesignMetrics();
}

}  // namespace

TextLayout::TextLayout() = default;
TextLayout::~TextLayout() = default;

void TextLayout::setText(AttributedString text) {
  text_ = std::move(text);
  plain_ = false;
  plainText_.clear();
  lines_.reset();
  doc_ = nullptr;
  copy_.reset();
  breaks_ = LongRunBreaks();
  dirty_ = true;
}

void TextLayout::setPlainText(const QString& text) {
  text_ = AttributedString();
  plain_ = true;
  plainTextMade_ = false;
  plainText_ = text;
  lines_.reset();
  doc_ = nullptr;
  copy_.reset();
  breaks_ = LongRunBreaks();
  dirty_ = true;
}

const AttributedString& TextLayout::text() const {
  if (plain_ && !plainTextMade_) {
    text_ = AttributedString(plainText_);
    plainTextMade_ = true;
  }
  return text_;
}

void TextLayout::setStyle(const Style& style) {
  style_ = style;
  dirty_ = true;
}

QTextOption TextLayout::textOption() const {
  QTextOption option(toQt(style_.alignment));
  if (style_.numberOfLines == 1) {
    option.setWrapMode(QTextOption::NoWrap);
  } else if (style_.lineBreakMode == LineBreakMode::CharWrap) {
    option.setWrapMode(QTextOption::WrapAnywhere);
  } else {
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  }
  return option;
}

bool TextLayout::wrapsAtWords() const {
  return style_.numberOfLines != 1 && style_.lineBreakMode != LineBreakMode::CharWrap;
}

LongRunBreaks TextLayout::longRunBreaks(const QString& shown, double width) const {
  if (!wrapsAtWords() || width <= 0) return {};
  QTextCursor cursor(const_cast<QTextDocument*>(&text_.document()));
  return LongRunBreaks::find(shown, width, [&](qsizetype index) {
    cursor.setPosition(static_cast<int>(index) + 1);
    return cursor.charFormat().font().resolve(style_.font);
  });
}

void TextLayout::rebuild(double width, bool brackets, LongRunBreaks breaks) {
  const QTextOption option = textOption();
  const bool mayShorten =
      style_.numberOfLines == 1 && (style_.lineBreakMode == LineBreakMode::TruncateMiddle ||
                                    style_.lineBreakMode == LineBreakMode::TruncateHead);
  AttributedString shown;
  tablesFitted_ = false;
  cut_ = cutsToWidth(width) && documentShownInWidth(width, mayShorten, shown);
  breaks_ = std::move(breaks);
  // Laid out in the text's own document unless its characters change for the layout (kept
  // brackets, breaks in a long run, a shortened line, a line cut to its width): text() stays
  // what was given, and no copy is made.
  // Characters Qt would draw from the colour emoji face are laid out in its stand-in, which
  // changes their formats: in a copy too.
  const AttributedString& source = cut_ ? shown : text_;
  const bool standIn = EmojiLayoutFace::hasColourRanges(source.document(), style_.font);
  if (brackets || !breaks_.empty() || mayShorten || cut_ || standIn || fitsTables_) {
    copy_.reset(source.document().clone());
    copy_->setResourceProvider([](const QUrl&) { return QVariant(QImage()); });
    copy_->setDocumentMargin(0);
    copy_->setUndoRedoEnabled(false);
    doc_ = copy_.get();
  } else {
    copy_.reset();
    doc_ = &text_.documentForLayout();
  }
  // Each of these lays a document that has a layout out again whole: only what changed.
  if (doc_->defaultFont() != style_.font) doc_->setDefaultFont(style_.font);
  if (!optionsLayOutAlike(doc_->defaultTextOption(), option)) doc_->setDefaultTextOption(option);
  if (standIn) EmojiLayoutFace::useStandIn(*doc_, 0, doc_->characterCount());
  if (brackets) keepBracketsWhole();
  breaks_.insertInto(*doc_);
  // Before the layout is made: making it lays the document out at the width it has.
  setTextWidth(width);
  AttachmentRenderer::install(*doc_);
}

void TextLayout::setTextWidth(double width) {
  const double textWidth = width > 0 ? width : -1;
  if (doc_->textWidth() != textWidth) doc_->setTextWidth(textWidth);
}

void TextLayout::keepBracketsWhole() {
  const QString text = doc_->toPlainText();
  const std::vector<qsizetype> spaces = linebreaks::bracketSpaces(text);
  if (spaces.empty()) return;
  // Character by character, each with the format it had.
  QTextCursor cursor(doc_);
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
  QTextCursor cursor(doc_);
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
  const bool changed = dirty_;
  dirty_ = false;
  width_ = width;
  WorkMeter::addTextLayouts(1);
  plain_ ? layOutPlain(width) : layOutDocument(width, changed);
  int lines = 0;
  double maxWidth = 0;
  double bottom = 0;
  truncated_ = false;
  const int limit = style_.numberOfLines;
  // A paragraph aligned its own way has its lines placed within the width they were laid out
  // in, and they are drawn there; the label's alignment moves the whole box (offsetForWidth).
  const auto horizontal = [](Qt::Alignment a) {
    return a & Qt::AlignHorizontal_Mask & ~Qt::Alignment(Qt::AlignAbsolute);
  };
  const Qt::Alignment boxAlignment = horizontal(textOption().alignment());
  QTextBlock block = doc_ && !lines_ ? doc_->begin() : QTextBlock();
  int blockAt = -1;
  bool aligned = false;
  const auto lineRight = [&](const QTextLine& line, const QPointF& at, int position) {
    if (lines_) return line.naturalTextWidth();
    if (position != blockAt) {
      while (block.isValid() && block.position() < position) block = block.next();
      blockAt = position;
      const QTextBlockFormat format = block.isValid() ? block.blockFormat() : QTextBlockFormat();
      aligned = format.hasProperty(QTextFormat::BlockAlignment) &&
                horizontal(format.alignment()) != boxAlignment;
    }
    if (aligned) return at.x() + line.naturalTextRect().right();
    return at.x() + line.x() + line.naturalTextWidth();
  };
  forEachLine([&](const QTextLine& line, const QPointF& at, int position) {
    if (limit > 0 && lines >= limit) {
      truncated_ = true;
      return false;
    }
    ++lines;
    maxWidth = std::max(maxWidth, lineRight(line, at, position));
    bottom = at.y() + line.y() + line.height();
    lastLine_ =
        QRectF(at.x() + line.x(), at.y() + line.y(), line.naturalTextWidth(), line.height());
    lastLineBlock_ = position;
    lastLineNumber_ = line.lineNumber();
    if (width > 0 && line.naturalTextWidth() > width + 0.5) truncated_ = true;
    return true;
  });
  if (elided_) truncated_ = true;
  if (doc_ && !lines_) maxWidth = std::max(maxWidth, framesRight(bottom));
  visibleLines_ = lines;
  clipBottom_ = bottom;
  used_ = QSizeF(std::ceil(width > 0 ? std::min(maxWidth, width) : maxWidth), std::ceil(bottom));
  ellipsisRect_ = placeEllipsis();
}

double TextLayout::framesRight(double bottom) const {
  // Tables draw their borders and cell padding beyond the lines they hold.
  QAbstractTextDocumentLayout* layout = doc_->documentLayout();
  double right = 0;
  const QList<QTextFrame*> top = doc_->rootFrame()->childFrames();
  std::vector<QTextFrame*> frames(top.begin(), top.end());
  while (!frames.empty()) {
    QTextFrame* frame = frames.back();
    frames.pop_back();
    const QRectF box = layout->frameBoundingRect(frame);
    if (box.top() >= bottom) continue;  // below the last line shown
    right = std::max(right, box.right());
    for (QTextFrame* child : frame->childFrames()) frames.push_back(child);
  }
  return right;
}

bool TextLayout::documentShownInWidth(double width, bool keepEnd, AttributedString& shown) const {
  const QString characters = text_.string();
  const double enough = width + kCutMarginLines * QFontMetricsF(style_.font).height();
  // Laid out on one line as this layout would lay it out.
  const auto wide = [&](AttributedString measured, bool* lineBreak) {
    QTextDocument& doc = measured.documentForLayout();
    doc.setDefaultFont(style_.font);
    doc.setDefaultTextOption(textOption());
    EmojiLayoutFace::useStandIn(doc, 0, doc.characterCount());
    AttachmentRenderer::install(doc);
    WorkMeter::addTextCharacters(doc.characterCount());
    doc.documentLayout()->documentSize();
    const QTextBlock first = doc.begin();
    const QTextLayout* line = first.layout();
    *lineBreak = first.next().isValid() || line->lineCount() > 1;
    return *lineBreak || (line->lineCount() == 1 && line->lineAt(0).naturalTextWidth() > enough);
  };
  const auto first =
      static_cast<qsizetype>(width / std::max(1.0, QFontMetricsF(style_.font).averageCharWidth()));
  bool lineBreak = false;
  const qsizetype head = firstWidePart(characters, first, false, [&](qsizetype k) {
    return wide(text_.substring({0, std::size_t(k)}), &lineBreak);
  });
  if (head >= characters.size()) return false;
  shown = text_.substring({0, std::size_t(head)});
  // The middle or the head is cut from one paragraph without pictures only (elideInside).
  const bool ends = keepEnd && !lineBreak && !characters.contains(QChar(u'\n')) &&
                    !characters.contains(QChar::ObjectReplacementCharacter) &&
                    !characters.contains(QChar::LineSeparator);
  if (!ends) return true;
  bool ignored = false;
  const qsizetype tail = firstWidePart(characters, first, true, [&](qsizetype k) {
    return wide(text_.substring({std::size_t(characters.size() - k), std::size_t(k)}), &ignored);
  });
  if (head + tail >= characters.size()) return false;
  shown.append(text_.substring({std::size_t(characters.size() - tail), std::size_t(tail)}));
  return true;
}

void TextLayout::layOutDocument(double width, bool changed) {
  const bool inside = style_.numberOfLines == 1 && width > 0 &&
                      (style_.lineBreakMode == LineBreakMode::TruncateMiddle ||
                       style_.lineBreakMode == LineBreakMode::TruncateHead);
  // Runs longer than a line break where the width puts them (LongRunBreaks).
  bool brackets = false;
  LongRunBreaks breaks;
  if (wrapsAtWords()) {
    QString characters = text_.document().toRawText();
    const std::vector<qsizetype> spaces = linebreaks::bracketSpaces(characters);
    brackets = !spaces.empty();
    for (const qsizetype i : spaces) characters[i] = QChar(0x00A0);
    breaks = longRunBreaks(characters, width);
  }
  // A shortened or cut copy fits one width only: start again from the whole text.
  if (changed || !doc_ || elided_ || cut_ || tablesFitted_ || breaks != breaks_) {
    rebuild(width, brackets, std::move(breaks));
  }
  elided_ = false;
  setTextWidth(width);
  WorkMeter::addTextCharacters(doc_->characterCount());
  if (inside) elideInside(width);
  if (width > 0 && !tablesWiderThan(width).empty()) {
    // Their widths change in a copy only: text() stays what was given.
    if (!copy_) {
      fitsTables_ = true;
      rebuild(width, brackets, LongRunBreaks(breaks_));
    }
    fitTablesIn(width);
  }
  if (width > 0 && textOption().wrapMode() != QTextOption::NoWrap) {
    keepPicturesWithClosingMarks(width);
  }
}

namespace {

// Whether a table's own width or one of its columns' is set, not taken from its cells.
bool hasSetWidths(const QTextTable& table) {
  const QTextTableFormat format = table.format();
  if (format.width().type() != QTextLength::VariableLength) return true;
  const QList<QTextLength> columns = format.columnWidthConstraints();
  return std::any_of(columns.begin(), columns.end(), [](const QTextLength& column) {
    return column.type() != QTextLength::VariableLength;
  });
}

}  // namespace

std::vector<QTextTable*> TextLayout::tablesWiderThan(double width) const {
  std::vector<QTextTable*> wide;
  if (doc_->rootFrame()->childFrames().isEmpty()) return wide;
  QAbstractTextDocumentLayout* layout = doc_->documentLayout();
  const QList<QTextFrame*> top = doc_->rootFrame()->childFrames();
  std::vector<QTextFrame*> frames(top.begin(), top.end());
  while (!frames.empty()) {
    QTextFrame* frame = frames.back();
    frames.pop_back();
    auto* table = qobject_cast<QTextTable*>(frame);
    if (table && hasSetWidths(*table) && layout->frameBoundingRect(frame).right() > width + 0.5) {
      wide.push_back(table);
    }
    for (QTextFrame* child : frame->childFrames()) frames.push_back(child);
  }
  return wide;
}

void TextLayout::fitTablesIn(double width) {
  // A table whose set widths pass the width would be drawn past it and clipped: its columns
  // take the width their cells need instead, within the width.
  for (QTextTable* table : tablesWiderThan(width)) {
    QTextTableFormat format = table->format();
    QList<QTextLength> columns = format.columnWidthConstraints();
    double set = 0;
    for (const QTextLength& column : columns) {
      if (column.type() == QTextLength::FixedLength) set += column.rawValue();
    }
    if (format.width().type() == QTextLength::FixedLength) {
      set = std::max(set, format.width().rawValue());
    }
    // Its set columns keep their shares of it: the table is laid out at the whole width.
    for (QTextLength& column : columns) {
      if (column.type() == QTextLength::FixedLength && set > 0) {
        column = QTextLength(QTextLength::PercentageLength, 100 * column.rawValue() / set);
      }
    }
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    format.setColumnWidthConstraints(columns);
    table->setFormat(format);
    tablesFitted_ = true;
  }
}

void TextLayout::keepPicturesWithClosingMarks(double width) {
  const auto breaksBadly = [](const QString& text, int end) {
    return end > 1 && end < text.size() && text[end - 1] == QChar::ObjectReplacementCharacter &&
           linebreaks::closesLine(text[end]);
  };
  doc_->documentLayout();  // laid out now
  for (QTextBlock block = doc_->begin(); block.isValid(); block = block.next()) {
    QTextLayout* tl = block.layout();
    const QString text = block.text();
    bool bad = false;
    for (int i = 0; i + 1 < tl->lineCount() && !bad; ++i) {
      const QTextLine line = tl->lineAt(i);
      bad = breaksBadly(text, line.textStart() + line.textLength());
    }
    if (!bad) continue;
    const int lines = tl->lineCount();
    const double lineWidth = tl->lineAt(0).width();
    tl->beginLayout();
    double y = 0;
    for (QTextLine line = tl->createLine(); line.isValid(); line = tl->createLine()) {
      line.setLineWidth(lineWidth > 0 ? lineWidth : width);
      const int length = line.textLength();
      if (length > 1 && breaksBadly(text, line.textStart() + length)) {
        line.setNumColumns(length - 1);
      }
      line.setLeadingIncluded(true);
      line.setPosition(QPointF(0, y));
      y += line.height();
    }
    tl->endLayout();
    // A paragraph that grew a line pushes those under it down, which only the document's own
    // layout does: give a middle paragraph back to it.
    if (tl->lineCount() != lines && block.next().isValid()) {
      doc_->markContentsDirty(block.position(), block.length());
      doc_->documentLayout();
    }
  }
}

QString TextLayout::plainShownInWidth(const QString& text, double width, bool keepEnd) const {
  const QFontMetricsF metrics(style_.font);
  const double enough = width + kCutMarginLines * metrics.height();
  const auto first = static_cast<qsizetype>(width / std::max(1.0, metrics.averageCharWidth()));
  const qsizetype lineBreak = text.indexOf(QChar::LineSeparator);
  const auto wide = [&](const QString& part) {
    WorkMeter::addTextCharacters(part.size());
    return EmojiLayoutFace::horizontalAdvance(part, style_.font) > enough;
  };
  const qsizetype head = firstWidePart(text, first, false, [&](qsizetype k) {
    // A line break within shows the line before it: keep one character after it.
    return (lineBreak >= 0 && lineBreak + 1 < k) || wide(text.left(k));
  });
  const qsizetype kept = lineBreak >= 0 ? std::min(head, lineBreak + 2) : head;
  if (kept >= text.size()) return text;
  // The middle or the head is cut from a text of one line only (layOutPlain).
  if (!keepEnd || lineBreak >= 0) return text.left(kept);
  const qsizetype tail =
      firstWidePart(text, first, true, [&](qsizetype k) { return wide(text.right(k)); });
  if (kept + tail >= text.size()) return text;
  return text.left(kept) + text.right(tail);
}

void TextLayout::layOutPlain(double width) {
  QString shown = plainText_;
  // One paragraph of lines: a new line breaks the line as a paragraph break would.
  shown.replace(QChar(u'\n'), QChar::LineSeparator);
  const QTextOption option = textOption();
  if (option.wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere) {
    shown = linebreaks::keepBracketsWhole(std::move(shown));
  }
  const bool inside = style_.numberOfLines == 1 && width > 0 &&
                      (style_.lineBreakMode == LineBreakMode::TruncateMiddle ||
                       style_.lineBreakMode == LineBreakMode::TruncateHead);
  if (cutsToWidth(width)) {
    const qsizetype whole = shown.size();
    shown = plainShownInWidth(shown, width, inside);
    cut_ = shown.size() < whole;
  } else {
    cut_ = false;
  }
  WorkMeter::addTextCharacters(shown.size());
  elided_ = false;
  breakPlainLines(shown, option, width);
  if (inside && lines_->lineCount() == 1 && lines_->lineAt(0).naturalTextWidth() > width + 0.5 &&
      !shown.contains(QChar::LineSeparator)) {
    const Qt::TextElideMode mode =
        style_.lineBreakMode == LineBreakMode::TruncateHead ? Qt::ElideLeft : Qt::ElideMiddle;
    breakPlainLines(QFontMetricsF(style_.font).elidedText(shown, mode, width), option, width);
    elided_ = true;
  }
}

void TextLayout::breakPlainLines(const QString& text, const QTextOption& option, double width) {
  const QList<QTextLayout::FormatRange> standIn =
      EmojiLayoutFace::standInFormats(text, style_.font);
  const auto lineBreak = [&](double lineWidth) {
    lines_ = std::make_unique<QTextLayout>(text, style_.font);
    if (!standIn.isEmpty()) lines_->setFormats(standIn);
    lines_->setTextOption(option);
    lines_->setCacheEnabled(true);  // drawn as shaped here, never shaped again
    double y = 0;
    double widest = 0;
    LongRunLines::layOut(*lines_, lineWidth, [&](QTextLine& line) {
      // As a document lays its lines out.
      line.setLeadingIncluded(true);
      line.setPosition(QPointF(0, y));
      y += line.height();
      widest = std::max(widest, line.naturalTextWidth());
    });
    return widest;
  };
  const double widest = lineBreak(width > 0 ? width : kUnlimitedLine);
  const bool leftAligned =
      style_.alignment == TextAlignment::Left || style_.alignment == TextAlignment::Natural;
  // Without a width, aligned lines are placed within the widest one.
  if (width <= 0 && !leftAligned) lineBreak(widest);
}

template <class Visit>
void TextLayout::forEachLine(Visit visit) const {
  if (lines_) {
    for (int i = 0; i < lines_->lineCount(); ++i) {
      if (!visit(lines_->lineAt(i), QPointF(0, 0), 0)) return;
    }
    return;
  }
  if (!doc_) return;
  QAbstractTextDocumentLayout* layout = doc_->documentLayout();
  for (QTextBlock block = doc_->begin(); block.isValid(); block = block.next()) {
    const QPointF at = layout->blockBoundingRect(block).topLeft();
    QTextLayout* tl = block.layout();
    for (int i = 0; i < tl->lineCount(); ++i) {
      if (!visit(tl->lineAt(i), at, block.position())) return;
    }
  }
}

namespace {

// The first line of a paragraph that is not before the place sought: its lines follow each
// other down the page and along the text, so before(line) holds for a leading run of them.
template <class Before>
int firstLineNotBefore(const QTextLayout& paragraph, Before before) {
  int low = 0;
  int high = paragraph.lineCount();
  while (low < high) {
    const int mid = low + (high - low) / 2;
    if (before(paragraph.lineAt(mid))) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return low;
}

// The first line reaching below top.
int firstLineReaching(const QTextLayout& paragraph, double top) {
  return firstLineNotBefore(
      paragraph, [top](const QTextLine& line) { return line.y() + line.height() < top; });
}

// The first line ending after the character at offset.
int firstLineEndingAfter(const QTextLayout& paragraph, std::size_t offset) {
  return firstLineNotBefore(paragraph, [offset](const QTextLine& line) {
    return static_cast<std::size_t>(line.textStart()) +
               static_cast<std::size_t>(line.textLength()) <=
           offset;
  });
}

}  // namespace

template <class Visit>
void TextLayout::forEachLineBetween(double top, double bottom, Visit visit) const {
  if (lines_) {
    for (int i = firstLineReaching(*lines_, top); i < lines_->lineCount(); ++i) {
      const QTextLine line = lines_->lineAt(i);
      if (line.y() > bottom) return;
      if (!visit(line, QPointF(0, 0), 0)) return;
    }
    return;
  }
  if (!doc_) return;
  QAbstractTextDocumentLayout* layout = doc_->documentLayout();
  QTextFrame* root = doc_->rootFrame();
  // The frame of the document's own the block is in: a table's cells are in text order, not
  // in height order, so a table is walked whole.
  const auto topFrameOf = [root](const QTextBlock& block) {
    QTextFrame* frame = QTextCursor(block).currentFrame();
    while (frame && frame != root && frame->parentFrame() != root) frame = frame->parentFrame();
    return frame ? frame : root;
  };
  const int hit = layout->hitTest(QPointF(0, std::max(0.0, top)), Qt::FuzzyHit);
  QTextBlock block = hit >= 0 ? doc_->findBlock(hit) : doc_->begin();
  if (block.previous().isValid()) block = block.previous();
  if (QTextFrame* frame = topFrameOf(block); frame != root) {
    block = doc_->findBlock(frame->firstPosition()).previous();
  }
  if (!block.isValid()) block = doc_->begin();
  for (; block.isValid(); block = block.next()) {
    const QPointF at = layout->blockBoundingRect(block).topLeft();
    if (at.y() > bottom && topFrameOf(block) == root) return;
    const QTextLayout* tl = block.layout();
    for (int i = firstLineReaching(*tl, top - at.y()); i < tl->lineCount(); ++i) {
      const QTextLine line = tl->lineAt(i);
      if (at.y() + line.y() > bottom) break;
      if (!visit(line, at, block.position())) return;
    }
  }
}

template <class Visit>
void TextLayout::forEachLineFromIndex(std::size_t index, Visit visit) const {
  if (lines_) {
    for (int i = firstLineEndingAfter(*lines_, index); i < lines_->lineCount(); ++i) {
      if (!visit(lines_->lineAt(i), QPointF(0, 0), 0)) return;
    }
    return;
  }
  if (!doc_) return;
  QAbstractTextDocumentLayout* layout = doc_->documentLayout();
  QTextBlock block = doc_->findBlock(static_cast<int>(std::min<std::size_t>(index, INT_MAX)));
  int first = block.isValid()
                  ? firstLineEndingAfter(*block.layout(),
                                         index - static_cast<std::size_t>(block.position()))
                  : 0;
  for (; block.isValid(); block = block.next(), first = 0) {
    const QPointF at = layout->blockBoundingRect(block).topLeft();
    QTextLayout* tl = block.layout();
    for (int i = first; i < tl->lineCount(); ++i) {
      if (!visit(tl->lineAt(i), at, block.position())) return;
    }
  }
}

std::size_t TextLayout::approximateBytes() const {
  std::size_t units = 0;
  std::size_t lines = 0;
  std::size_t extra = kBytesPerLayout;
  if (lines_) {
    units = static_cast<std::size_t>(lines_->text().size());
    lines = static_cast<std::size_t>(lines_->lineCount());
    // The layout's own text is the given one unless it was shortened, cut or rewritten; the
    // given one is then kept beside it, without glyphs.
    if (!lines_->text().isSharedWith(plainText_))
      extra += static_cast<std::size_t>(plainText_.size()) * sizeof(QChar);
  } else if (plain_) {
    units = static_cast<std::size_t>(plainText_.size());
  } else if (doc_) {
    units = static_cast<std::size_t>(std::max(0, doc_->characterCount()));
    lines = static_cast<std::size_t>(std::max(0, doc_->lineCount()));
    extra += kBytesPerDocument * (copy_ ? 2 : 1);
  }
  // A plain text asked for as attributed text keeps a document of it too.
  if (plain_ && plainTextMade_) {
    extra += kBytesPerDocument + static_cast<std::size_t>(plainText_.size()) * sizeof(QChar);
  }
  return extra + units * kBytesPerUnit + lines * kBytesPerLine;
}

bool TextLayout::fitsWidth(double width) const {
  if (dirty_ || !laidOut()) return false;
  if (width == width_ || (width <= 0 && width_ <= 0)) return true;
  if (width <= 0 || elided_) return false;
  const bool leftAligned =
      style_.alignment == TextAlignment::Left || style_.alignment == TextAlignment::Natural;
  if (!leftAligned && (style_.alignment == TextAlignment::Justified || width_ <= 0)) return false;
  // The used width is rounded up, so a box of exactly that width holds every line.
  return used_.width() <= width && (width_ <= 0 || width <= width_);
}

double TextLayout::offsetForWidth(double width) const {
  if (width_ <= 0 || width <= 0) return 0;
  if (style_.alignment == TextAlignment::Center) return (width - width_) / 2;
  if (style_.alignment == TextAlignment::Right) return width - width_;
  return 0;
}

QRectF TextLayout::placeEllipsis() const {
  const bool ellipsis = laidOut() && truncated_ && !elided_ &&
                        (style_.lineBreakMode == LineBreakMode::TruncateTail ||
                         style_.lineBreakMode == LineBreakMode::TruncateMiddle ||
                         style_.lineBreakMode == LineBreakMode::TruncateHead);
  if (!ellipsis) return {};
  const QFontMetricsF fm(style_.font);
  const double w = width_ > 0 ? width_ : used_.width();
  const double width = fm.horizontalAdvance(kEllipsis);
  // A last line that ends short of the width (a line break came, the lines ran out) keeps its
  // text and takes the ellipsis after it; a full one gives the graphemes it would cover to it.
  const double x =
      lastLine_.right() + width <= w
          ? lastLine_.right()
          : lastLineBoundaryBefore(std::max(0.0, std::min(lastLine_.right(), w) - width));
  return QRectF(x, lastLine_.top(), width, lastLine_.height());
}

double TextLayout::lastLineBoundaryBefore(double limit) const {
  const QTextLayout* tl = lines_ ? lines_.get() : doc_->findBlock(lastLineBlock_).layout();
  if (!tl || lastLineNumber_ >= tl->lineCount()) return limit;
  const QTextLine line = tl->lineAt(lastLineNumber_);
  const double blockX = lastLine_.left() - line.x();
  const int start = line.textStart();
  // The grapheme under limit, or the first one left of it that ends there or before.
  int pos = std::clamp(line.xToCursor(limit - blockX, QTextLine::CursorOnCharacter), start,
                       start + line.textLength());
  if (!tl->isValidCursorPosition(pos)) pos = tl->previousCursorPosition(pos);
  while (pos > start && blockX + line.cursorToX(pos) > limit + 0.01) {
    pos = tl->previousCursorPosition(pos);
  }
  return blockX + line.cursorToX(std::max(pos, start));
}

QRectF TextLayout::ellipsisRect() const { return ellipsisRect_; }

void TextLayout::draw(QPainter& painter, const QPointF& origin) const {
  if (!laidOut()) return;
  painter.save();
  painter.translate(origin);
  const double w = width_ > 0 ? width_ : used_.width();
  const QRectF shown(0, 0, std::max(w, lastLine_.right()) + 1, clipBottom_);
  const QRectF ellipsisAt = ellipsisRect();
  const bool ellipsis = !ellipsisAt.isEmpty();
  QRegion clip(shown.toAlignedRect());
  const double ellipsisX = ellipsisAt.left();
  if (ellipsis) {
    clip = QRegion(QRectF(0, 0, w + 1, lastLine_.top()).toAlignedRect())
               .united(QRectF(0, lastLine_.top(), ellipsisX, lastLine_.height()).toAlignedRect());
  }
  painter.setClipRegion(clip, Qt::IntersectClip);
  if (lines_) {
    painter.setPen(style_.color);
    lines_->draw(&painter, QPointF(0, 0));
    EmojiLayoutFace::drawPictures(painter, *lines_, QPointF(0, 0));
  } else {
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.palette.setColor(QPalette::Text, style_.color);
    ctx.clip = shown;
    doc_->documentLayout()->draw(&painter, ctx);
    EmojiLayoutFace::drawPictures(painter, *doc_, ctx.clip);
  }
  if (ellipsis) {
    painter.setClipping(false);
    painter.setFont(style_.font);
    painter.setPen(style_.color);
    const QFontMetricsF fm(style_.font);
    painter.drawText(QPointF(ellipsisX, lastLine_.top() + fm.ascent()), kEllipsis);
  }
  painter.restore();
}

QString TextLayout::laidOutText() const {
  if (lines_) return breaks_.removedFrom(lines_->text());
  return doc_ ? breaks_.removedFrom(doc_->toPlainText()) : QString();
}

std::size_t TextLayout::laidOutIndex(std::size_t index) const {
  return static_cast<std::size_t>(breaks_.toLaidOut(static_cast<qsizetype>(index)));
}

TextRange TextLayout::laidOutRange(TextRange range) const {
  if (breaks_.empty() || range.length == 0) return range;
  const std::size_t from = laidOutIndex(range.location);
  return {from, laidOutIndex(range.end() - 1) + 1 - from};
}

std::size_t TextLayout::textOffset(std::size_t laidOut) const {
  return static_cast<std::size_t>(breaks_.fromLaidOut(static_cast<qsizetype>(laidOut)));
}

std::vector<TextRange> TextLayout::lineRanges() const {
  std::vector<TextRange> out;
  forEachLine([&](const QTextLine& line, const QPointF&, int position) {
    if (static_cast<int>(out.size()) >= visibleLines_) return false;
    const auto start =
        static_cast<std::size_t>(position) + static_cast<std::size_t>(line.textStart());
    const std::size_t from = textOffset(start);
    out.push_back({from, textOffset(start + static_cast<std::size_t>(line.textLength())) - from});
    return true;
  });
  return out;
}

std::size_t TextLayout::characterIndexAt(const QPointF& point) const {
  if (point.y() < 0 || point.y() >= clipBottom_) return kNotFound;
  std::size_t found = kNotFound;
  std::int64_t visited = 0;
  forEachLineBetween(
      point.y(), point.y(), [&](const QTextLine& line, const QPointF& at, int position) {
        ++visited;
        const double top = at.y() + line.y();
        if (point.y() < top || point.y() >= top + line.height()) return true;
        // Beside the line: a table's next cell may hold the point.
        const double x = point.x() - at.x();
        if (x < line.x() || x > line.x() + line.naturalTextWidth()) return true;
        const int cursor = line.xToCursor(x, QTextLine::CursorOnCharacter);
        const int end = line.textStart() + line.textLength();
        if (cursor >= line.textStart() && cursor < end) {
          const auto at = static_cast<std::size_t>(position) + static_cast<std::size_t>(cursor);
          // A break stands between two characters: the one before it is under the point.
          found = breaks_.isBreak(static_cast<qsizetype>(at)) ? textOffset(at) - 1 : textOffset(at);
        }
        return false;
      });
  WorkMeter::addLinesVisited(visited);
  return found;
}

std::vector<QRectF> TextLayout::rectsForRange(TextRange range) const {
  std::vector<QRectF> out;
  if (!range.found() || range.length == 0) return out;
  range = laidOutRange(range);
  std::int64_t visited = 0;
  forEachLineFromIndex(range.location, [&](const QTextLine& line, const QPointF& at, int position) {
    ++visited;
    const auto pos = static_cast<std::size_t>(position);
    const std::size_t ls = pos + static_cast<std::size_t>(line.textStart());
    const std::size_t le = ls + static_cast<std::size_t>(line.textLength());
    if (ls >= range.end()) return false;
    const std::size_t s = std::max(ls, range.location), e = std::min(le, range.end());
    if (s >= e) return true;
    const double top = at.y() + line.y();
    if (top >= clipBottom_) return false;
    const double x1 = line.cursorToX(static_cast<int>(s - pos));
    const double x2 = line.cursorToX(static_cast<int>(e - pos));
    out.emplace_back(at.x() + std::min(x1, x2), top, std::abs(x2 - x1), line.height());
    return true;
  });
  WorkMeter::addLinesVisited(visited);
  return out;
}

TextRange TextLayout::charactersBetween(double top, double bottom) const {
  std::size_t first = kNotFound;
  std::size_t end = 0;
  std::int64_t visited = 0;
  forEachLineBetween(top, bottom, [&](const QTextLine& line, const QPointF& at, int position) {
    ++visited;
    const double lineTop = at.y() + line.y();
    if (lineTop >= clipBottom_ || lineTop + line.height() < top) return true;
    const std::size_t ls =
        static_cast<std::size_t>(position) + static_cast<std::size_t>(line.textStart());
    first = std::min(first, ls);
    end = std::max(end, ls + static_cast<std::size_t>(line.textLength()));
    return true;
  });
  WorkMeter::addLinesVisited(visited);
  if (first == kNotFound || end <= first) return {0, 0};
  first = textOffset(first);
  return {first, textOffset(end) - first};
}

std::vector<std::pair<std::size_t, QRectF>> TextLayout::rectsBetween(
    double top, double bottom, const std::vector<TextRange>& ranges) const {
  std::vector<std::pair<std::size_t, QRectF>> out;
  if (ranges.empty()) return out;
  std::vector<TextRange> laidOut;
  if (!breaks_.empty()) {
    laidOut.reserve(ranges.size());
    for (const TextRange& range : ranges) laidOut.push_back(laidOutRange(range));
  }
  const std::vector<TextRange>& sought = breaks_.empty() ? ranges : laidOut;
  std::int64_t visited = 0;
  forEachLineBetween(top, bottom, [&](const QTextLine& line, const QPointF& at, int position) {
    ++visited;
    const double lineTop = at.y() + line.y();
    if (lineTop >= clipBottom_) return true;
    if (lineTop + line.height() < top) return true;
    const auto pos = static_cast<std::size_t>(position);
    const std::size_t ls = pos + static_cast<std::size_t>(line.textStart());
    const std::size_t le = ls + static_cast<std::size_t>(line.textLength());
    // The first range ending inside or after the line: their ends are in order too.
    auto it = std::upper_bound(sought.begin(), sought.end(), ls,
                               [](std::size_t at, const TextRange& r) { return at < r.end(); });
    for (; it != sought.end() && it->location < le; ++it) {
      const std::size_t s = std::max(ls, it->location), e = std::min(le, it->end());
      if (s >= e) continue;
      const double x1 = line.cursorToX(static_cast<int>(s - pos));
      const double x2 = line.cursorToX(static_cast<int>(e - pos));
      out.emplace_back(
          static_cast<std::size_t>(it - sought.begin()),
          QRectF(at.x() + std::min(x1, x2), lineTop, std::abs(x2 - x1), line.height()));
    }
    return true;
  });
  WorkMeter::addLinesVisited(visited);
  return out;
}

double TextLayout::lineLimitBottom() const { return clipBottom_; }

}  // namespace ovra::platform

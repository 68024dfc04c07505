/*
 * Shows and edits rich text in a scroll view over one QTextDocument that the view owns; a hidden
 * text item sets its width and draw() paints through the document's layout. Typing, paste, cut,
 * deletion and input method commits go through userEdit, which asks the delegate, calls applyEdit
 * and then reports, while programmatic replacements do not ask. After a change to text, font,
 * insets or width, contentChanged has to run to wrap, measure and clamp the offset. Positions are
 * UTF-16 units of the document; a composition (marked text) sits in one paragraph's layout outside
 * them, so it is dropped before an edit.
 */
#include "platform/ui/TextView.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/foundation/WorkMeter.h"
#include "platform/ui/AttachmentRenderer.h"
#include "platform/ui/EmojiLayoutFace.h"
#include "platform/ui/EmojiText.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/LongRunBreaks.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Window.h"

namespace ovra::platform {
namespace {

// Copies source, so edits here leave the caller's document alone; null gives an empty one. The
// provider's null image is still a valid QVariant, which stops Qt from loading an image by its URL
// itself. The zero margin leaves textOrigin() alone to place the text.
std::unique_ptr<QTextDocument> makeDocument(const QTextDocument* source) {
  std::unique_ptr<QTextDocument> doc =
      source ? std::unique_ptr<QTextDocument>(source->clone()) : std::make_unique<QTextDocument>();
  doc->setResourceProvider([](const QUrl&) { return QVariant(QImage()); });
  doc->setDocumentMargin(0);
  doc->setUndoRedoEnabled(false);
  return doc;
}

// The anchor sits at the range's start and the position at its end. Qt ignores a position outside
// the document, so range has to be clamped first.
QTextCursor cursorFor(QTextDocument& doc, TextRange range) {
  QTextCursor c(&doc);
  c.setPosition(static_cast<int>(range.location));
  c.setPosition(static_cast<int>(range.end()), QTextCursor::KeepAnchor);
  return c;
}

// The document lays out the blocks of every change it reports at once, and a new document
// all of it: the work meter counts those layouts and their characters.
void countLayouts(QTextDocument& doc) {
  WorkMeter::addTextLayouts(1);
  WorkMeter::addTextCharacters(doc.characterCount());
  QObject::connect(&doc, &QTextDocument::contentsChange, &doc, [&doc](int from, int, int added) {
    const QTextBlock first = doc.findBlock(from);
    // A pure deletion adds 0, and the max keeps the lookup at from instead of one before it. Five
    // characters added at 10 end at 14.
    const QTextBlock last = doc.findBlock(from + std::max(0, added - 1));
    if (!first.isValid() || !last.isValid()) return;
    WorkMeter::addTextLayouts(1);
    WorkMeter::addTextCharacters(last.position() + last.length() - first.position());
  });
}

// Text already typed takes the new look too, not only what is typed next.
void mergeIntoWholeDocument(QTextDocument& doc, const QTextCharFormat& format) {
  QTextCursor c(&doc);
  c.select(QTextCursor::Document);
  c.mergeCharFormat(format);
}

// Qt's word wrapping reads the rest of a run with no break opportunity again for every line
// it fills from it, before it breaks the run anywhere; a document holding a run wider than its
// lines wraps anywhere instead, so each line costs what it holds. The option is the whole
// document's: its other words then break anywhere too, while it holds such a run.
void wrapForLongRuns(QTextDocument& doc, double width, const QFont& font) {
  const bool anywhere =
      !LongRunBreaks::longRuns(doc.toRawText(), width, [&font](qsizetype) { return font; }).empty();
  const auto mode =
      anywhere ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
  QTextOption option = doc.defaultTextOption();
  // Setting the option makes Qt lay the whole document out again, so an unchanged mode stops here.
  if (option.wrapMode() == mode) return;
  option.setWrapMode(mode);
  doc.setDefaultTextOption(option);
}

}  // namespace

TextView::TextView(const QRectF& frame)
    : ScrollView(frame), font_(FontAliases::shared().systemFont(12)) {
  textItem_ = std::make_unique<QGraphicsTextItem>(this);
  textItem_->setVisible(false);
  textItem_->setTextInteractionFlags(Qt::NoTextInteraction);
  installDocument(makeDocument(nullptr));
  setBackgroundColor(Qt::white);
}

// The item goes first, while the document it points at is still alive.
TextView::~TextView() { textItem_.reset(); }

void TextView::setDelegate(const std::shared_ptr<TextViewDelegate>& delegate) {
  delegate_.set(delegate);
}
void TextView::setDelegate(TextViewDelegate* delegate) { delegate_.set(delegate); }

// Swaps in a new document as the view's text. The item must get the new one before doc_ releases
// the old, and fitFontEmoji and contentChanged come last because they work on doc_. The selection
// is left as it was, so the caller has to set one that fits.
void TextView::installDocument(std::unique_ptr<QTextDocument> doc) {
  // A composition shown in the old document's layout goes with it.
  markedText_.clear();
  markedCaret_ = 0;
  markedPosition_ = -1;
  doc->setDefaultFont(font_);
  textItem_->setDocument(doc.get());
  AttachmentRenderer::install(*doc);
  countLayouts(*doc);
  doc_ = std::move(doc);  // the old one goes after the item let go of it
  fitFontEmoji(0, static_cast<int>(length()));
  contentChanged();
}

// --- Content --------------------------------------------------------------------------------

QString TextView::text() const {
  // Qt separates paragraphs with U+2029; swapping it one for one with a newline keeps the indices
  // equal to document positions.
  QString raw = doc_->toRawText();
  raw.replace(QChar(0x2029), QChar(u'\n'));
  return raw;
}

// The character count includes the final paragraph separator, so an empty document counts 1 and
// has length 0.
std::size_t TextView::length() const {
  return static_cast<std::size_t>(std::max(0, doc_->characterCount() - 1));
}

void TextView::setText(const QString& text) {
  TextAttributes a;
  a.font = font_;
  a.foregroundColor = textColor_;
  setAttributedText(AttributedString(text, a));
}

AttributedString TextView::attributedText() const { return AttributedString::fromDocument(*doc_); }

void TextView::setAttributedText(const AttributedString& text) {
  installDocument(makeDocument(&text.document()));
  changeSelection({length(), 0}, false);
  emit textChanged();
}

// Replaces text for the program rather than the user: the delegate is not asked, and a read-only
// view accepts it too. The selection collapses to a caret that keeps its place in the surrounding
// text.
void TextView::replaceProgrammatically(TextRange range, const AttributedString& replacement) {
  range = clamp(range);
  applyEdit(range, &replacement, QString());
  TextRange sel = selection_;
  if (sel.location >= range.end()) {
    // Subtracting first cannot go below zero, because location is at least range.end(). With {2,
    // 3} replaced by 5 units, a caret at 10 moves to 10 - 3 + 5 = 12.
    sel.location = sel.location - range.length + replacement.length();
  } else if (sel.location > range.location) {
    sel.location = range.location;
  }
  sel.length = 0;
  changeSelection(clamp(sel), false);
  emit textChanged();
}

// The default font serves text without a font of its own, and the merge rewrites formats that have
// one. The merge also overwrites the font of the emoji runs, so they are fitted again afterwards.
void TextView::setFont(const QFont& font) {
  font_ = font;
  doc_->setDefaultFont(font);
  QTextCharFormat f;
  f.setFont(font);
  mergeIntoWholeDocument(*doc_, f);
  fitFontEmoji(0, static_cast<int>(length()));
  contentChanged();
}

void TextView::setFitsFontEmoji(bool fits) {
  if (fits == fitsFontEmoji_) return;
  fitsFontEmoji_ = fits;
  fitFontEmoji(0, static_cast<int>(length()));
  contentChanged();
}

void TextView::fitFontEmoji(int from, int to) {
  const bool fits = fitsFontEmoji_;
  if (!fits && !EmojiLayoutFace::isStandIn()) return;
  const emojitext::EmojiLook look = emojitext::emojiLook(font_, QFontMetricsF(font_).lineSpacing());
  // A size set in points would win over the emoji face's pixel size: formats are set whole.
  const auto restyled = [&](const QTextCharFormat& was, const QFont& font, double raise) {
    QTextCharFormat f = was;
    f.clearProperty(QTextFormat::FontPointSize);
    f.clearProperty(QTextFormat::FontPixelSize);
    f.setFont(font);
    // Formats compare by the properties they hold, so an explicit offset of 0 would differ from a
    // format that has none.
    if (raise == 0) {
      f.clearProperty(QTextFormat::TextBaselineOffset);
    } else {
      f.setBaselineOffset(raise);
    }
    return f;
  };
  // Only the part of each paragraph the change can have touched is looked at, and only
  // formats that differ are set; ranges first: setting formats splits the fragments walked.
  std::vector<std::pair<TextRange, QTextCharFormat>> raised, runs;
  std::vector<TextRange> spans;
  // Position length() is the final separator, which belongs to the last paragraph, so an end at
  // the very end of the text still finds a block.
  const QTextBlock last = doc_->findBlock(std::max(from, to));
  for (QTextBlock block = doc_->findBlock(from); block.isValid(); block = block.next()) {
    const QString text = block.text();
    const int blockStart = block.position();
    // Positions become relative to the paragraph. In a later paragraph the start is negative: with
    // from at 3 and a block at 10 it is -7.
    const TextRange span = emojitext::changedSpan(text, from - blockStart,
                                                  std::min(to - blockStart, int(text.size())));
    const std::size_t spanStart = std::size_t(blockStart) + span.location;
    const std::size_t spanEnd = spanStart + span.length;
    spans.push_back({spanStart, span.length});
    if (!fits) {
      if (block == last) break;
      continue;
    }
    std::vector<TextRange> inSpan =
        emojitext::emojiRuns(text.mid(qsizetype(span.location), qsizetype(span.length)));
    for (TextRange& run : inSpan) run.location += spanStart;
    // The formatted pieces of the span, in order.
    std::vector<std::pair<TextRange, QTextCharFormat>> pieces;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid()) continue;
      const auto at = static_cast<std::size_t>(fragment.position());
      const std::size_t end = at + static_cast<std::size_t>(fragment.length());
      if (end <= spanStart) continue;
      if (at >= spanEnd) break;
      const std::size_t a = std::max(at, spanStart), b = std::min(end, spanEnd);
      pieces.push_back({{a, b - a}, fragment.charFormat()});
    }
    std::size_t piece = 0;
    for (const TextRange& run : inSpan) {
      while (piece < pieces.size() && pieces[piece].first.end() <= run.location) ++piece;
      if (piece == pieces.size()) break;
      // One format serves the whole run, built from the piece under the run's start, so a run
      // split over several pieces takes the colour and other properties of the first.
      const QTextCharFormat want = restyled(pieces[piece].second, look.font, look.baselineOffset);
      bool differs = false;
      for (std::size_t p = piece; p < pieces.size() && pieces[p].first.location < run.end(); ++p) {
        differs = differs || pieces[p].second != want;
      }
      if (differs) runs.push_back({run, want});
    }
    std::size_t next = 0;
    for (const auto& [range, format] : pieces) {
      if (format.baselineOffset() == 0 || format.hasProperty(QTextFormat::ObjectType)) continue;
      // The parts of a raised piece outside the emoji runs.
      const QTextCharFormat back = restyled(format, font_, 0);
      std::size_t at = range.location;
      while (next < inSpan.size() && inSpan[next].end() <= at) ++next;
      for (std::size_t r = next; r < inSpan.size() && inSpan[r].location < range.end(); ++r) {
        // Fills the gaps between runs: a raised piece over 10 to 20 with an emoji run over 13 to
        // 15 yields {10, 3} here and {15, 5} after the loop.
        if (inSpan[r].location > at) raised.push_back({{at, inSpan[r].location - at}, back});
        at = std::max(at, inSpan[r].end());
      }
      if (range.end() > at) raised.push_back({{at, range.end() - at}, back});
    }
    if (block == last) break;
  }
  // One edit: the document lays the paragraphs out once, not once per emoji.
  QTextCursor edit(doc_.get());
  // Inside applyEdit this block nests in the caller's, and the layout waits for the outer one to
  // end.
  edit.beginEditBlock();
  for (const auto& [range, format] : raised) cursorFor(*doc_, range).setCharFormat(format);
  for (const auto& [run, format] : runs) cursorFor(*doc_, run).setCharFormat(format);
  // What Qt would still draw from the colour face (by fallback, outside the look) is laid out
  // in its stand-in too.
  for (const TextRange& span : spans) {
    EmojiLayoutFace::useStandIn(*doc_, int(span.location), int(span.end()));
  }
  edit.endEditBlock();
}

void TextView::setTextColor(const QColor& color) {
  textColor_ = color;
  QTextCharFormat f;
  f.setForeground(color);
  mergeIntoWholeDocument(*doc_, f);
  contentChanged();
}

void TextView::setTextContainerInset(const EdgeInsets& inset) {
  inset_ = inset;
  contentChanged();
}

void TextView::setPlaceholder(const QString& placeholder) {
  placeholder_ = placeholder;
  setNeedsDisplay();
}

void TextView::setPlaceholderColor(const QColor& color) {
  placeholderColor_ = color;
  setNeedsDisplay();
}

// A composition is not part of the document, so length() can be 0 while one is shown; it hides the
// placeholder all the same.
bool TextView::isShowingPlaceholder() const {
  return !placeholder_.isEmpty() && length() == 0 && markedText_.isEmpty();
}

// Cuts a range to the text; one not found or beyond the end becomes a caret at the end. The length
// is compared with len - location, so a huge length cannot overflow. With 5 units, {3, 9} becomes
// {3, 2} and {8, 1} becomes {5, 0}.
TextRange TextView::clamp(TextRange range) const {
  const std::size_t len = length();
  if (!range.found() || range.location > len) return {len, 0};
  return {range.location, std::min(range.length, len - range.location)};
}

QPointF TextView::textOrigin() const { return QPointF(inset_.left, inset_.top); }

QRectF TextView::insetBounds() const {
  const QRectF b = bounds();
  return QRectF(b.left(), b.top() + inset_.top, b.width(),
                std::max(0.0, b.height() - inset_.top - inset_.bottom));
}

// Brings layout, content size and offset in line with the document. The wrap mode is set before
// the width, the size is read after both, and the offset is clamped against the new content size,
// so the order matters.
void TextView::contentChanged() {
  const double width = std::max(0.0, bounds().width() - inset_.left - inset_.right);
  wrapForLongRuns(*doc_, width, font_);
  textItem_->setTextWidth(width);
  textItem_->setPos(textOrigin());
  const QSizeF docSize = doc_->size();
  // The content is as wide as the view, and its height is rounded up: text of 40.2 between insets
  // of 8 and 8 gives 57.
  setContentSize(
      QSizeF(bounds().width(), std::ceil(docSize.height() + inset_.top + inset_.bottom)));
  keepOffsetWithinContent();
  setNeedsDisplay();
}

void TextView::keepOffsetWithinContent() {
  // Text that got shorter (emptied after a send, cut, replaced) or a view made taller leaves
  // no offset past the end: the caret and a placeholder at the top would draw above the
  // visible part until the next scroll. A finger on the text keeps its own rubber band.
  if (isTracking() || isDragging() || isDecelerating()) return;
  const QPointF lo = minimumContentOffset(), hi = maximumContentOffset();
  const QPointF o = contentOffset();
  const QPointF within(std::clamp(o.x(), lo.x(), hi.x()), std::clamp(o.y(), lo.y(), hi.y()));
  if (within != o) setContentOffset(within, false);
}

// --- Edits ----------------------------------------------------------------------------------

void TextView::applyEdit(TextRange range, const AttributedString* rich, const QString& plain) {
  // Expects a clamped range. The composition goes first, while its position still matches the
  // text.
  clearMarkedText();
  QTextCursor c = cursorFor(*doc_, range);
  // The edit and the emoji restyled after it are one change, laid out once.
  c.beginEditBlock();
  QTextCharFormat format = c.charFormat();
  if (range.length > 0) {
    QTextCursor first(doc_.get());
    // A cursor reports the format of the character before it, so one position past the start reads
    // the first replaced character. It has to be read before the removal.
    first.setPosition(static_cast<int>(range.location) + 1);
    format = first.charFormat();
  }
  c.removeSelectedText();
  if (rich) {
    if (!rich->isEmpty()) c.insertFragment(QTextDocumentFragment(&rich->document()));
  } else if (!plain.isEmpty()) {
    format = AttributedString::plainFormat(format);
    // Typed after an emoji laid out in the stand-in, text takes the view's font again.
    if (!format.hasProperty(QTextFormat::FontFamilies) ||
        EmojiLayoutFace::laysOutInStandIn(format)) {
      format.clearProperty(QTextFormat::FontPointSize);
      format.clearProperty(QTextFormat::FontPixelSize);
      format.clearProperty(QTextFormat::TextBaselineOffset);
      format.setFont(font_);
    }
    c.insertText(plain, format);
  }
  // The cursor now stands behind the inserted text. After a deletion both positions are equal, and
  // the paragraph is still examined there, since removing text can bring characters together.
  fitFontEmoji(static_cast<int>(range.location), c.position());
  c.endEditBlock();
  contentChanged();
}

// Typing, deleting, cutting, pasting and commits all come through here. False means that the view
// is read-only or the delegate refused, and this call changed nothing. The reports go out as
// textChanged, textViewDidChange, then textViewDidChangeSelection; selectionChanged comes before
// them, if the caret moves.
bool TextView::userEdit(TextRange range, const AttributedString* rich, const QString& plain) {
  if (!editable_) return false;
  range = clamp(range);
  const QString replacement = rich ? rich->string() : plain;
  if (auto d = delegate_.lock()) {
    if (!d->shouldChangeTextInRange(*this, range, replacement)) return false;
  }
  // The delegate may have edited the text itself; the range is clamped again.
  range = clamp(range);
  applyEdit(range, rich, plain);
  const std::size_t inserted = rich ? rich->length() : static_cast<std::size_t>(plain.size());
  // The delegate is not told here, because it hears of the change itself before the selection.
  // Replacing {2, 3} with one unit leaves the caret at 3.
  changeSelection(clamp({range.location + inserted, 0}), false);
  emit textChanged();
  if (auto d = delegate_.lock()) d->textViewDidChange(*this);
  if (auto d = delegate_.lock()) d->textViewDidChangeSelection(*this);
  scrollRangeToVisible(selection_);
  return true;
}

bool TextView::insertText(const QString& text) {
  if (text.isEmpty()) return false;
  return userEdit(selection_, nullptr, text);
}

// Unlike insertText, this allows an empty text, which deletes the selection.
bool TextView::replaceSelection(const QString& text) { return userEdit(selection_, nullptr, text); }

bool TextView::deleteBackward() {
  TextRange range = selection_;
  if (range.length == 0) {
    if (range.location == 0) return false;
    QTextCursor c(doc_.get());
    c.setPosition(static_cast<int>(range.location));
    c.movePosition(QTextCursor::PreviousCharacter);  // whole grapheme / surrogate pair
    // With the caret at 5 behind a surrogate pair the cursor has moved to 3, so {3, 2} is removed.
    range = {static_cast<std::size_t>(c.position()),
             range.location - static_cast<std::size_t>(c.position())};
  }
  return userEdit(range, nullptr, QString());
}

// Returns whether the key was used. The Control shortcuts count as used even when nothing is
// selected or on the pasteboard; other Control combinations go on to the plain handling, so
// Control with Backspace deletes like Backspace.
bool TextView::keyPressed(const KeyPress& key) {
  const bool ctrl = key.modifiers & Qt::ControlModifier;
  const bool shift = key.modifiers & Qt::ShiftModifier;
  if (ctrl) {
    switch (key.key) {
      case Qt::Key_C:
        copy();
        return true;
      case Qt::Key_X:
        cut();
        return true;
      case Qt::Key_V:
        paste();
        return true;
      case Qt::Key_A:
        selectAll();
        return true;
      default:
        break;
    }
  }
  switch (key.key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Return on an empty text is swallowed: reported as used, with nothing inserted.
      if (enablesReturnKeyAutomatically_ && length() == 0 && markedText_.isEmpty()) return true;
      return insertText(QStringLiteral("\n"));
    case Qt::Key_Backspace:
      return deleteBackward();
    case Qt::Key_Left:
    case Qt::Key_Right: {
      QTextCursor c(doc_.get());
      c.setPosition(static_cast<int>(selection_.location));
      if (shift) c.setPosition(static_cast<int>(selection_.end()), QTextCursor::KeepAnchor);
      if (!shift && selection_.length > 0) {
        // Without Shift an arrow collapses a selection to one of its edges: {2, 3} becomes a caret
        // at 2 with Left and at 5 with Right.
        changeSelection({key.key == Qt::Key_Left ? selection_.location : selection_.end(), 0},
                        true);
        return true;
      }
      c.movePosition(
          key.key == Qt::Key_Left ? QTextCursor::PreviousCharacter : QTextCursor::NextCharacter,
          shift ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
      const auto a = static_cast<std::size_t>(std::min(c.anchor(), c.position()));
      const auto b = static_cast<std::size_t>(std::max(c.anchor(), c.position()));
      changeSelection({a, b - a}, true);
      return true;
    }
    default:
      break;
  }
  // Control characters, such as the one Escape carries, are not printable, so such a key is left
  // unhandled.
  if (!key.text.isEmpty() && key.text.at(0).isPrint()) return insertText(key.text);
  return false;
}

QString TextView::plainTextForCopy(const AttributedString& text) const {
  return Pasteboard::plainText(text);
}

void TextView::copy() {
  if (selection_.length == 0) return;
  Pasteboard::general().setString(plainTextForCopy(attributedText().substring(selection_)));
}

void TextView::cut() {
  if (selection_.length == 0 || !editable_) return;
  // The text is taken before the edit removes it, and the pasteboard changes only if the edit went
  // through, so a refusal leaves it as it was.
  const QString copied = plainTextForCopy(attributedText().substring(selection_));
  if (userEdit(selection_, nullptr, QString())) Pasteboard::general().setString(copied);
}

void TextView::paste() {
  const QString text = Pasteboard::general().string();
  if (!text.isEmpty()) userEdit(selection_, nullptr, text);
}

// --- Input method composition ---------------------------------------------------------------

void TextView::clearMarkedText() {
  // The composition lives in one paragraph's layout, so it is cleared there and the paragraph
  // marked dirty to be laid out without it. markedPosition_ has to be valid in the present
  // document, and callers run contentChanged afterwards, since the height may change.
  if (markedPosition_ >= 0) {
    const QTextBlock block = doc_->findBlock(markedPosition_);
    if (block.isValid() && block.layout()) {
      block.layout()->setPreeditArea(-1, QString());
      block.layout()->setFormats({});
      doc_->markContentsDirty(block.position(), block.length());
    }
  }
  markedPosition_ = -1;
  markedText_.clear();
  markedCaret_ = 0;
}

void TextView::applyMarkedText(const QInputMethodEvent* event) {
  // Lays the composition into the paragraph at the selection's start, leaving the document's
  // characters alone. Without a layout it returns with markedPosition_ still -1.
  const int position = static_cast<int>(selection_.location);
  const QTextBlock block = doc_->findBlock(position);
  if (!block.isValid() || !block.layout()) return;
  const int inBlock = position - block.position();
  QTextLayout* layout = block.layout();
  layout->setPreeditArea(inBlock, markedText_);
  QList<QTextLayout::FormatRange> formats;
  QTextCharFormat underline;
  underline.setFontUnderline(true);
  // The underline covers the whole composition, and the input method's own formats follow it in
  // the list. Their starts count from the composition: start 1 in one placed at 3 gives 4.
  formats.append({inBlock, static_cast<int>(markedText_.size()), underline});
  if (event) {
    for (const QInputMethodEvent::Attribute& a : event->attributes()) {
      if (a.type != QInputMethodEvent::TextFormat) continue;
      const QTextCharFormat f = qvariant_cast<QTextFormat>(a.value).toCharFormat();
      if (f.isValid() && a.length > 0) formats.append({inBlock + a.start, a.length, f});
    }
  }
  layout->setFormats(formats);
  doc_->markContentsDirty(block.position(), block.length());
  markedPosition_ = position;
}

void TextView::setMarkedText(const QString& text, int caret) {
  if (!editable_) return;
  const QString before = markedText_;
  clearMarkedText();
  markedText_ = text;
  markedCaret_ = std::clamp(caret, 0, static_cast<int>(text.size()));
  if (!markedText_.isEmpty()) applyMarkedText(nullptr);
  contentChanged();
  inputStateChanged();
  // The delegate hears of changed text, not of a caret that merely moved within it.
  if (before == markedText_) return;
  if (auto d = delegate_.lock()) d->textViewDidChangeMarkedText(*this);
}

void TextView::unmarkText() {
  // A copy is kept because setMarkedText empties the member; the text is then committed as a user
  // edit, which the delegate can refuse.
  const QString marked = markedText_;
  setMarkedText(QString(), 0);
  if (!marked.isEmpty()) userEdit(selection_, nullptr, marked);
}

bool TextView::inputMethodEvent(const QInputMethodEvent& event) {
  if (!editable_ || !isFirstResponder()) return false;
  const QString before = markedText_;
  // The old composition goes before the commit, and the new one is placed after it, so that it
  // starts at the caret the commit leaves.
  clearMarkedText();
  const QString commit = event.commitString();
  if (!commit.isEmpty() || event.replacementLength() > 0) {
    // The commit replaces the selection, or what the method names around the caret.
    TextRange range = selection_;
    if (range.length == 0 && (event.replacementStart() != 0 || event.replacementLength() > 0)) {
      // Signed arithmetic, as the start can be negative: caret 10 with start -3 and length 3 names
      // {7, 3}, and a result below zero becomes 0.
      const long long start = static_cast<long long>(range.location) + event.replacementStart();
      range = clamp({static_cast<std::size_t>(std::max(0LL, start)),
                     static_cast<std::size_t>(std::max(0, event.replacementLength()))});
    }
    userEdit(range, nullptr, commit);
  }
  markedText_ = event.preeditString();
  markedCaret_ = static_cast<int>(markedText_.size());
  for (const QInputMethodEvent::Attribute& a : event.attributes()) {
    if (a.type == QInputMethodEvent::Cursor) {
      markedCaret_ = std::clamp(a.start, 0, static_cast<int>(markedText_.size()));
    }
  }
  if (!markedText_.isEmpty()) applyMarkedText(&event);
  contentChanged();
  inputStateChanged();
  if (before == markedText_) return true;
  if (auto d = delegate_.lock()) d->textViewDidChangeMarkedText(*this);
  return true;
}

// Answers from the paragraph holding the selection's end, and counts cursor and anchor from its
// start. In a paragraph starting at 20, a selection {22, 3} gives cursor 5, anchor 2 and absolute
// position 25.
QVariant TextView::inputMethodQuery(Qt::InputMethodQuery query) const {
  const QTextBlock block = doc_->findBlock(static_cast<int>(selection_.end()));
  const int blockStart = block.isValid() ? block.position() : 0;
  const QString blockText = block.isValid() ? block.text() : QString();
  const int cursor = static_cast<int>(selection_.end()) - blockStart;
  switch (query) {
    case Qt::ImEnabled:
      return editable_ && isFirstResponder();
    case Qt::ImCursorRectangle: {
      QRectF caret = caretRectForPosition(selection_.end());
      if (markedPosition_ >= 0) {
        // During a composition the caret is the one inside it, in layout positions, which count
        // the composed characters.
        const QTextBlock marked = doc_->findBlock(markedPosition_);
        caret = caretRectInLayout(marked, markedPosition_ - marked.position() + markedCaret_);
      }
      return convertRectTo(caret, nullptr);
    }
    case Qt::ImInputItemClipRectangle:
      return convertRectTo(bounds(), nullptr);
    case Qt::ImFont:
      return font_;
    case Qt::ImCursorPosition:
      return cursor;
    case Qt::ImAnchorPosition:
      return static_cast<int>(selection_.location) - blockStart;
    case Qt::ImAbsolutePosition:
      return static_cast<int>(selection_.end());
    case Qt::ImSurroundingText:
      return blockText;
    case Qt::ImTextBeforeCursor:
      return blockText.left(cursor);
    case Qt::ImTextAfterCursor:
      return blockText.mid(cursor);
    case Qt::ImCurrentSelection:
      return text().mid(static_cast<qsizetype>(selection_.location),
                        static_cast<qsizetype>(selection_.length));
    case Qt::ImHints:
      return static_cast<int>(Qt::ImhNone);
    default:
      return {};
  }
}

void TextView::inputStateChanged() const {
  if (!isFirstResponder()) return;
  if (Window* w = window()) w->updateInputMethod();
}

void TextView::selectAll() { changeSelection({0, length()}, true); }

// --- Selection ------------------------------------------------------------------------------

void TextView::changeSelection(TextRange range, bool notify) {
  range = clamp(range);
  // An unchanged range stops here: no signal goes out, and a composition stays.
  if (range == selection_) return;
  if (markedPosition_ >= 0) {
    // The caret left the composition: it is dropped here and in the input method.
    clearMarkedText();
    contentChanged();
    if (Window* w = window(); w && w->graphicsView()) QGuiApplication::inputMethod()->reset();
  }
  selection_ = range;
  setNeedsDisplay();
  inputStateChanged();
  emit selectionChanged();
  if (!notify) return;
  if (auto d = delegate_.lock()) d->textViewDidChangeSelection(*this);
}

void TextView::setSelectedRange(TextRange range) { changeSelection(range, true); }

std::size_t TextView::closestPositionToPoint(const QPointF& point) const {
  // The layout counts from the text's origin, so the insets come off first. A hit test that finds
  // nothing gives the end.
  const QPointF local = point - textOrigin();
  const int pos = doc_->documentLayout()->hitTest(local, Qt::FuzzyHit);
  return pos < 0 ? length() : std::min(length(), static_cast<std::size_t>(pos));
}

double TextView::lineHeight() const {
  const QTextBlock first = doc_->begin();
  if (length() > 0 && first.isValid() && first.layout() && first.layout()->lineCount() > 0) {
    return first.layout()->lineAt(0).height();
  }
  return QFontMetricsF(font_).lineSpacing();
}

QRectF TextView::caretRectForPosition(std::size_t offset) const {
  offset = std::min(offset, length());
  const QTextBlock block = doc_->findBlock(static_cast<int>(offset));
  int inBlock = static_cast<int>(offset) - block.position();
  // Past the composition the layout holds its characters too.
  if (markedPosition_ >= 0 && block.contains(markedPosition_) &&
      inBlock > markedPosition_ - block.position()) {
    // With 3 composed characters at 4 in the paragraph, position 6 is 9 in the layout, while 4
    // itself stays in front of them.
    inBlock += static_cast<int>(markedText_.size());
  }
  return caretRectInLayout(block, inBlock);
}

// layoutPosition counts within the paragraph and includes composed characters. Without a layout
// the rectangle falls back to the text's origin, and without a line to the paragraph's corner, so
// a caret still has a place.
QRectF TextView::caretRectInLayout(const QTextBlock& block, int layoutPosition) const {
  if (!block.isValid() || !block.layout())
    return QRectF(textOrigin(), QSizeF(2, font_.pointSizeF()));
  const QRectF br = doc_->documentLayout()->blockBoundingRect(block);
  const QTextLine line = block.layout()->lineForTextPosition(layoutPosition);
  if (!line.isValid()) return QRectF(br.topLeft() + textOrigin(), QSizeF(2, br.height()));
  const double x = line.cursorToX(layoutPosition);
  return QRectF(br.left() + x + inset_.left, br.top() + line.y() + inset_.top, 2, line.height());
}

// Brings the range's end into view, and does nothing when that caret is already wholly visible
// from top to bottom.
void TextView::scrollRangeToVisible(TextRange range) {
  if (!isScrollEnabled()) return;
  const QRectF caret = caretRectForPosition(clamp(range).end());
  const QRectF visible = bounds();
  if (caret.top() >= visible.top() && caret.bottom() <= visible.bottom()) return;
  // The bottom inset is added so that the last line comes up together with the margin below it.
  scrollRectToVisible(caret.adjusted(0, 0, 0, inset_.bottom), false);
}

// --- First responder ------------------------------------------------------------------------

bool TextView::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  if (auto d = delegate_.lock()) {
    if (!d->textViewShouldBeginEditing(*this)) return false;
  }
  return ScrollView::becomeFirstResponder();
}

bool TextView::resignFirstResponder() {
  if (!isFirstResponder()) return true;
  if (auto d = delegate_.lock()) {
    if (!d->textViewShouldEndEditing(*this)) return false;
  }
  return ScrollView::resignFirstResponder();
}

void TextView::didBecomeFirstResponder() {
  editing_ = true;
  setNeedsDisplay();
  if (auto d = delegate_.lock()) d->textViewDidBeginEditing(*this);
}

void TextView::didResignFirstResponder() {
  editing_ = false;
  // A composition still open is dropped here, not committed.
  if (markedPosition_ >= 0) {
    clearMarkedText();
    contentChanged();
  }
  setNeedsDisplay();
  if (auto d = delegate_.lock()) d->textViewDidEndEditing(*this);
}

void TextView::touchesBegan(const Touches&, const TouchEvent&) {}

void TextView::touchesEnded(const Touches& touches, const TouchEvent&) {
  if (touches.empty() || !selectable_) return;
  // The caret moves only if the view is or becomes first responder, which the delegate can refuse.
  if (!isFirstResponder() && !becomeFirstResponder()) return;
  changeSelection({closestPositionToPoint(touches.front()->locationInView(this)), 0}, true);
}

// --- Layout and drawing ---------------------------------------------------------------------

QSizeF TextView::sizeThatFits(const QSizeF& size) const {
  const double width = size.width() > 0 ? size.width() : bounds().width();
  // Measures a clone, so the shown document keeps its width and layout. The wrap mode is set
  // before the width, as in contentChanged.
  std::unique_ptr<QTextDocument> measure(doc_->clone());
  measure->setDocumentMargin(0);
  AttachmentRenderer::install(*measure);
  const double room = std::max(0.0, width - inset_.left - inset_.right);
  wrapForLongRuns(*measure, room, font_);
  measure->setTextWidth(room);
  countLayouts(*measure);
  return QSizeF(width, std::ceil(measure->size().height() + inset_.top + inset_.bottom));
}

QSizeF TextView::sizeThatFitsText(const QSizeF& size) const {
  const double width = size.width() > 0 ? size.width() : bounds().width();
  std::unique_ptr<QTextDocument> measure(doc_->clone());
  measure->setDocumentMargin(0);
  AttachmentRenderer::install(*measure);
  const double room = std::max(0.0, width - inset_.left - inset_.right);
  wrapForLongRuns(*measure, room, font_);
  measure->setTextWidth(room);
  countLayouts(*measure);
  // The ideal width is rounded up, as a lost fraction could push a word onto another line, and
  // kept within the room: 80.3 in a room of 200 gives 81, plus the insets.
  const double used = std::min(room, std::ceil(measure->idealWidth()));
  return QSizeF(used + inset_.left + inset_.right,
                std::ceil(measure->size().height() + inset_.top + inset_.bottom));
}

void TextView::layoutSubviews() {
  ScrollView::layoutSubviews();
  contentChanged();
}

void TextView::boundsSizeDidChange(const QSizeF& oldSize) {
  ScrollView::boundsSizeDidChange(oldSize);
  // Line breaks depend on the width; a new height alone just moves the limits of the offset, which
  // are applied below.
  if (oldSize.width() != bounds().width()) contentChanged();
  keepOffsetWithinContent();
}

void TextView::contentOffsetDidChange() { setNeedsDisplay(); }

// Paints the placeholder if one shows, then the document with its caret or selection, then the
// emoji pictures. The painter is moved to textOrigin() until restore(), so rectangles given to the
// layout are in document coordinates.
void TextView::draw(QPainter& painter) {
  painter.save();
  painter.translate(textOrigin());
  if (isShowingPlaceholder()) {
    const QFontMetricsF metrics(font_);
    const double width = std::max(0.0, bounds().width() - inset_.left - inset_.right);
    const double height = std::max(0.0, bounds().height() - inset_.top - inset_.bottom);
    painter.setFont(font_);
    painter.setPen(placeholderColor_);
    // Below the height of two lines the placeholder is one elided line; from there on it wraps.
    // With a line spacing of 15, a height of 29 elides and 30 wraps.
    if (height < 2 * metrics.lineSpacing()) {
      painter.drawText(QRectF(0, 0, width, metrics.height()), Qt::AlignLeft | Qt::AlignTop,
                       metrics.elidedText(placeholder_, Qt::ElideRight, width));
    } else {
      painter.drawText(QRectF(0, 0, width, height), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                       placeholder_);
    }
  }
  QAbstractTextDocumentLayout::PaintContext ctx;
  ctx.palette.setColor(QPalette::Text, textColor_);
  ctx.clip = bounds().translated(-textOrigin());
  // Text that scrolls stays between the insets: a line scrolled half out of the text's area
  // shows nothing of itself in the margin above or below it.
  if (contentSize().height() > bounds().height()) {
    ctx.clip = insetBounds().translated(-textOrigin());
    painter.setClipRect(ctx.clip, Qt::IntersectClip);
  }
  // For Qt -1 means no caret and lower values one within the composition: offset 0 gives -2,
  // offset 3 gives -5.
  if (editing_ && markedPosition_ >= 0) {
    // The caret sits inside the composition (the layout's convention for it).
    ctx.cursorPosition = -(markedCaret_ + 2);
  } else if (editing_) {
    if (selection_.length > 0) {
      QAbstractTextDocumentLayout::Selection sel;
      sel.cursor = cursorFor(*doc_, selection_);
      sel.format.setBackground(QColor(0, 122, 255, 60));
      ctx.selections.append(sel);
    } else if (!tintColor_.isValid()) {
      ctx.cursorPosition = static_cast<int>(selection_.location);
    }
  }
  doc_->documentLayout()->draw(&painter, ctx);
  EmojiLayoutFace::drawPictures(painter, *doc_, ctx.clip);
  painter.restore();
  // A tinted caret is drawn here: the layout would draw it with its own pen.
  if (editing_ && markedPosition_ < 0 && selection_.length == 0 && tintColor_.isValid()) {
    // caretRectForPosition already includes the insets, so this runs after restore() has undone
    // the translation.
    const QRectF caret = caretRectForPosition(selection_.location);
    painter.fillRect(QRectF(caret.x(), caret.y(), 1, caret.height()), tintColor_);
  }
}

void TextView::setTintColor(const QColor& color) {
  tintColor_ = color;
  setNeedsDisplay();
}

std::string TextView::debugDescription() const {
  std::string out = "text=\"" + text().toStdString() + "\"";
  if (!markedText_.isEmpty()) out += " marked=\"" + markedText_.toStdString() + "\"";
  if (isShowingPlaceholder()) out += " placeholder=\"" + placeholder_.toStdString() + "\"";
  return out + " " + ScrollView::debugDescription();
}

}  // namespace ovra::platform

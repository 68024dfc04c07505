#include "platform/ui/AttributedString.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFragment>
#include <QTextFrame>
#include <QVariant>
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "platform/foundation/WorkMeter.h"
#include "platform/ui/HtmlImportBudget.h"

Q_DECLARE_METATYPE(std::shared_ptr<const ovra::platform::TextAttachment>)
Q_DECLARE_METATYPE(std::shared_ptr<const ovra::platform::TextHighlight>)

namespace ovra::platform {
namespace {

constexpr int kAttachmentObjectType = QTextFormat::UserObject + 71;
constexpr int kAttachmentProperty = QTextFormat::UserProperty + 71;
constexpr int kHighlightProperty = QTextFormat::UserProperty + 72;
constexpr int kLineBreakProperty = QTextFormat::UserProperty + 73;
// Qt hashes a format's own property types by their type name alone, so formats that differ
// only in their highlight or attachment would all share one hash, and every new one would be
// compared with each one the document holds: a number beside each gives them their own.
constexpr int kHighlightKeyProperty = QTextFormat::UserProperty + 74;
constexpr int kAttachmentKeyProperty = QTextFormat::UserProperty + 75;

int hashKey(const void* object) {
  return static_cast<int>(reinterpret_cast<std::uintptr_t>(object) >> 4);
}

constexpr char16_t kParagraphSeparator = 0x2029;
constexpr char16_t kBeginningOfFrame = 0xFDD0;
constexpr char16_t kEndOfFrame = 0xFDD1;

// The document HTML is imported into. Qt's importer asks the document itself for every
// resource the markup names (background pictures of any element, linked and @imported style
// sheets, and the pictures they name in turn) through QTextDocument::resource(), which asks
// loadResource() before any resource provider; the default loadResource opens any local file
// or path name, so a pipe would block the import and /dev/zero fill the memory. Here it reads
// nothing: the answer is a value of no type the importer uses, so no background is set and no
// style sheet applied, and the text looks as it would without the resource. No resource of
// the kit's own goes through here: its emoji pictures are attachments it inserts itself.
class HtmlImportDocument final : public QTextDocument {
 protected:
  QVariant loadResource(int, const QUrl&) override { return QVariant(false); }
};

// Pictures of imported HTML keep their place and size but lose the name they were read from:
// Qt's picture handler loads a named file itself, whatever loadResource answers, in any
// document the text is copied, cloned or laid out in. The kit draws no HTML picture.
void forgetPictureNames(QTextDocument& doc) {
  std::vector<std::pair<int, int>> pictures;
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (fragment.isValid() && fragment.charFormat().isImageFormat() &&
          fragment.charFormat().hasProperty(QTextFormat::ImageName)) {
        pictures.emplace_back(fragment.position(), fragment.length());
      }
    }
  }
  if (pictures.empty()) return;
  QTextCursor c(&doc);
  // One edit block: a cursor moved outside one lays its paragraph out again at every move.
  c.beginEditBlock();
  for (const auto& [position, length] : pictures) {
    c.setPosition(position);
    c.setPosition(position + length, QTextCursor::KeepAnchor);
    QTextCharFormat f = c.charFormat();
    f.clearProperty(QTextFormat::ImageName);
    c.setCharFormat(f);
  }
  c.endEditBlock();
}

// Documents never read resources themselves: HTML images stay empty rather than being
// loaded from files named by outside input.
void makeSafe(QTextDocument& doc) {
  doc.setResourceProvider([](const QUrl&) { return QVariant(QImage()); });
  doc.setDocumentMargin(0);
  doc.setUndoRedoEnabled(false);
}

std::unique_ptr<QTextDocument> newDocument() {
  auto doc = std::make_unique<QTextDocument>();
  makeSafe(*doc);
  return doc;
}

std::unique_ptr<QTextDocument> cloneDocument(const QTextDocument& source) {
  std::unique_ptr<QTextDocument> doc(source.clone());
  makeSafe(*doc);
  return doc;
}

QTextCharFormat toFormat(const TextAttributes& a) {
  QTextCharFormat f;
  if (a.font) f.setFont(*a.font);
  if (a.foregroundColor) f.setForeground(*a.foregroundColor);
  if (a.backgroundColor) f.setBackground(*a.backgroundColor);
  if (a.kern) {
    f.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    f.setFontLetterSpacing(*a.kern);
  }
  if (a.link) {
    f.setAnchor(true);
    f.setAnchorHref(*a.link);
  }
  if (a.underline) f.setFontUnderline(*a.underline);
  if (a.baselineOffset) f.setBaselineOffset(*a.baselineOffset);
  if (a.highlight) {
    f.setProperty(kHighlightProperty, QVariant::fromValue(a.highlight));
    f.setProperty(kHighlightKeyProperty, hashKey(a.highlight.get()));
    if (a.highlight->color.isValid()) f.setForeground(a.highlight->color);
  }
  return f;
}

TextAttributes fromFormat(const QTextCharFormat& f, const QFont& defaultFont) {
  TextAttributes a;
  a.font = f.font().resolve(defaultFont);
  if (f.hasProperty(QTextFormat::ForegroundBrush)) a.foregroundColor = f.foreground().color();
  if (f.hasProperty(QTextFormat::BackgroundBrush)) a.backgroundColor = f.background().color();
  if (f.hasProperty(QTextFormat::FontLetterSpacing) &&
      f.fontLetterSpacingType() == QFont::AbsoluteSpacing) {
    a.kern = f.fontLetterSpacing();
  }
  if (f.isAnchor() && !f.anchorHref().isEmpty()) a.link = f.anchorHref();
  if (f.hasProperty(QTextFormat::TextUnderlineStyle)) a.underline = f.fontUnderline();
  if (f.hasProperty(QTextFormat::TextBaselineOffset)) a.baselineOffset = f.baselineOffset();
  a.highlight = AttributedString::highlightOf(f);
  a.attachment = AttributedString::attachmentOf(f);
  return a;
}

void clearProperties(QTextCharFormat& f, std::initializer_list<int> properties) {
  for (const int property : properties) f.clearProperty(property);
}

// What a paragraph separator has of the run before it.
QTextCharFormat separatorFormat(const QTextCharFormat& run) {
  if (run.objectType() == QTextFormat::NoObject && !run.hasProperty(kHighlightProperty) &&
      !run.isAnchor() && !run.hasProperty(QTextFormat::AnchorName) &&
      !run.hasProperty(QTextFormat::TextVerticalAlignment)) {
    return run;
  }
  QTextCharFormat f = AttributedString::plainFormat(run);
  clearProperties(f, {kHighlightProperty, kHighlightKeyProperty, QTextFormat::IsAnchor,
                      QTextFormat::AnchorHref, QTextFormat::AnchorName, QTextFormat::ImageName,
                      QTextFormat::ImageWidth, QTextFormat::ImageHeight});
  return f;
}

// Calls edit(from, to) for the pieces of range (clamped by the caller) between the marks that
// begin and end frames and table cells. Such a mark holds its cell's or frame's own format,
// which Qt's table layout copies whole each time it reads a cell: character properties put
// there change nothing shown and would cost every layout of every cell.
template <class Edit>
void editBetweenFrameMarks(const QTextDocument& doc, TextRange range, Edit edit) {
  int from = static_cast<int>(range.location);
  const int end = static_cast<int>(range.end());
  if (!doc.rootFrame()->childFrames().isEmpty()) {
    for (QTextBlock block = doc.findBlock(from); block.isValid(); block = block.next()) {
      const int mark = block.position() + block.length() - 1;
      if (mark >= end) break;
      const QChar c = doc.characterAt(mark);
      if (c != QChar(kBeginningOfFrame) && c != QChar(kEndOfFrame)) continue;
      if (mark > from) edit(from, mark);
      from = mark + 1;
    }
  }
  if (from < end) edit(from, end);
}

// Visits the runs of equal character formats inside range (clamped by the caller), in order.
// Fragments of equal format are merged across paragraph breaks; a break belongs to the run
// before it, less its picture, link and highlight. The units read count as text scanned.
template <class Visit>
void visitFormatRuns(const QTextDocument& doc, TextRange range, Visit visit) {
  std::size_t runStart = 0;
  std::size_t runEnd = 0;
  QTextCharFormat runFormat;
  bool open = false;
  std::int64_t read = 0;
  auto flush = [&] {
    if (!open) return;
    const std::size_t s = std::max(runStart, range.location);
    const std::size_t e = std::min(runEnd, range.end());
    if (s < e) visit(TextRange{s, e - s}, runFormat);
    open = false;
  };
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid()) continue;
      const auto pos = static_cast<std::size_t>(fragment.position());
      const auto len = static_cast<std::size_t>(fragment.length());
      read += fragment.length();
      if (open && fragment.charFormat() == runFormat) {
        runEnd = pos + len;
        continue;
      }
      if (open) runEnd = pos;
      flush();
      runStart = pos;
      runEnd = pos + len;
      runFormat = fragment.charFormat();
      open = true;
    }
    const QTextBlock next = block.next();
    if (open && next.isValid()) {
      // The paragraph's separator goes with the run before it, but is no picture, link or
      // highlight: a picture or a link ending a line covers its own characters only.
      const QTextCharFormat separator = separatorFormat(runFormat);
      if (separator != runFormat) {
        flush();
        runStart = static_cast<std::size_t>(next.position()) - 1;
        runFormat = separator;
        open = true;
      }
      runEnd = static_cast<std::size_t>(next.position());
    }
  }
  flush();
  WorkMeter::addTextScanned(read);
}

// Format of the character at index (the cursor reports the one before its position).
QTextCharFormat formatAt(const QTextDocument& doc, std::size_t index) {
  QTextCursor c(const_cast<QTextDocument*>(&doc));
  c.setPosition(static_cast<int>(index) + 1);
  return c.charFormat();
}

}  // namespace

// The runs of identical character attributes, as enumerateRuns visits them: run i starts at
// starts[i] and ends where the next starts (the last at end); they follow each other.
struct AttributedString::RunTable {
  std::vector<std::size_t> starts;
  std::vector<QTextCharFormat> formats;
  std::vector<std::shared_ptr<const TextHighlight>> highlights;  // each run's, or null
  std::size_t end = 0;
  int characters = 0;  // the document's count when read
};

AttributedString::AttributedString() = default;

QTextDocument& AttributedString::doc() const {
  if (!doc_) doc_ = newDocument();
  return *doc_;
}

AttributedString::AttributedString(const QString& text, const TextAttributes& attributes) {
  QTextCursor c(&doc());
  c.insertText(text, toFormat(attributes));
}

AttributedString::~AttributedString() = default;

AttributedString::AttributedString(const AttributedString& other)
    : doc_(other.doc_ ? cloneDocument(*other.doc_) : nullptr), runs_(other.runs_) {}

AttributedString& AttributedString::operator=(const AttributedString& other) {
  if (this != &other) {
    doc_ = other.doc_ ? cloneDocument(*other.doc_) : nullptr;
    runs_ = other.runs_;
  }
  return *this;
}

AttributedString::AttributedString(AttributedString&& other) noexcept
    : doc_(std::move(other.doc_)), runs_(std::move(other.runs_)) {}

AttributedString& AttributedString::operator=(AttributedString&& other) noexcept {
  if (this != &other) {
    std::swap(doc_, other.doc_);
    std::swap(runs_, other.runs_);
  }
  return *this;
}

AttributedString AttributedString::fromHtml(const QString& html, bool* cut) {
  AttributedString s;
  s.doc_ = std::make_unique<HtmlImportDocument>();
  makeSafe(*s.doc_);
  const QString imported = HtmlImportBudget::imported(html, cut);
  WorkMeter::addTextCharacters(imported.size());
  s.doc_->setHtml(imported);
  forgetPictureNames(*s.doc_);
  return s;
}

AttributedString AttributedString::withAttachment(const TextAttachment& attachment,
                                                  const TextAttributes& attributes) {
  AttributedString s;
  QTextCharFormat f = toFormat(attributes);
  f.setObjectType(kAttachmentObjectType);
  const auto shared = std::make_shared<const TextAttachment>(attachment);
  f.setProperty(kAttachmentKeyProperty, hashKey(shared.get()));
  f.setProperty(kAttachmentProperty, QVariant::fromValue(shared));
  switch (attachment.alignment) {
    case TextAttachment::Alignment::Center:
      f.setVerticalAlignment(QTextCharFormat::AlignMiddle);
      break;
    case TextAttachment::Alignment::Bottom:
      f.setVerticalAlignment(QTextCharFormat::AlignBottom);
      break;
    case TextAttachment::Alignment::Baseline:
      // A box below the baseline (negative y, as for a descender offset) sits on the descent.
      if (attachment.bounds.y() < 0) f.setVerticalAlignment(QTextCharFormat::AlignBottom);
      break;
  }
  QTextCursor c(&s.doc());
  c.insertText(QString(QChar::ObjectReplacementCharacter), f);
  return s;
}

QString AttributedString::string() const {
  if (!doc_) return QString();
  QString raw = doc_->toRawText();
  raw.replace(QChar(kParagraphSeparator), QChar(u'\n'));
  WorkMeter::addTextScanned(raw.size());  // the whole text read
  return raw;
}

std::size_t AttributedString::length() const {
  if (!doc_) return 0;
  return static_cast<std::size_t>(std::max(0, doc_->characterCount() - 1));
}

TextRange AttributedString::find(const QString& text, std::size_t from) const {
  if (text.isEmpty()) return {};
  const qsizetype at = string().indexOf(text, static_cast<qsizetype>(from));
  if (at < 0) return {};
  return {static_cast<std::size_t>(at), static_cast<std::size_t>(text.size())};
}

TextRange AttributedString::clamp(TextRange range) const {
  const std::size_t len = length();
  if (!range.found() || range.location > len) return {len, 0};
  return {range.location, std::min(range.length, len - range.location)};
}

void AttributedString::addAttributes(TextRange range, const TextAttributes& attributes) {
  range = clamp(range);
  if (range.length == 0) return;
  edited();
  const QTextCharFormat format = toFormat(attributes);
  QTextCursor c(&doc());
  editBetweenFrameMarks(doc(), range, [&](int from, int to) {
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    c.mergeCharFormat(format);
  });
}

void AttributedString::setParagraphStyle(TextRange range, const ParagraphStyle& style) {
  range = clamp(range);
  edited();
  QTextCursor c(&doc());
  c.setPosition(static_cast<int>(range.location));
  c.setPosition(static_cast<int>(range.end()), QTextCursor::KeepAnchor);
  QTextBlockFormat b;
  switch (style.alignment) {
    case TextAlignment::Left:
      b.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
      break;
    case TextAlignment::Center:
      b.setAlignment(Qt::AlignHCenter);
      break;
    case TextAlignment::Right:
      b.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
      break;
    case TextAlignment::Justified:
      b.setAlignment(Qt::AlignJustify);
      break;
    case TextAlignment::Natural:
      b.setAlignment(Qt::AlignLeft);
      break;
  }
  if (style.lineSpacing > 0) {
    b.setLineHeight(style.lineSpacing, QTextBlockFormat::LineDistanceHeight);
  } else if (style.minimumLineHeight > 0) {
    b.setLineHeight(style.minimumLineHeight, QTextBlockFormat::MinimumHeight);
  }
  b.setProperty(kLineBreakProperty, static_cast<int>(style.lineBreakMode));
  c.mergeBlockFormat(b);
}

void AttributedString::removeDecorations(TextRange range) {
  range = clamp(range);
  if (range.length == 0) return;
  edited();
  QTextCursor batch(&doc());  // one change however many runs (see edits)
  batch.beginEditBlock();
  enumerateRuns(range, [&](TextRange run, const TextAttributes&) {
    QTextCharFormat f = formatAt(doc(), run.location);
    clearProperties(f, {kHighlightProperty, kHighlightKeyProperty, QTextFormat::BackgroundBrush,
                        QTextFormat::FontLetterSpacing, QTextFormat::FontLetterSpacingType,
                        QTextFormat::IsAnchor, QTextFormat::AnchorHref});
    QTextCursor c(&doc());
    editBetweenFrameMarks(doc(), run, [&](int from, int to) {
      c.setPosition(from);
      c.setPosition(to, QTextCursor::KeepAnchor);
      c.setCharFormat(f);
    });
  });
  batch.endEditBlock();
}

const AttributedString::RunTable& AttributedString::runTable() const {
  if (runs_ && runs_->characters == doc().characterCount()) return *runs_;
  auto table = std::make_shared<RunTable>();
  table->characters = doc().characterCount();
  table->end = length();
  visitFormatRuns(doc(), {0, table->end}, [&](TextRange run, const QTextCharFormat& format) {
    table->starts.push_back(run.location);
    table->formats.push_back(format);
    table->highlights.push_back(highlightOf(format));
  });
  runs_ = std::move(table);
  return *runs_;
}

TextAttributes AttributedString::attributesAt(std::size_t index, TextRange* effective) const {
  if (!doc_) return {};
  const RunTable& runs = runTable();
  if (index >= runs.end || runs.starts.empty()) return {};
  const auto after = std::upper_bound(runs.starts.begin(), runs.starts.end(), index);
  if (after == runs.starts.begin()) return {};  // an empty first paragraph belongs to no run
  const auto i = static_cast<std::size_t>(after - runs.starts.begin()) - 1;
  if (effective) {
    const std::size_t end = i + 1 < runs.starts.size() ? runs.starts[i + 1] : runs.end;
    *effective = {runs.starts[i], end - runs.starts[i]};
  }
  return fromFormat(runs.formats[i], doc().defaultFont());
}

ParagraphStyle AttributedString::paragraphStyleAt(std::size_t index) const {
  ParagraphStyle style;
  const QTextBlock block = doc().findBlock(static_cast<int>(index));
  if (!block.isValid()) return style;
  const QTextBlockFormat b = block.blockFormat();
  const Qt::Alignment h = b.alignment() & Qt::AlignHorizontal_Mask;
  if (h & Qt::AlignHCenter) {
    style.alignment = TextAlignment::Center;
  } else if (h & Qt::AlignRight) {
    style.alignment = TextAlignment::Right;
  } else if (h & Qt::AlignJustify) {
    style.alignment = TextAlignment::Justified;
  } else if (h & Qt::AlignAbsolute) {
    style.alignment = TextAlignment::Left;
  }
  if (b.hasProperty(kLineBreakProperty)) {
    style.lineBreakMode = static_cast<LineBreakMode>(b.intProperty(kLineBreakProperty));
  }
  if (b.lineHeightType() == QTextBlockFormat::LineDistanceHeight)
    style.lineSpacing = b.lineHeight();
  if (b.lineHeightType() == QTextBlockFormat::MinimumHeight) {
    style.minimumLineHeight = b.lineHeight();
  }
  return style;
}

void AttributedString::enumerateRuns(
    TextRange range, const std::function<void(TextRange, const TextAttributes&)>& visit) const {
  range = clamp(range);
  if (range.length == 0) return;
  const QFont defaultFont = doc().defaultFont();
  visitFormatRuns(doc(), range, [&](TextRange run, const QTextCharFormat& format) {
    visit(run, fromFormat(format, defaultFont));
  });
}

std::vector<std::pair<std::size_t, std::shared_ptr<const TextAttachment>>>
AttributedString::attachments() const {
  std::vector<std::pair<std::size_t, std::shared_ptr<const TextAttachment>>> out;
  for (QTextBlock block = doc().begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      auto a = attachmentOf(fragment.charFormat());
      if (!a) continue;
      for (int i = 0; i < fragment.length(); ++i) {
        out.emplace_back(static_cast<std::size_t>(fragment.position() + i), a);
      }
    }
  }
  return out;
}

std::vector<std::pair<TextRange, std::shared_ptr<const TextHighlight>>>
AttributedString::highlights() const {
  std::vector<std::pair<TextRange, std::shared_ptr<const TextHighlight>>> out;
  if (!doc_) return out;
  // From the runs read once per version of the text: a touch asks at every press and move.
  const RunTable& runs = runTable();
  for (std::size_t i = 0; i < runs.starts.size(); ++i) {
    const auto& highlight = runs.highlights[i];
    if (!highlight) continue;
    const std::size_t start = runs.starts[i];
    const std::size_t end = i + 1 < runs.starts.size() ? runs.starts[i + 1] : runs.end;
    if (!out.empty() && out.back().second == highlight && out.back().first.end() == start) {
      out.back().first.length += end - start;
      continue;
    }
    out.emplace_back(TextRange{start, end - start}, highlight);
  }
  return out;
}

std::vector<std::pair<TextRange, std::shared_ptr<const TextHighlight>>>
AttributedString::highlightsIn(TextRange range) const {
  std::vector<std::pair<TextRange, std::shared_ptr<const TextHighlight>>> out;
  if (!doc_ || range.length == 0) return out;
  const RunTable& runs = runTable();
  const std::size_t count = runs.starts.size();
  if (count == 0 || range.location >= runs.end) return out;
  const auto endOf = [&](std::size_t i) { return i + 1 < count ? runs.starts[i + 1] : runs.end; };
  const auto highlightAt = [&](std::size_t i) -> const auto& { return runs.highlights[i]; };
  const auto after = std::upper_bound(runs.starts.begin(), runs.starts.end(), range.location);
  std::size_t i =
      after == runs.starts.begin() ? 0 : static_cast<std::size_t>(after - runs.starts.begin()) - 1;
  for (; i < count && runs.starts[i] < range.end(); ++i) {
    const auto& highlight = highlightAt(i);
    if (!highlight) continue;
    if (!out.empty() && out.back().second == highlight &&
        out.back().first.end() == runs.starts[i]) {
      continue;  // already taken whole
    }
    // Whole: from the first of its runs to the last.
    std::size_t first = i;
    while (first > 0 && highlightAt(first - 1) == highlight) --first;
    std::size_t last = i;
    while (last + 1 < count && highlightAt(last + 1) == highlight) ++last;
    out.emplace_back(TextRange{runs.starts[first], endOf(last) - runs.starts[first]}, highlight);
    i = last;
  }
  return out;
}

void AttributedString::replaceCharacters(TextRange range, const AttributedString& replacement) {
  range = clamp(range);
  edited();
  QTextCursor c(&doc());
  c.setPosition(static_cast<int>(range.location));
  c.setPosition(static_cast<int>(range.end()), QTextCursor::KeepAnchor);
  c.removeSelectedText();
  if (replacement.isEmpty()) return;
  c.insertFragment(QTextDocumentFragment(&replacement.doc()));
}

void AttributedString::replaceCharacters(TextRange range, const QString& text) {
  range = clamp(range);
  edited();
  QTextCharFormat f;
  if (range.length > 0) {
    f = formatAt(doc(), range.location);
  } else if (range.location > 0) {
    f = formatAt(doc(), range.location - 1);
  } else if (length() > 0) {
    f = formatAt(doc(), 0);
  }
  QTextCursor c(&doc());
  c.setPosition(static_cast<int>(range.location));
  c.setPosition(static_cast<int>(range.end()), QTextCursor::KeepAnchor);
  c.removeSelectedText();
  if (!text.isEmpty()) c.insertText(text, plainFormat(f));
}

void AttributedString::edited() {
  runs_.reset();
  if (batching_ == 0) WorkMeter::addTextLayouts(1);
}

void AttributedString::edits(const std::function<void(AttributedString&)>& make) {
  // Outside an edit block every edit ends with its cursor finding its place on the line again,
  // which lays the whole paragraph out; inside one that happens once, at the end.
  QTextCursor batch(&doc());
  batch.beginEditBlock();
  ++batching_;
  make(*this);
  --batching_;
  batch.endEditBlock();
  if (batching_ == 0) WorkMeter::addTextLayouts(1);
}

void AttributedString::insert(std::size_t index, const AttributedString& text) {
  replaceCharacters({index, 0}, text);
}

void AttributedString::append(const AttributedString& text) {
  replaceCharacters({length(), 0}, text);
}

void AttributedString::deleteCharacters(TextRange range) { replaceCharacters(range, QString()); }

AttributedString AttributedString::substring(TextRange range) const {
  range = clamp(range);
  AttributedString out;
  if (range.length == 0) return out;
  QTextCursor c(&doc());
  c.setPosition(static_cast<int>(range.location));
  c.setPosition(static_cast<int>(range.end()), QTextCursor::KeepAnchor);
  QTextCursor(&out.doc()).insertFragment(c.selection());
  out.doc().setDefaultFont(doc().defaultFont());
  return out;
}

void AttributedString::copyInto(QTextDocument& target) const {
  target.clear();
  QTextCursor(&target).insertFragment(QTextDocumentFragment(&doc()));
}

AttributedString AttributedString::fromDocument(const QTextDocument& source) {
  AttributedString s;
  s.doc_ = cloneDocument(source);
  return s;
}

int AttributedString::attachmentObjectType() { return kAttachmentObjectType; }
int AttributedString::attachmentProperty() { return kAttachmentProperty; }
int AttributedString::highlightProperty() { return kHighlightProperty; }

std::shared_ptr<const TextAttachment> AttributedString::attachmentOf(const QTextCharFormat& f) {
  if (f.objectType() != kAttachmentObjectType) return nullptr;
  return f.property(kAttachmentProperty).value<std::shared_ptr<const TextAttachment>>();
}

std::shared_ptr<const TextHighlight> AttributedString::highlightOf(const QTextCharFormat& f) {
  if (!f.hasProperty(kHighlightProperty)) return nullptr;
  return f.property(kHighlightProperty).value<std::shared_ptr<const TextHighlight>>();
}

QTextCharFormat AttributedString::plainFormat(const QTextCharFormat& format) {
  QTextCharFormat f = format;
  f.clearProperty(QTextFormat::ObjectType);
  f.clearProperty(kAttachmentProperty);
  f.clearProperty(kAttachmentKeyProperty);
  f.clearProperty(QTextFormat::TextVerticalAlignment);
  return f;
}

}  // namespace ovra::platform

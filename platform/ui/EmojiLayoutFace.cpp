#include "platform/ui/EmojiLayoutFace.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QHash>
#include <QRawFont>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextFragment>
#include <QTextLayout>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>

#include "platform/foundation/Log.h"
#include "platform/ui/EmojiStandInFont.h"
#include "platform/ui/EmojiText.h"
#include "platform/ui/FontAliases.h"

namespace ovra::platform {
namespace {

const QString& standInName() {
  static const QString name = QStringLiteral("Ovra Emoji Layout");
  return name;
}

// The stand-in's family once registered; nothing when there is no colour face to stand in
// for, or it is not a bitmap face this can rewrite.
const std::optional<QString>& registeredStandIn() {
  static const std::optional<QString> family = []() -> std::optional<QString> {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return std::nullopt;
    QFont colour(FontAliases::emojiFamily());
    colour.setPixelSize(16);
    const QRawFont raw = QRawFont::fromFont(colour);
    if (!raw.isValid() || raw.familyName() != FontAliases::emojiFamily()) return std::nullopt;
    const QByteArray data = EmojiStandInFont::make(raw, standInName());
    if (data.isEmpty()) {
      Log::info("Text", "emoji are laid out in their colour face: no stand-in could be made of it");
      return std::nullopt;
    }
    const int id = QFontDatabase::addApplicationFontFromData(data);
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (id < 0 || !families.contains(standInName())) return std::nullopt;
    return standInName();
  }();
  return family;
}

// One colour face per pixel size, kept: its engine holds the glyph pictures painters cache.
const QRawFont& colourFaceAt(double pixelSize) {
  static std::map<double, QRawFont> faces;  // main queue only
  auto it = faces.find(pixelSize);
  if (it != faces.end()) return it->second;
  QFont colour(FontAliases::emojiFamily());
  colour.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
  QRawFont raw = QRawFont::fromFont(colour);
  if (std::abs(raw.pixelSize() - pixelSize) > 1e-6) raw.setPixelSize(pixelSize);
  return faces.emplace(pixelSize, std::move(raw)).first->second;
}

// How far Qt raises a run of format: its baseline offset, a percentage of the face's height,
// in the 26.6 fixed point Qt draws with, so the pictures land on the pixels its glyphs would.
double raiseOfRun(const QTextCharFormat& format, const QRawFont& face) {
  const double offset = format.baselineOffset() / 100.0;
  if (std::abs(offset) < 1e-12) return 0;
  const auto height = static_cast<std::int64_t>(std::lround((face.ascent() + face.descent()) * 64));
  auto by = static_cast<std::int64_t>(offset * 64);  // truncated, as Qt does
  const bool negative = (height < 0) != (by < 0);
  const std::int64_t product = (std::llabs(height) * std::llabs(by) + 0x20) >> 6;
  return (negative ? -product : product) / 64.0;
}

std::int64_t gPicturesDrawn = 0;  // main queue only

void drawStandInRuns(QPainter& painter, const QTextLayout& layout, int from, int length,
                     const QTextCharFormat& format, const QPointF& at) {
  const QTextLine first = layout.lineForTextPosition(from);
  for (int i = first.isValid() ? first.lineNumber() : 0; i < layout.lineCount(); ++i) {
    const QTextLine line = layout.lineAt(i);
    if (line.textStart() >= from + length) break;
    if (line.textStart() + line.textLength() <= from) continue;
    for (const QGlyphRun& run : line.glyphRuns(from, length)) {
      if (run.rawFont().familyName() != standInName()) continue;
      QGlyphRun picture;
      picture.setRawFont(colourFaceAt(run.rawFont().pixelSize()));
      picture.setGlyphIndexes(run.glyphIndexes());
      QList<QPointF> positions = run.positions();
      const double raise = raiseOfRun(format, run.rawFont());
      if (raise != 0) {
        for (QPointF& p : positions) p.ry() -= raise;
      }
      picture.setPositions(positions);
      // Decorations were drawn with the stand-in's run already.
      picture.setFlags(run.flags() & QGlyphRun::RightToLeft);
      painter.drawGlyphRun(at, picture);
      gPicturesDrawn += picture.glyphIndexes().size();
    }
  }
}

bool gFallbackStandIn = true;  // main queue only

// Whether format lays its characters out in the stand-in, first or as their fallback.
bool namesStandIn(const QTextCharFormat& format) {
  return format.fontFamilies().toStringList().contains(standInName());
}

// font with the stand-in where the colour face was among its families (after them where it was
// not): Qt reaches the stand-in for the characters it would have drawn from the colour face,
// and the line keeps the metrics of font's own first face. The marking strategy, which draws
// the same, keeps Qt's engine for these families apart from the one for font's: Qt keeps one
// engine per first family and strategy, whatever families follow.
QStringList standInFamilies(const QFont& font) {
  QStringList families = font.families();
  if (families.isEmpty()) families.append(font.family());
  bool replaced = false;
  for (QString& family : families) {
    if (family != FontAliases::emojiFamily()) continue;
    family = standInName();
    replaced = true;
  }
  if (!replaced) families.append(standInName());
  return families;
}
constexpr QFont::StyleStrategy kStandInMark = QFont::PreferQuality;

QFont withStandIn(const QFont& font) {
  QFont out = font;
  out.setFamilies(standInFamilies(font));
  out.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | kStandInMark));
  return out;
}

// The stand-in face, to ask which characters it has (its size does not matter).
const QRawFont& standInFace() {
  static const QRawFont face = [] {
    QFont font(standInName());
    font.setPixelSize(16);
    return QRawFont::fromFont(font);
  }();
  return face;
}

qsizetype codePointWidth(QStringView text, qsizetype i) {
  return text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
}

// Whether the stand-in, so the colour face, has c besides ASCII (which every text face has);
// the answers for the basic plane are kept, a text's characters repeat.
bool standInHas(char32_t c) {
  if (c < 0x80) return false;
  if (c > 0xFFFF) return standInFace().supportsCharacter(c);
  static std::vector<std::uint8_t> known(0x10000, 0);  // 0 not asked, 1 has, 2 has not
  std::uint8_t& answer = known[c];
  if (answer == 0) answer = standInFace().supportsCharacter(c) ? 1 : 2;
  return answer == 1;
}

// Whether text has a character standInHas: every emoji sequence does, and Qt reaches the
// colour face for nothing else. One pass without a copy.
bool mayReachColourFace(QStringView text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i].unicode();
    if (unit < 0x80) continue;
    char32_t c = unit;
    if (codePointWidth(text, i) == 2) {
      c = QChar::surrogateToUcs4(text[i], text[i + 1]);
      ++i;
    }
    if (standInHas(c)) return true;
  }
  return false;
}

// Which units of sequence Qt draws from the colour face when it lays sequence out alone in
// font, learnt by laying it out once and kept; the face Qt picks for a sequence does not
// depend on the text around it.
const QList<bool>& colourUnits(const QString& sequence, const QFont& font) {
  static QHash<QString, QList<bool>> learnt;  // main queue only
  constexpr qsizetype kMostKept = 4096;       // distinct sequences of distinct fonts
  const QString key =
      font.families().join(QChar(0x1F)) + QChar(0x1E) + font.key() + QChar(0x1E) + sequence;
  if (auto it = learnt.constFind(key); it != learnt.constEnd()) return *it;
  if (learnt.size() >= kMostKept) learnt.clear();
  QTextLayout layout(sequence, font);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  line.setLineWidth(1e6);
  layout.endLayout();
  QList<bool> colour(sequence.size(), false);
  for (qsizetype i = 0; i < sequence.size();) {
    const qsizetype width = codePointWidth(sequence, i);
    for (const QGlyphRun& run : line.glyphRuns(int(i), int(width))) {
      if (run.rawFont().familyName() != FontAliases::emojiFamily()) continue;
      for (qsizetype k = i; k < i + width; ++k) colour[k] = true;
    }
    i += width;
  }
  return *learnt.insert(key, colour);
}

// Adds the colour units of text[from, from + length), laid out in font, to out, at offset.
void addColourUnits(const QString& text, qsizetype from, qsizetype length, const QFont& font,
                    std::vector<TextRange>& out) {
  const QList<bool>& colour = colourUnits(text.mid(from, length), font);
  for (qsizetype k = 0; k < length; ++k) {
    if (!colour[k]) continue;
    const auto at = std::size_t(from + k);
    if (!out.empty() && out.back().end() == at) {
      ++out.back().length;
    } else {
      out.push_back({at, 1});
    }
  }
}

}  // namespace

QString EmojiLayoutFace::family() {
  const auto& standIn = registeredStandIn();
  return standIn ? *standIn : FontAliases::emojiFamily();
}

bool EmojiLayoutFace::isStandIn() { return registeredStandIn().has_value(); }

void EmojiLayoutFace::drawPictures(QPainter& painter, const QTextDocument& doc,
                                   const QRectF& clip) {
  if (!isStandIn()) return;
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    const QTextLayout* layout = block.layout();
    if (!layout || layout->lineCount() == 0) continue;
    const QPointF at = layout->position();
    const QRectF box = layout->boundingRect().translated(at);
    if (!clip.isNull() && box.top() > clip.bottom()) break;
    if (!clip.isNull() && !box.intersects(clip)) continue;
    // A composition shown in the block moves what follows it along the layout's text.
    const int preeditAt = layout->preeditAreaPosition();
    const int preedit = static_cast<int>(layout->preeditAreaText().size());
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid()) continue;
      const QTextCharFormat format = fragment.charFormat();
      if (!namesStandIn(format)) continue;
      int from = fragment.position() - block.position();
      if (preeditAt >= 0 && from >= preeditAt) from += preedit;
      drawStandInRuns(painter, *layout, from, fragment.length(), format, at);
    }
  }
}

void EmojiLayoutFace::drawPictures(QPainter& painter, const QTextLayout& layout,
                                   const QPointF& at) {
  if (!isStandIn()) return;
  for (const QTextLayout::FormatRange& range : layout.formats()) {
    if (!namesStandIn(range.format)) continue;
    drawStandInRuns(painter, layout, range.start, range.length, range.format, at);
  }
}

std::vector<TextRange> EmojiLayoutFace::colourRanges(QStringView text, const QFont& font) {
  std::vector<TextRange> out;
  if (!gFallbackStandIn || !isStandIn() || font.families().contains(standInName()) ||
      font.family() == standInName() || !mayReachColourFace(text)) {
    return out;
  }
  const QString characters = text.toString();
  const std::vector<TextRange> sequences = emojitext::emojiRuns(characters);
  auto next = sequences.begin();
  for (qsizetype i = 0; i < characters.size();) {
    if (next != sequences.end() && qsizetype(next->location) == i) {
      addColourUnits(characters, i, qsizetype(next->length), font, out);
      i += qsizetype(next->length);
      ++next;
      continue;
    }
    const qsizetype width = codePointWidth(characters, i);
    const char32_t c = width == 2 ? QChar::surrogateToUcs4(characters[i], characters[i + 1])
                                  : characters[i].unicode();
    // A character outside a sequence that the colour face has may reach it by fallback.
    if (standInHas(c)) {
      addColourUnits(characters, i, width, font, out);
    }
    i += width;
  }
  return out;
}

QTextCharFormat EmojiLayoutFace::standInFormat(const QFont& font) {
  QTextCharFormat format;
  format.setFontFamilies(standInFamilies(font));
  format.setFontStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | kStandInMark));
  return format;
}

bool EmojiLayoutFace::laysOutInStandIn(const QTextCharFormat& format) {
  return isStandIn() && namesStandIn(format);
}

QList<QTextLayout::FormatRange> EmojiLayoutFace::standInFormats(const QString& text,
                                                                const QFont& font) {
  QList<QTextLayout::FormatRange> formats;
  const std::vector<TextRange> colour = colourRanges(text, font);
  if (colour.empty()) return formats;
  const QTextCharFormat format = standInFormat(font);
  for (const TextRange& range : colour) {
    formats.append({int(range.location), int(range.length), format});
  }
  return formats;
}

// The colour ranges of doc's characters from..to, each in the font its format resolves to
// against defaultFont; with first, only whether there is one.
std::vector<std::pair<TextRange, QFont>> EmojiLayoutFace::colourRangesIn(const QTextDocument& doc,
                                                                         int from, int to,
                                                                         const QFont& defaultFont,
                                                                         bool first) {
  std::vector<std::pair<TextRange, QFont>> found;
  if (!gFallbackStandIn || !isStandIn() || to <= from) return found;
  for (QTextBlock block = doc.findBlock(from); block.isValid() && block.position() < to;
       block = block.next()) {
    // Formats are looked at only in a paragraph whose characters may reach the face.
    const QString text = block.text();
    const int at = block.position();
    const int blockFrom = std::max(from, at) - at;
    const int blockTo = std::min<int>(to - at, int(text.size()));
    if (blockFrom >= blockTo ||
        !mayReachColourFace(QStringView(text).mid(blockFrom, blockTo - blockFrom))) {
      continue;
    }
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid()) continue;
      const int start = std::max(from, fragment.position());
      const int end = std::min(to, fragment.position() + fragment.length());
      if (start >= end) continue;
      const QStringView part = QStringView(text).mid(start - at, end - start);
      if (!mayReachColourFace(part)) continue;
      const QTextCharFormat format = fragment.charFormat();
      if (format.objectType() != QTextFormat::NoObject) continue;
      const QFont font = format.font().resolve(defaultFont);
      for (TextRange r : colourRanges(part, font)) {
        r.location += std::size_t(start);
        found.emplace_back(r, font);
        if (first) return found;
      }
    }
  }
  return found;
}

bool EmojiLayoutFace::hasColourRanges(const QTextDocument& doc, const QFont& defaultFont) {
  return !colourRangesIn(doc, 0, doc.characterCount(), defaultFont, true).empty();
}

bool EmojiLayoutFace::useStandIn(QTextDocument& doc, int from, int to) {
  const auto found = colourRangesIn(doc, from, to, doc.defaultFont(), false);
  if (found.empty()) return false;
  QTextCursor edit(&doc);
  edit.beginEditBlock();
  for (const auto& [r, font] : found) {
    QTextCursor c(&doc);
    c.setPosition(int(r.location));
    c.setPosition(int(r.end()), QTextCursor::KeepAnchor);
    c.mergeCharFormat(standInFormat(font));
  }
  edit.endEditBlock();
  return true;
}

double EmojiLayoutFace::horizontalAdvance(const QString& text, const QFont& font) {
  const std::vector<TextRange> colour = colourRanges(text, font);
  const QFontMetricsF metrics(font);
  if (colour.empty()) return metrics.horizontalAdvance(text);
  const QFontMetricsF standInMetrics(withStandIn(font));
  double width = 0;
  qsizetype at = 0;
  for (const TextRange& r : colour) {
    width += metrics.horizontalAdvance(text.mid(at, qsizetype(r.location) - at));
    width += standInMetrics.horizontalAdvance(text.mid(qsizetype(r.location), qsizetype(r.length)));
    at = qsizetype(r.end());
  }
  return width + metrics.horizontalAdvance(text.mid(at));
}

void EmojiLayoutFace::setFallbackStandInEnabled(bool enabled) { gFallbackStandIn = enabled; }

std::int64_t EmojiLayoutFace::picturesDrawn() { return gPicturesDrawn; }

}  // namespace ovra::platform

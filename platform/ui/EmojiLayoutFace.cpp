#include "platform/ui/EmojiLayoutFace.h"

#include <QFont>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QRawFont>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextLayout>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>

#include "platform/foundation/Log.h"
#include "platform/ui/EmojiStandInFont.h"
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
      if (format.fontFamilies().toStringList().value(0) != standInName()) continue;
      int from = fragment.position() - block.position();
      if (preeditAt >= 0 && from >= preeditAt) from += preedit;
      drawStandInRuns(painter, *layout, from, fragment.length(), format, at);
    }
  }
}

}  // namespace ovra::platform

// The face emoji are laid out in, and the drawing of their colour pictures where it put them.
// Qt keeps no glyph cache for a colour bitmap face: every glyph it measures reads and decodes
// that glyph's picture again, each time a text is laid out. Emoji are laid out in a stand-in
// of the colour face instead (EmojiStandInFont: its glyphs, metrics and substitutions, with
// empty pictures), made and registered once per process on the main queue; the text views
// and text layouts then draw the colour face's glyphs at the places the stand-in's took.
//
// Characters Qt reaches in the colour face by fallback go the same way: colourRanges finds
// them and the callers lay them out with the stand-in as their fallback face in its place
// (standInFormat), so their lines keep the height of the text's own face.
//
//   look.font = QFont(EmojiLayoutFace::family());
//   doc.documentLayout()->draw(&painter, context);
//   EmojiLayoutFace::drawPictures(painter, doc, context.clip);
//   lines.setFormats(EmojiLayoutFace::standInFormats(text, font));  // a plain QTextLayout
#pragma once

#include <QFont>
#include <QList>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QTextDocument>
#include <QTextLayout>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/foundation/Text.h"

namespace ovra::platform {

class EmojiLayoutFace {
 public:
  // The family to lay emoji out in: the stand-in's, or the colour face's own where no
  // stand-in could be made of it (slower, and drawn by Qt as it is).
  static QString family();
  // Whether family() is the stand-in.
  static bool isStandIn();
  // Draws the colour glyphs of the stand-in's runs of doc's blocks that meet clip (all of
  // them for a null clip), as doc's own drawing on painter placed them.
  static void drawPictures(QPainter& painter, const QTextDocument& doc, const QRectF& clip);
  // The same for the lines of a plain layout drawn at at.
  static void drawPictures(QPainter& painter, const QTextLayout& layout, const QPointF& at);

  // The UTF-16 ranges of text that Qt, laying it out in font, draws from the colour face,
  // fallback included. Laid out in the stand-in (standInFormat) they take the same places and
  // glyphs without a picture decoded. Each distinct emoji sequence is laid out once per font
  // to learn which face Qt gives it (its one decode); a text without characters of the
  // colour face costs one pass. Empty without a stand-in.
  static std::vector<TextRange> colourRanges(QStringView text, const QFont& font);
  // A format for characters in font that lays those Qt would draw from the colour face out in
  // the stand-in, the line keeping font's metrics, and changes nothing else.
  static QTextCharFormat standInFormat(const QFont& font);
  // Whether format is one of standInFormat's, or lays its characters out in family().
  static bool laysOutInStandIn(const QTextCharFormat& format);
  // colourRanges as formats of a plain QTextLayout of text in font.
  static QList<QTextLayout::FormatRange> standInFormats(const QString& text, const QFont& font);
  // Lays the colour parts of doc's characters from..to out in the stand-in, as one edit, each
  // in the font its format resolves to against doc's default font. False when there were
  // none (doc unchanged).
  static bool useStandIn(QTextDocument& doc, int from, int to);
  // Whether doc has characters useStandIn would change, its formats resolved against
  // defaultFont.
  static bool hasColourRanges(const QTextDocument& doc, const QFont& defaultFont);
  // Width of text in font as laid out with standInFormats.
  static double horizontalAdvance(const QString& text, const QFont& font);

  // Off, colourRanges finds nothing: every path lays out as Qt alone would, for tests that
  // compare the two. On by default.
  static void setFallbackStandInEnabled(bool enabled);
  // How many colour glyphs drawPictures has drawn in this process.
  static std::int64_t picturesDrawn();

 private:
  static std::vector<std::pair<TextRange, QFont>> colourRangesIn(const QTextDocument& doc, int from,
                                                                 int to, const QFont& defaultFont,
                                                                 bool first);
};

}  // namespace ovra::platform

// The face emoji are laid out in, and the drawing of their colour pictures where it put them.
// Qt keeps no glyph cache for a colour bitmap face: every glyph it measures reads and decodes
// that glyph's picture again, each time a text is laid out. Emoji are laid out in a stand-in
// of the colour face instead (EmojiStandInFont: its glyphs, metrics and substitutions, with
// empty pictures), made and registered once per process on the main queue; the text views
// and text layouts then draw the colour face's glyphs at the places the stand-in's took.
//
//   look.font = QFont(EmojiLayoutFace::family());
//   doc.documentLayout()->draw(&painter, context);
//   EmojiLayoutFace::drawPictures(painter, doc, context.clip);
#pragma once

#include <QPainter>
#include <QRectF>
#include <QString>
#include <QTextDocument>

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
};

}  // namespace ovra::platform

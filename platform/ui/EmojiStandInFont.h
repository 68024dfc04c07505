// The font file of a stand-in for a colour bitmap emoji face: the same character map, glyph
// substitutions, line metrics and advances, with every picture empty. Made once by
// EmojiLayoutFace, which registers it and lays emoji out with it.
//
//   const QByteArray font = EmojiStandInFont::make(QRawFont::fromFont(colour), "Stand-in");
#pragma once

#include <QByteArray>
#include <QRawFont>
#include <QString>
#include <optional>

namespace ovra::platform {

class EmojiStandInFont {
 public:
  // The stand-in of colour, named family; empty when colour is no bitmap face this can read
  // (see emptyPictures) or a table it needs is missing.
  static QByteArray make(const QRawFont& colour, const QString& family);

  struct Bitmaps {
    QByteArray locations;  // CBLC
    QByteArray data;       // CBDT
  };
  // The bitmap tables with every picture empty: each glyph keeps its metrics but is 0 by 0
  // with no data. Nothing when the tables are cut short, point outside themselves, or index
  // their pictures otherwise than by offsets (index formats 1 and 3) of pictures carrying
  // their own metrics (image formats 17 and 18).
  static std::optional<Bitmaps> emptyPictures(const Bitmaps& colour);
};

}  // namespace ovra::platform

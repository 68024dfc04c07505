// Draws the emoji pictures of the bundle from a colour emoji font, or a simple drawn face
// when that font is not installed, so the bundle always has every picture.
#pragma once

#include <QImage>
#include <QString>

namespace ovra::bundle {

class EmojiPainter {
 public:
  // family: the colour emoji font to draw with.
  explicit EmojiPainter(const QString& family);

  // Whether the font is installed and has the code point.
  bool hasGlyph(char32_t codePoint) const;
  // A square picture of pixels x pixels; scale < 1 draws the emoji smaller, centred.
  QImage draw(char32_t codePoint, int pixels, double scale = 1.0) const;

 private:
  QString family_;
  bool installed_ = false;
};

}  // namespace ovra::bundle

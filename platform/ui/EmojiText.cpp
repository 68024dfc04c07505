#include "platform/ui/EmojiText.h"

#include <unicode/uchar.h>

#include <QFontMetricsF>
#include <QList>
#include <cmath>
#include <map>
#include <utility>

#include "platform/ui/FontAliases.h"

namespace ovra::platform::emojitext {
namespace {

constexpr char32_t kZeroWidthJoiner = 0x200D;
constexpr char32_t kTextStyle = 0xFE0E;
constexpr char32_t kEmojiStyle = 0xFE0F;
constexpr char32_t kKeycap = 0x20E3;
constexpr double kPictureFace = 0.8;

bool pictograph(char32_t c) { return u_hasBinaryProperty(c, UCHAR_EXTENDED_PICTOGRAPHIC); }
bool regionalIndicator(char32_t c) { return u_hasBinaryProperty(c, UCHAR_REGIONAL_INDICATOR); }
// What may follow a pictograph within its sequence: a variation selector, a skin tone, a tag.
bool extends(char32_t c) {
  return c == kEmojiStyle || c == kKeycap || u_hasBinaryProperty(c, UCHAR_EMOJI_MODIFIER) ||
         (c >= 0xE0020 && c <= 0xE007F);
}
// Pictographs shown as text unless asked for as emoji (©, ®, ™ ...).
bool textByDefault(char32_t c) { return !u_hasBinaryProperty(c, UCHAR_EMOJI_PRESENTATION); }

char32_t at(const QString& text, qsizetype i) { return QStringView(text).mid(i).toUcs4().value(0); }
qsizetype width(char32_t c) { return c > 0xFFFF ? 2 : 1; }

}  // namespace

std::vector<TextRange> emojiRuns(const QString& text) {
  std::vector<TextRange> runs;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n;) {
    const char32_t c = text.at(i).isHighSurrogate() && i + 1 < n
                           ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
                           : text.at(i).unicode();
    const qsizetype start = i;
    i += width(c);
    const bool keycapBase = (c >= U'0' && c <= U'9') || c == U'#' || c == U'*';
    if (keycapBase) {
      // A keycap: the base, an optional emoji selector, the keycap mark.
      qsizetype j = i;
      if (j < n && text.at(j).unicode() == kEmojiStyle) ++j;
      if (j < n && text.at(j).unicode() == kKeycap) {
        runs.push_back({std::size_t(start), std::size_t(j + 1 - start)});
        i = j + 1;
      }
      continue;
    }
    if (regionalIndicator(c)) {
      if (i < n && regionalIndicator(at(text, i))) i += 2;
      runs.push_back({std::size_t(start), std::size_t(i - start)});
      continue;
    }
    if (!pictograph(c)) continue;
    bool shown = !textByDefault(c);
    for (;;) {
      while (i < n && extends(at(text, i))) {
        if (at(text, i) != kTextStyle) shown = true;
        i += width(at(text, i));
      }
      if (i < n && at(text, i) == kTextStyle) {
        ++i;
        break;
      }
      if (i + 1 < n && at(text, i) == kZeroWidthJoiner && pictograph(at(text, i + 1))) {
        i += 1 + width(at(text, i + 1));
        shown = true;
        continue;
      }
      break;
    }
    if (shown) runs.push_back({std::size_t(start), std::size_t(i - start)});
  }
  return runs;
}

EmojiLook emojiLook(const QFont& font, double lineHeight) {
  static std::map<std::pair<QString, double>, EmojiLook> made;  // main queue only
  const auto key = std::make_pair(font.key(), lineHeight);
  if (auto it = made.find(key); it != made.end()) return it->second;
  EmojiLook look;
  look.font = QFont(FontAliases::emojiFamily());
  // As the bundle draws its emoji pictures: a face of 0.8 of the square, the square a line.
  look.font.setPixelSize(std::max(1, static_cast<int>(std::lround(lineHeight * kPictureFace))));
  const QFontMetricsF text(font), emoji(look.font);
  // The glyph's box spans the face's descent and ascent; its middle goes to the line's.
  const double raise =
      (text.ascent() - text.descent()) / 2 - (emoji.ascent() - emoji.descent()) / 2;
  look.baselineOffset = emoji.height() > 0 ? 100 * raise / emoji.height() : 0;
  return made.emplace(key, look).first->second;
}

}  // namespace ovra::platform::emojitext

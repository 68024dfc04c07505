#include "platform/ui/EmojiText.h"

#include <unicode/uchar.h>

#include <QFontMetricsF>
#include <QList>
#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "platform/ui/EmojiLayoutFace.h"
#include "platform/ui/TextUnitReader.h"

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

// The code point at i, read in place: a pair whole, half a pair as itself.
char32_t at(const TextUnitReader& text, qsizetype i) {
  const QChar c = text[i];
  if (c.isHighSurrogate() && i + 1 < text.size()) {
    const QChar low = text[i + 1];
    if (low.isLowSurrogate()) return QChar::surrogateToUcs4(c, low);
  }
  return c.unicode();
}
qsizetype width(char32_t c) { return c > 0xFFFF ? 2 : 1; }

// The code point that ends at i.
char32_t codePointBefore(const TextUnitReader& text, qsizetype i) {
  const QChar last = text[i - 1];
  if (i >= 2 && last.isLowSurrogate()) {
    const QChar high = text[i - 2];
    if (high.isHighSurrogate()) return QChar::surrogateToUcs4(high, last);
  }
  return last.unicode();
}

// A character no sequence takes in after its start: after it, a sequence starts.
bool standsAlone(char32_t c) {
  return !pictograph(c) && !regionalIndicator(c) && !extends(c) && c != kTextStyle &&
         c != kZeroWidthJoiner && !((c >= U'0' && c <= U'9') || c == U'#' || c == U'*');
}

// Where the scan starts a sequence whatever came earlier: the start, after a character that
// stands alone, or at a pictograph no joiner ties to the one before.
bool sequenceStartsAt(const TextUnitReader& text, qsizetype i) {
  if (i <= 0 || i >= text.size()) return true;
  const char32_t previous = codePointBefore(text, i);
  return standsAlone(previous) || (pictograph(at(text, i)) && previous != kZeroWidthJoiner);
}

TextRange spanIn(const TextUnitReader& text, qsizetype from, qsizetype to) {
  const qsizetype n = text.size();
  from = std::clamp<qsizetype>(from, 0, n);
  to = std::clamp<qsizetype>(to, from, n);
  // Back over the sequence the change follows: what comes next may extend or end it.
  qsizetype start = from;
  if (start > 0 && !standsAlone(codePointBefore(text, start))) {
    do {
      start -= width(codePointBefore(text, start));
    } while (!sequenceStartsAt(text, start));
  }
  // On past the first character after the change, to a start the change cannot move.
  qsizetype end = to;
  if (end < n) {
    do {
      end += width(at(text, end));
    } while (!sequenceStartsAt(text, end));
  }
  return {std::size_t(start), std::size_t(end - start)};
}

// One pass: each unit is read a bounded number of times.
std::vector<TextRange> runsIn(const TextUnitReader& text) {
  std::vector<TextRange> runs;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n;) {
    const char32_t c = at(text, i);
    const qsizetype start = i;
    i += width(c);
    const bool keycapBase = (c >= U'0' && c <= U'9') || c == U'#' || c == U'*';
    if (keycapBase) {
      // A keycap: the base, an optional emoji selector, the keycap mark.
      qsizetype j = i;
      if (j < n && text[j].unicode() == kEmojiStyle) ++j;
      if (j < n && text[j].unicode() == kKeycap) {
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

}  // namespace

// Both read the text only through a reader, which counts what they read.
TextRange changedSpan(const QString& text, qsizetype from, qsizetype to) {
  const TextUnitReader in(text);
  return spanIn(in, from, to);
}

std::vector<TextRange> emojiRuns(const QString& text) {
  const TextUnitReader in(text);
  return runsIn(in);
}

EmojiLook emojiLook(const QFont& font, double lineHeight) {
  static std::map<std::pair<QString, double>, EmojiLook> made;  // main queue only
  const auto key = std::make_pair(font.key(), lineHeight);
  if (auto it = made.find(key); it != made.end()) return it->second;
  EmojiLook look;
  // Laid out in the stand-in of the colour face, drawn in the colour face itself.
  look.font = QFont(EmojiLayoutFace::family());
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

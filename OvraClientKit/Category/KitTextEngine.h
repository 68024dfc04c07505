// The kit's one text engine: every message text the kit measures or draws goes through it,
// so a row is exactly as high as the text its cell draws. It imports HTML (never loading a
// resource), turns emoji codes of the live catalogue into pictures one line high, and lays
// text out with the rich-text label's rules (unlimited lines, wrapped as below).
//
//   QSizeF size = KitTextEngine::sizeWithMaxWidth("你好[微笑]", 220, font);
//   AttributedString shown = KitTextEngine::measuredText("你好[微笑]", font);  // what to draw
//   label->setAttributedText(shown);  label->setLineBreakMode(LineBreakMode::WordWrap);
#pragma once

#include <QColor>
#include <QFont>
#include <QSizeF>
#include <QString>
#include <cstddef>
#include <memory>
#include <string_view>

#include "platform/ui/AttributedString.h"
#include "platform/ui/TextLayout.h"

namespace ovra::platform {
class Image;
class Regex;
}  // namespace ovra::platform

namespace ovra {

class KitTextTapTarget;

class KitTextEngine {
 public:
  // Kerning on an emoji picture, which keeps it clear of the text after it.
  static constexpr double kEmojiKern = 100;

  // Emoji codes in text: "[" + ASCII letters, digits, "/" or CJK ideographs + "]".
  static const platform::Regex& emojiPattern();

  // HTML imported as styled text with its links; remote and local resources are never read.
  // Markup past what the importer reads in linear time is left out, and *cut set.
  static platform::AttributedString importHtml(std::string_view html, bool* cut = nullptr);
  // The plain text of HTML: tags dropped, entities decoded, pictures left out.
  static QString plainTextOfHtml(std::string_view html);

  // Height of one line of font (the side of an emoji picture).
  static double lineHeight(const QFont& font);
  // The bundle picture "OvraClient.bundle/<faceName>" redrawn at the main screen's scale;
  // null when the bundle has none.
  static platform::Image emojiImage(std::string_view faceName);
  // One attachment character showing the emoji: a lineHeight square standing on the font's
  // descent (so centred on its line), carrying faceName as its payload; kerned when asked.
  static platform::AttributedString emojiAttachment(std::string_view faceName, const QFont& font,
                                                    double lineHeight, bool kerned = true);
  // Replaces every emoji code of text that the live catalogue holds with its picture, from the
  // last to the first, one picture per code; other bracketed words stay text. Returns the
  // number of pictures.
  static int replaceEmojiCodes(platform::AttributedString& text, const QFont& font,
                               double lineHeight, bool kerned = true);

  // A message text as it is measured and drawn: HTML read as plain text, font over all of it,
  // emoji codes as pictures.
  static platform::AttributedString measuredText(std::string_view text, const QFont& font);
  // The label style measured texts are laid out with: font, no line limit, and lines broken
  // where the Unicode line-break rules allow: between any two ideographs, as Chinese text
  // wraps, but never inside a Latin word or a number that fits on a line, and never before
  // closing punctuation ("。", "”"); a word longer than a line breaks anywhere.
  static platform::TextLayout::Style labelStyle(const QFont& font);
  // Size of text laid out with style in width (<= 0: unlimited), whole points.
  static QSizeF layoutSize(const platform::AttributedString& text,
                           const platform::TextLayout::Style& style, double width);

  // How much of an outside text one row builds: at most maxSourceBytes of its source are read
  // (HTML included) and at most maxUnits UTF-16 units of what that shows are kept. 0: no cap.
  struct TextLimit {
    std::size_t maxSourceBytes;
    std::size_t maxUnits;
  };

  // The message text builder of the text, tagged-text, rich-text and survey rows: HTML
  // imported with its links tappable, then URLs, phone and order numbers tappable and
  // catalogue emoji codes as pictures (as KitTextDetector finds them), the colour and font over
  // all of it (finalFont: once more at the end, pictures included). Taps raise their router
  // events from the target's view. Work is linear in the text; *cut tells whether limit or the
  // import's bounds cut it.
  static platform::AttributedString messageText(std::string_view text, const QFont& font,
                                                const QColor& foreColor, double lineHeight,
                                                const std::shared_ptr<KitTextTapTarget>& target,
                                                bool finalFont = true, TextLimit limit = {},
                                                bool* cut = nullptr);
  // The look of every tappable run of a message text.
  static QColor highlightColor();
  // The first maxBytes bytes of text, never splitting a UTF-8 sequence; sets *cut when short.
  static std::string_view capSource(std::string_view text, std::size_t maxBytes, bool* cut);
  // Cuts text to its beginning of at most maxUnits UTF-16 units (0: none), as KitTextPrefix
  // keeps it: between two characters, a table's rows and cells before the cut whole; true
  // when it cut.
  static bool capUnits(platform::AttributedString& text, std::size_t maxUnits);

  // The size a message text needs in width: measuredText in labelStyle.
  static QSizeF sizeWithMaxWidth(std::string_view text, double width, const QFont& font);
  // Plain text (no HTML, no pictures) with word wrap in width (<= 0: unlimited).
  static QSizeF plainTextSize(std::string_view text, const QFont& font, double width);
};

}  // namespace ovra

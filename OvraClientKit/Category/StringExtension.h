// Text helpers the kit adds to strings: time-stamp file names, name parts, emoji characters
// from code points and the measuring of message texts (through KitTextEngine, the kit's one
// text engine). Texts are UTF-8.
//
//   std::string smile = stringext::emojiWithStringCode("1F600");
//   QSizeF size = stringext::sizeWithMaxWidth(message, 220, font);
#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

class QFont;
class QSizeF;

namespace ovra::kit::stringext {

// The current local time as 14 digits, "yyyyMMddHHmmss" (a file name).
std::string currentName();
// The text without its first "_"-separated part ("a_b_c" -> "b_c"); whole without "_".
std::string originName(std::string_view text);
// The part before the first separator; the whole text when there is none.
std::string firstStringSeparatedByString(std::string_view text, std::string_view separator);

// emojiWithStringCode of the text itself.
std::string emoji(std::string_view hexCode);
// The character of a hexadecimal code point ("1F600", "0x2764"); "" when no number is read.
std::string emojiWithStringCode(std::string_view hexCode);
// The UTF-8 form of a code point; "" for surrogates, 0 and values above U+10FFFF.
std::string emojiWithIntCode(std::uint32_t codePoint);

// A text file shown as a page: escaped (its markup shows as text), every line break a "<br/>".
QString htmlOfText(const QString& text);

// The size a message text needs in width (HTML read as text, emoji codes as pictures).
QSizeF sizeWithMaxWidth(std::string_view text, double width, const QFont& font);
// Height of the plain text in width (word wrap), or its width on one line per paragraph.
double contentHeightWithFont(std::string_view text, const QFont& font, double width);
double contentWidthWithFont(std::string_view text, const QFont& font, double height);

}  // namespace ovra::kit::stringext

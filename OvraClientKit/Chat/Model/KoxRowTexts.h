// The texts of chat rows as their layout model makes them, each laid out for a width as a
// KoxRowText: the message text of text-like rows (with mentions in red), the recall notice,
// the text of one rich-text element, the line a cut row shows, and the plain text a row of
// an unknown kind falls back to. Also the fonts and text colours rows are drawn in. Used by
// the layout models; cells only show what these made.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "OvraClientKit/Category/KitDate.h"

namespace ovra {

class KoxNoxMessage;
class KoxRowText;
class RichTextMessage;

class KoxRowTexts {
 public:
  // Fonts made once per face and size: a QFont that lives on keeps its resolved engine, so
  // laying out thousands of rows does not look the face up again for every text.
  static const QFont& regular(double size);
  static const QFont& medium(double size);
  static const QFont& systemFont(double size);
  // The text colour of the visitor's (true) or the received side, from the look-and-feel.
  static QColor textColour(bool isSender);

  // A message text through the message text builder, in PingFangSC-Regular 16 and colour,
  // laid out in width; record's "atNameList" mentions in red when record is given. At most
  // maxUnits units are kept (0: the row cap). On the visitor's own bubble the tappable runs
  // keep the text's colour, underlined: the link blue is unreadable on the blue bubble.
  static std::shared_ptr<KoxRowText> messageText(std::string_view text, const QColor& colour,
                                                 double width,
                                                 const KoxNoxMessage* record = nullptr,
                                                 std::size_t maxUnits = 0,
                                                 bool onVisitorBubble = false);
  // The unsupported row's placeholder: emoji codes as pictures, nothing else read.
  static std::shared_ptr<KoxRowText> emojiText(std::string_view text, const QColor& colour,
                                               double width);
  // The recall notice: white on the grey pill, centred on one line, "重新编辑" in blue.
  static std::shared_ptr<KoxRowText> recallText(std::string_view text, double width);
  // One text, link or table-row element of a rich text in the received side's colour.
  static std::shared_ptr<KoxRowText> elementText(const RichTextMessage& element, double width,
                                                 std::size_t maxUnits = 0);
  // A system notice as its row's label draws it: plain text in the system font 12, grey,
  // centred, wrapped in width; cut as labelText cuts a field, and marked cut then.
  static std::shared_ptr<KoxRowText> systemNotice(std::string_view text, double width);
  // The time line over a row: the chat time of date in the system font 12, in the time colour
  // of the look-and-feel, one line at its own width.
  static std::shared_ptr<KoxRowText> timeText(kit::Date date);
  // The line under a row that was cut, in the side's colour, one line.
  static std::shared_ptr<KoxRowText> cutNotice(bool isSender, double width);

  // Where a label cuts a text too long for it: at the end (or it wraps), or in the middle (a
  // file name keeps its extension).
  enum class LabelCut { Tail, Middle };
  // A field a row shows in a plain label as it came (a card's title, price or status, a
  // transport line, a file name, the survey's welcome), cut as the rows' other texts are: at
  // most KoxRowLimits::kMaxTextUnits UTF-16 units, never splitting a character, read from at
  // most KoxRowLimits::kMaxTextSourceBytes of it. A label cut at the tail gets the field's
  // beginning, one cut in the middle its beginning and its end around a "…", so either shows
  // what it would of the whole field.
  static QString labelText(std::string_view text, LabelCut cut = LabelCut::Tail);

  // The text a row of a kind without its own cell shows: its text, the texts of its
  // elements, or "".
  static std::string plainRowText(const KoxNoxMessage& record);

  // The grey of recall and queue notices.
  static QColor noticePill();
};

}  // namespace ovra

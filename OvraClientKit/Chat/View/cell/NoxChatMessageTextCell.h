// The text row: the message text, read as HTML, in a rich label inside the bubble, with its
// links, URLs, phone and order numbers tappable (router events from the row), known emoji
// codes as pictures and mentioned names in red. The row's layout model made that text for
// the row's width; the cell shows it as it is.
//
//   AttributedString shown = cell->transferMessageString(text, font, colour, lineHeight);
#pragma once

#include <QColor>
#include <QFont>
#include <string>
#include <string_view>

#include "OvraClientKit/Chat/View/cell/NoxChatMessageBaseCell.h"
#include "platform/ui/AttributedString.h"

namespace ovra::platform {
class Label;
class RichLabel;
class View;
class ViewController;
}  // namespace ovra::platform

namespace ovra {

class KoxRowText;

class NoxChatMessageTextCell : public NoxChatMessageBaseCell {
 public:
  explicit NoxChatMessageTextCell(
      platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
      const QString& reuseIdentifier = QString());

  platform::RichLabel* chatLabel() const { return chatLabel_; }

  void setModelFrame(std::shared_ptr<KoxMessageFrame> frame) override;

  // The message text as the row shows it. Highlight taps raise their router event from this
  // cell while it exists.
  platform::AttributedString transferMessageString(std::string_view text, const QFont& font,
                                                   const QColor& foreColor, double lineHeight);
  // The same text for any view that shows it: its highlight taps raise their router event
  // from source while source exists.
  static platform::AttributedString transferMessageString(platform::View& source,
                                                          std::string_view text, const QFont& font,
                                                          const QColor& foreColor,
                                                          double lineHeight);
  // The text colour of the visitor's (YES) or the received side; sets nothing.
  static QColor setTextLabelColor(bool isSender);
  void urlSkip(const std::string& text);
  platform::ViewController* getCurrentViewController() const;
  static QColor highlightColor();

  // The rich label of the text-like rows, added to parent: unlimited lines, PingFangSC-Regular
  // 16 in RGB(40,39,36), taking taps for its highlights.
  static platform::RichLabel* addChatLabel(platform::View& parent);

  // Shows a row text laid out by the row's layout model in label at frame: the label takes
  // the text's size (no taller than frame) and its highlights raise from tapSource.
  static void showRowText(platform::Label& label, const KoxRowText* text, const QRectF& frame,
                          platform::View& tapSource);

 private:
  platform::RichLabel* chatLabel_ = nullptr;
};

}  // namespace ovra

// The text row: the message text, read as HTML, in a rich label inside the bubble, with its
// links, URLs, phone and order numbers tappable (router events from the row), known emoji
// codes as pictures and mentioned names in red.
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
class Regex;
class RichLabel;
class View;
class ViewController;
}  // namespace ovra::platform

namespace ovra {

class KoxNoxMessage;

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
  // The same text for any view that shows it (element views of composite rows): its
  // highlight taps raise their router event from source while source exists.
  static platform::AttributedString transferMessageString(platform::View& source,
                                                          std::string_view text, const QFont& font,
                                                          const QColor& foreColor,
                                                          double lineHeight);
  // The text colour of the visitor's (YES) or the received side; sets nothing.
  static QColor setTextLabelColor(bool isSender);
  void urlSkip(const std::string& text);
  platform::ViewController* getCurrentViewController() const;

  // URLs, emoji codes, phone numbers and order numbers in one case-insensitive pattern,
  // compiled once; null when it does not compile.
  static const platform::Regex* messagePattern();
  static QColor highlightColor();

 private:
  void colourMentions(platform::AttributedString& text, const KoxNoxMessage& record) const;

  platform::RichLabel* chatLabel_ = nullptr;
};

}  // namespace ovra

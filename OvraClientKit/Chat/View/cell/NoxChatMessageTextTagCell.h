// The text row with tags: the message text drawn as the text row draws it, and under it a
// cloud of at most eight tappable tags. A tag tap raises HuvHotIssueSendMessageEventName with
// the tag's full text, which the chat screen sends as the visitor's next message.
//
//   cell->setModelFrame(frame);   // frame of a TypeTextTag row
#pragma once

#include <QColor>
#include <optional>
#include <string>
#include <string_view>

#include "OvraClientKit/Chat/View/cell/NoxChatMessageBaseCell.h"
#include "platform/ui/AttributedString.h"

namespace ovra::platform {
class RichLabel;
class TagCloudView;
}  // namespace ovra::platform

namespace ovra {

class NoxChatMessageTextTagCell : public NoxChatMessageBaseCell {
 public:
  explicit NoxChatMessageTextTagCell(
      platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
      const QString& reuseIdentifier = QString());

  platform::RichLabel* chatLabel() const { return chatLabel_; }
  platform::TagCloudView* textTagView() const { return textTagView_; }

  void setModelFrame(std::shared_ptr<KoxMessageFrame> frame) override;

  // The text row's colour for a side and its message builder, raising from this cell.
  QColor setTextLabelColor(bool isSender) const;
  platform::AttributedString transferMessageString(std::string_view text, const QFont& font,
                                                   const QColor& foreColor, double lineHeight);
  void urlSkip(const std::string& text);
  // The tag at index was tapped: send its full text.
  void didSelectTag(const std::string& fullText);

  // "#rrggbb" and its variants (spaces, lower case, several '#'); nullopt when fewer than six
  // characters are left, so such a tag keeps the default colour.
  static std::optional<QColor> colorWithHexString(std::string_view text, double alpha);

 private:
  platform::RichLabel* chatLabel_ = nullptr;
  platform::TagCloudView* textTagView_ = nullptr;
};

}  // namespace ovra

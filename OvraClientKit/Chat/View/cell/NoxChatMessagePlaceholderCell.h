// A stand-in row for the kinds whose own cells are not built yet: the base row (avatar, name,
// time line, bubble, send state) with the row's plain text, so every row of the conversation
// shows something readable.
#pragma once

#include "OvraClientKit/Chat/View/cell/NoxChatMessageBaseCell.h"

namespace ovra::platform {
class Label;
}

namespace ovra {

class KoxNoxMessage;

class NoxChatMessagePlaceholderCell : public NoxChatMessageBaseCell {
 public:
  explicit NoxChatMessagePlaceholderCell(
      platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
      const QString& reuseIdentifier = QString());

  platform::Label* textLabelView() const { return label_; }
  void setModelFrame(std::shared_ptr<KoxMessageFrame> frame) override;

  // The text a placeholder shows for a row: its text, the texts of its elements, or "".
  static std::string rowText(const KoxNoxMessage& record);

 private:
  platform::Label* label_ = nullptr;
};

}  // namespace ovra

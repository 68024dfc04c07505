// A one-line field of the leave-a-message form: its label, a red "*" when the field is
// required, and a bordered text field. Made by KoxChatLeaveVC, which keeps what is typed.
#pragma once

#include <QString>
#include <functional>

#include "platform/ui/TableViewCell.h"

namespace ovra {

namespace platform {
class Label;
class TextField;
}  // namespace platform

class chatLeaveSingleLineCell : public platform::TableViewCell {
 public:
  explicit chatLeaveSingleLineCell(
      platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
      const QString& reuseIdentifier = QString());

  platform::Label* titleLbl() const { return titleLbl_; }
  platform::Label* mustLbl() const { return mustLbl_; }
  platform::TextField* textField() const { return textField_; }
  QString titleStr;

  // The label shows title; must "1" adds the required mark after it.
  void setCellWithTitle(const QString& title, const QString& must);

  // After every change of the field's text.
  std::function<void(const QString& text)> textDidChange;

 private:
  platform::Label* titleLbl_ = nullptr;
  platform::Label* mustLbl_ = nullptr;
  platform::TextField* textField_ = nullptr;
};

}  // namespace ovra

// A multi-line field of the leave-a-message form: its label, a red "*" when the field is
// required, and a bordered text view. Made by KoxChatLeaveVC, which keeps what is typed.
#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "platform/ui/IndexPath.h"
#include "platform/ui/TableViewCell.h"

namespace ovra {

namespace platform {
class Label;
class TextView;
}  // namespace platform

class chatLeaveMultilineLineCell : public platform::TableViewCell {
 public:
  explicit chatLeaveMultilineLineCell(
      platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
      const QString& reuseIdentifier = QString());

  platform::Label* titleLbl() const { return titleLbl_; }
  platform::Label* mustLbl() const { return mustLbl_; }
  platform::TextView* textView() const { return textView_; }
  const std::optional<platform::IndexPath>& cellIndex() const { return cellIndex_; }
  QString titleStr;

  // As the one-line row's, and remembers the row's index path.
  void setCellWithTitle(const QString& title, const QString& must,
                        const platform::IndexPath& index);

  // After every change of the text view's text.
  std::function<void(const QString& text)> textDidChange;

 private:
  platform::Label* titleLbl_ = nullptr;
  platform::Label* mustLbl_ = nullptr;
  platform::TextView* textView_ = nullptr;
  std::optional<platform::IndexPath> cellIndex_;
};

}  // namespace ovra

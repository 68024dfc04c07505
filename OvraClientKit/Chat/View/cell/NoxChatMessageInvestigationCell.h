// An invitation to rate the service: the message text with an appraise button under it that
// asks the screen for the survey page; a session rated before shows the button greyed out.
// No row of the conversation uses it.
//
//   cell->setModelFrame(frame);
#pragma once

#include "OvraClientKit/Chat/View/cell/NoxChatMessageBaseCell.h"

namespace ovra::platform {
class Button;
class RichLabel;
}  // namespace ovra::platform

namespace ovra {

class NoxChatMessageInvestigationCell : public NoxChatMessageBaseCell {
 public:
  explicit NoxChatMessageInvestigationCell(
      platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
      const QString& reuseIdentifier = QString());

  platform::RichLabel* chatLabel() const { return chatLabel_; }
  platform::Button* appraiseBtn() const { return appraiseBtn_; }

  void setModelFrame(std::shared_ptr<KoxMessageFrame> frame) override;
  void appraiseBtnClick();

 private:
  platform::RichLabel* chatLabel_ = nullptr;
  platform::Button* appraiseBtn_ = nullptr;
};

}  // namespace ovra

// The queue row: a centred grey pill with the queue text and a "放弃排队" button beside it.
// The button hides itself, centres the pill and posts OSLeaveQueueNotification with the
// row's model; the chat screen then leaves the queue. The pill keeps that look until the cell is
// configured again.
#pragma once

#include "OvraClientKit/Chat/View/cell/NoxChatMessageBaseCell.h"

namespace ovra::platform {
class Button;
class Label;
}  // namespace ovra::platform

namespace ovra {

class OSEventQueueCell : public NoxChatMessageBaseCell {
 public:
  explicit OSEventQueueCell(
      platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
      const QString& reuseIdentifier = QString());

  platform::Label* titleLbl() const { return titleLbl_; }
  platform::Button* leaveQueueBtn() const { return leaveQueueBtn_; }

  void setModelFrame(std::shared_ptr<KoxMessageFrame> frame) override;
  void leavaAction();

  // The grey pill of the queue and system-event rows.
  static void stylePill(platform::Label& label);
  // Notice rows show no sender and no send state.
  static void hideMessageParts(NoxChatMessageBaseCell& cell);

 private:
  platform::Label* titleLbl_ = nullptr;
  platform::Button* leaveQueueBtn_ = nullptr;
};

}  // namespace ovra

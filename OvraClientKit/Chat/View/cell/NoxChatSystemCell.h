// The service's system notice ("会话已结束" and the like): a light, centred, rounded label
// with the notice, sized from the text, and the cut notice under it when the notice was cut.
// Not a message row: no avatar, bubble or send state.
// The chat screen makes a fresh one for every system row it shows.
//
//   auto cell = NoxChatSystemCell::cellWithTableView(table, "HuvSystem");
//   cell->setMessageF(frame);
#pragma once

#include <QPointer>
#include <memory>

#include "platform/ui/Label.h"  // contentLabel() reads a QPointer of it
#include "platform/ui/TableViewCell.h"

namespace ovra::platform {
class TableView;
}  // namespace ovra::platform

namespace ovra {

class KoxMessageFrame;

class NoxChatSystemCell : public platform::TableViewCell {
 public:
  explicit NoxChatSystemCell(
      platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
      const QString& reuseIdentifier = QString());

  // A new cell every time: system rows are never dequeued.
  static std::unique_ptr<NoxChatSystemCell> cellWithTableView(platform::TableView& tableView,
                                                              const QString& reusableId);

  platform::Label* contentLabel() const { return contentLabel_; }
  // The line under a notice that was cut (none before one was).
  platform::Label* cutNoticeLabel() const { return cutNoticeLabel_; }
  const std::shared_ptr<KoxMessageFrame>& messageF() const { return messageF_; }
  void setMessageF(std::shared_ptr<KoxMessageFrame> frame);

 private:
  QPointer<platform::Label> contentLabel_;
  QPointer<platform::Label> cutNoticeLabel_;
  std::shared_ptr<KoxMessageFrame> messageF_;
};

}  // namespace ovra

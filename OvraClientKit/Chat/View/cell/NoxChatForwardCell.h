// A row of a forwarding-target list: the target conversation's round framed picture and its
// title, both centred vertically.
//
//   auto cell = NoxChatForwardCell::cellWithTableView(table);
//   cell->setGroup(session);   // title (else its id) and picture (else the placeholder)
#pragma once

#include <memory>

#include "OvraClientKit/Chat/View/cell/NoxBaseMessageCell.h"

namespace ovra::platform {
class ImageView;
class Label;
class TableView;
}  // namespace ovra::platform

namespace ovra {

class KoxSession;

class NoxChatForwardCell : public NoxBaseMessageCell {
 public:
  static constexpr const char* kReuseIdentifier = "forwarCell";

  explicit NoxChatForwardCell(
      platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
      const QString& reuseIdentifier = QString::fromLatin1(kReuseIdentifier));
  ~NoxChatForwardCell() override;

  // A free "forwarCell" row of the table, or a new one.
  static std::unique_ptr<NoxChatForwardCell> cellWithTableView(platform::TableView& tableView);

  const std::shared_ptr<KoxSession>& group() const { return group_; }
  void setGroup(std::shared_ptr<KoxSession> group);

  platform::ImageView* headImageView() const { return headImageView_; }
  platform::Label* titleLabel() const { return titleLabel_; }

  void layoutSubviews() override;

 private:
  std::shared_ptr<KoxSession> group_;
  platform::ImageView* headImageView_ = nullptr;
  platform::Label* titleLabel_ = nullptr;
};

}  // namespace ovra

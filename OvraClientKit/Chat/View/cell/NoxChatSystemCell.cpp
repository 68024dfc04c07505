#include "OvraClientKit/Chat/View/cell/NoxChatSystemCell.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "OvraClientKit/Category/KitTextEngine.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScreenProfile.h"

namespace ovra {

NoxChatSystemCell::NoxChatSystemCell(platform::TableViewCellStyle style,
                                     const QString& reuseIdentifier)
    : TableViewCell(style, reuseIdentifier) {
  setBackgroundColor(Qt::transparent);
  setSelectionStyle(platform::TableViewCellSelectionStyle::None);
  const double width = platform::ScreenProfile::main().size().width() - 40;
  contentLabel_ = addSubview(std::make_unique<platform::Label>(QRectF(0, 0, width, 0)));
  contentLabel_->setBackgroundColor(QColor(255, 255, 255, static_cast<int>(0.65 * 255)));
  contentLabel_->setTextColor(QColor(89, 89, 89));
  contentLabel_->setTextAlignment(platform::TextAlignment::Center);
  contentLabel_->setFont(platform::FontAliases::shared().systemFont(12));
  contentLabel_->setCornerRadius(4);
  contentLabel_->setClipsToBounds(true);
  contentLabel_->setNumberOfLines(0);
}

std::unique_ptr<NoxChatSystemCell> NoxChatSystemCell::cellWithTableView(platform::TableView&,
                                                                        const QString& reusableId) {
  auto cell =
      std::make_unique<NoxChatSystemCell>(platform::TableViewCellStyle::Default, reusableId);
  cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
  return cell;
}

void NoxChatSystemCell::setMessageF(std::shared_ptr<KoxMessageFrame> frame) {
  messageF_ = std::move(frame);
  if (!contentLabel_ || !messageF_ || !messageF_->model() || !messageF_->model()->message) return;
  const double screen = platform::ScreenProfile::main().size().width();
  const std::string content = messageF_->model()->message->contentText();
  // Measured in 11 points and drawn in 12, as the row height was measured.
  const QSizeF size = KitTextEngine::sizeWithMaxWidth(
      content, screen - 40, platform::FontAliases::shared().systemFont(11));
  const double h = std::trunc(size.height()) + 3;
  const double w = std::trunc(std::min(screen - 40, size.width())) + 20;
  const QPointF centre(screen / 2, (size.height() + 10) / 2);
  contentLabel_->setFrame(QRectF(centre.x() - w / 2, centre.y() - h / 2, w, h));
  contentLabel_->setText(QString::fromStdString(content));
}

}  // namespace ovra

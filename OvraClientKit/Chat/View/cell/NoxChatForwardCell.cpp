/*
 * Shows one conversation as a picture and a title in a reusable row. A row comes from the table's
 * reuse pool or is made new, and setGroup then fills it, replacing what an earlier use left, a
 * pending picture load included. Title and address are read from the session during that call, so
 * a later change to the session needs another setGroup.
 */
#include "OvraClientKit/Chat/View/cell/NoxChatForwardCell.h"

#include <algorithm>
#include <utility>

#include "OvraClientKit/Chat/View/cell/NoxChatMessageBaseCell.h"
#include "OvraClientLib/Src/Session/KoxSession.h"
#include "platform/media/image/ImageLoadingService.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

namespace ovra {

NoxChatForwardCell::NoxChatForwardCell(platform::TableViewCellStyle style,
                                       const QString& reuseIdentifier)
    : NoxBaseMessageCell(style, reuseIdentifier) {
  headImageView_ = contentView().addSubview(std::make_unique<platform::ImageView>());
  headImageView_->setClipsToBounds(true);
  // Half of the 34 by 34 frame set in layoutSubviews, which makes the picture a circle; the two
  // sizes must change together.
  headImageView_->setCornerRadius(17);
  headImageView_->setBorderWidth(2);
  headImageView_->setBorderColor(QColor(227, 227, 227));
  headImageView_->setContentMode(platform::ContentMode::ScaleAspectFill);
  titleLabel_ = contentView().addSubview(std::make_unique<platform::Label>());
  titleLabel_->setTextColor(QColor(33, 33, 33));
  titleLabel_->setFont(platform::FontAliases::shared().systemFont(17));
  titleLabel_->setPreferredMaxLayoutWidth(180);
  leftFreeSpace = 70;
  setSelectionStyle(platform::TableViewCellSelectionStyle::None);
}

NoxChatForwardCell::~NoxChatForwardCell() = default;

std::unique_ptr<NoxChatForwardCell> NoxChatForwardCell::cellWithTableView(
    platform::TableView& tableView) {
  auto cell =
      tableView.dequeueReusableCell<NoxChatForwardCell>(QString::fromLatin1(kReuseIdentifier));
  if (!cell) cell = std::make_unique<NoxChatForwardCell>();
  return cell;
}

void NoxChatForwardCell::setGroup(std::shared_ptr<KoxSession> group) {
  group_ = std::move(group);
  const platform::Image placeholder = NoxChatMessageBaseCell::bundleImage("default_avatar");
  auto& loader = platform::media::ImageLoadingService::shared();
  if (!group_) {
    // A reused row may still be waiting for its former picture; without the cancel that picture
    // could arrive later and cover the placeholder.
    loader.cancel(*headImageView_);
    headImageView_->setImage(placeholder);
    titleLabel_->setText(QString());
    return;
  }
  titleLabel_->setText(QString::fromStdString(group_->sessionTitle.empty() ? group_->targetId
                                                                           : group_->sessionTitle));
  // The loader puts a picture only on the view that still asks for that address.
  if (group_->portraitUrl.empty()) {
    loader.cancel(*headImageView_);
    headImageView_->setImage(placeholder);
  } else {
    loader.setImage(*headImageView_, group_->portraitUrl, "forward-avatar/" + group_->portraitUrl,
                    placeholder);
  }
  // The title's height is measured from its text, so new text needs a new layout.
  setNeedsLayout();
}

// In a row 320 wide and 60 high the picture sits at 15, 13 and the title starts at 64 with a width
// of 256; a title 20 high gets y = 20. In rows narrower than 64 the title's width stops at 0
// instead of going negative.
void NoxChatForwardCell::layoutSubviews() {
  NoxBaseMessageCell::layoutSubviews();
  const double w = contentView().bounds().width();
  const double h = contentView().bounds().height();
  const QRectF head(15, (h - 34) / 2, 34, 34);
  headImageView_->setFrame(head);
  const double x = head.right() + 15;
  const double titleH = titleLabel_->sizeThatFits(QSizeF(std::max(0.0, w - x), 0)).height();
  titleLabel_->setFrame(QRectF(x, (h - titleH) / 2, std::max(0.0, w - x), titleH));
}

}  // namespace ovra

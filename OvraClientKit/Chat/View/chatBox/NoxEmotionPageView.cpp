/*
 * Lays out one page of emoji buttons in a grid and turns taps into notifications, so the page
 * needs no link to whoever handles the choice. The delete key is created up front, before the kind
 * of page is known; the first layout pass that finds GIF records takes it away.
 */
#include "OvraClientKit/Chat/View/chatBox/NoxEmotionPageView.h"

#include <QString>

#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/View/chatBox/NoxEmotionButton.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Image.h"

namespace ovra {

NoxEmotionPageView::NoxEmotionPageView(const QRectF& frame) : View(frame) {
  auto del = std::make_unique<platform::Button>();
  del->setImage(platform::Image::named("OvraClient.bundle/emotion_delete"),
                platform::kControlStateNormal);
  del->addTarget(platform::kControlEventTouchUpInside,
                 [this](platform::Button&) { deleteBtnClicked(); });
  deleteBtn_ = addSubview(std::move(del));
}

void NoxEmotionPageView::setEmotions(std::vector<std::shared_ptr<const YodEmotion>> emotions) {
  emotions_ = std::move(emotions);
  for (const auto& record : emotions_) {
    auto button = std::make_unique<NoxEmotionButton>();
    button->setEmotion(record);
    NoxEmotionButton* b = addSubview(std::move(button));
    b->addTarget(platform::kControlEventTouchUpInside,
                 [this, b](platform::Button&) { emotionBtnClicked(*b); });
    buttons_.push_back(b);
  }
  setNeedsLayout();
}

// The first record speaks for the whole page. An empty page, or one whose first record is null,
// counts as still.
bool NoxEmotionPageView::isGifPage() const {
  if (emotions_.empty() || !emotions_.front()) return false;
  const QString type = QString::fromStdString(emotions_.front()->type).trimmed();
  return !type.isEmpty() && emotions_.front()->type == "gif";
}

void NoxEmotionPageView::emotionBtnClicked(NoxEmotionButton& sender) {
  platform::AnyMap info;
  // The info carries the record itself, not the shared pointer. A button without a record still
  // posts, but with the key left out.
  if (sender.emotion()) info[std::string(HuvSelectEmotionKey)] = platform::Any(*sender.emotion());
  platform::NotificationCenter::defaultCenter().post(HuvEmotionDidSelectNotification, {},
                                                     std::move(info));
}

void NoxEmotionPageView::deleteBtnClicked() {
  platform::NotificationCenter::defaultCenter().post(HuvEmotionDidDeleteNotification);
}

void NoxEmotionPageView::layoutSubviews() {
  View::layoutSubviews();
  const QSizeF size = bounds().size();
  const bool gif = isGifPage();
  const int columns = gif ? 5 : 7;
  const int rows = gif ? 2 : 3;
  const double w = (size.width() - 30) / columns;
  const double h = (size.height() - 30) / rows;
  // Cells run row by row inside a 15-point margin. On a still page of 380 x 180 each cell is 50 x
  // 50, so index 8 lands in column 1, row 1, at (65, 65).
  auto cell = [&](int i) { return QRectF((i % columns) * w + 15, (i / columns) * h + 15, w, h); };
  for (std::size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->setFrame(cell(int(i)));
  // Clearing the pointer makes later passes skip the key; it is not created again for this page.
  if (gif) {
    if (deleteBtn_) {
      deleteBtn_->removeFromSuperview();
      deleteBtn_ = nullptr;
    }
    return;
  }
  // The key follows the last emoji: after 20 buttons it gets index 20, the bottom right cell.
  if (deleteBtn_) deleteBtn_->setFrame(cell(int(buttons_.size())));
}

}  // namespace ovra

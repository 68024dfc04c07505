/*
 * Builds the tabs, tracks which one is selected and passes each choice on to the delegate by tag.
 * The send key takes another route: it posts a notification on the default center. The scroll view
 * and the send key are created on first request, which may come from the constructor, setDelegate
 * or layout, so callers go through the accessors and not the fields.
 */
#include "OvraClientKit/Chat/View/chatBox/NoxChatBoxMenuView.h"

#include "OvraClientKit/Category/ImageExtension.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "OvraClientKit/Chat/View/chatBox/NoxChatBoxMenuDelegate.h"
#include "OvraClientKit/Chat/View/chatBox/NoxEmotionMenuButton.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ResourceBundle.h"
#include "platform/media/image/AnimatedImage.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScrollView.h"

namespace ovra {

// Only the custom tab is set up here; further tabs need their own setupBtn call.
NoxChatBoxMenuView::NoxChatBoxMenuView(const QRectF& frame) : View(frame) {
  setupBtn("Custom", kTagCustom);
}

platform::ScrollView* NoxChatBoxMenuView::scrollView() {
  if (scrollView_) return scrollView_;
  auto scroll = std::make_unique<platform::ScrollView>();
  scroll->setShowsHorizontalScrollIndicator(false);
  scroll->setShowsVerticalScrollIndicator(false);
  scroll->setScrollsToTop(false);
  scroll->setBackgroundColor(Qt::white);
  scrollView_ = addSubview(std::move(scroll));
  return scrollView_;
}

platform::Button* NoxChatBoxMenuView::sendBtn() {
  if (sendBtn_) return sendBtn_;
  auto b = std::make_unique<platform::Button>();
  b->setTitle("发送", platform::kControlStateNormal);
  b->setTitleFont(platform::FontAliases::shared().systemFont(15));
  b->setBackgroundColor(QColor::fromRgbF(0.1, 0.4, 0.8, 1));
  b->addTarget(platform::kControlEventTouchUpInside,
               [this](platform::Button&) { sendBtnClicked(); });
  sendBtn_ = addSubview(std::move(b));
  return sendBtn_;
}

// The title also chooses the look: "Custom" and "Gif" get a picture, anything else is drawn as
// large text. buttonType becomes the tag that the delegate later receives, so it should be one of
// the kTag values for a board that maps tags to lists.
NoxEmotionMenuButton* NoxChatBoxMenuView::setupBtn(const QString& title, int buttonType) {
  auto b = std::make_unique<NoxEmotionMenuButton>();
  b->setTag(buttonType);
  if (title == "Custom") {
    b->setImage(platform::Image::named("OvraClient.bundle/[呲牙]"), platform::kControlStateNormal);
  } else if (title == "Gif") {
    // Shown still: the tab draws one image, so the first decoded frame stands for it.
    if (auto path =
            platform::ResourceBundle::main().pathForResource("OvraClient.bundle/好的", "gif")) {
      auto decoded = platform::media::AnimatedImage::fromFile(*path);
      // A picture that is missing or fails to decode leaves the tab without an image, yet it is
      // still added and can be tapped.
      if (decoded && !decoded->isNull()) {
        b->setImage(decoded->firstFrame(), platform::kControlStateNormal);
      }
    }
  } else {
    b->setTitle(title, platform::kControlStateNormal);
    b->setTitleFont(platform::FontAliases::shared().systemFont(26.5));
  }
  b->setBackgroundImage(kit::imageext::ruv_imageWithColor(Qt::white),
                        platform::kControlStateNormal);
  b->setBackgroundImage(kit::imageext::ruv_imageWithColor(QColor(241, 241, 244)),
                        platform::kControlStateSelected);
  NoxEmotionMenuButton* tab = scrollView()->addSubview(std::move(b));
  // Capturing the raw tab pointer works because the handler is held by that very button.
  // Touch-down switches the tab as the finger lands, whereas the send key waits for the release.
  tab->addTarget(platform::kControlEventTouchDown,
                 [this, tab](platform::Button&) { btnClicked(*tab); });
  setNeedsLayout();
  return tab;
}

// Stores the pointer before clicking the custom tab, so the new delegate hears of the selection
// during this call. With null the tab is still selected but nobody is told.
void NoxChatBoxMenuView::setDelegate(NoxChatBoxMenuDelegate* delegate) {
  delegate_ = delegate;
  for (platform::View* v : scrollView()->subviews()) {
    if (v->tag() != kTagCustom) continue;
    if (auto* tab = dynamic_cast<NoxEmotionMenuButton*>(v)) btnClicked(*tab);
    break;
  }
}

// The old tab is cleared before the new one is set, so tapping the selected tab again leaves it
// selected. The delegate is then told once more, even though the tab did not change.
void NoxChatBoxMenuView::btnClicked(NoxEmotionMenuButton& sender) {
  if (selectedBtn_) selectedBtn_->setSelected(false);
  sender.setSelected(true);
  selectedBtn_ = &sender;
  if (delegate_) delegate_->emotionMenuDidSelectButton(*this, sender.tag());
}

void NoxChatBoxMenuView::sendBtnClicked() {
  platform::NotificationCenter::defaultCenter().post(HuvEmotionDidSendNotification);
  kitUtils::customLogWithFunction(__func__, __LINE__, "send HuvEmotionDidSendNotification");
}

// At a width of 375 the tabs get 0 to 315 and the send key the last 60 points.
void NoxChatBoxMenuView::layoutSubviews() {
  View::layoutSubviews();
  const QSizeF size = bounds().size();
  scrollView()->setFrame(QRectF(0, 0, size.width() - 60, size.height()));
  sendBtn()->setFrame(QRectF(size.width() - 60, 0, 60, size.height()));
  int i = 0;
  for (platform::View* v : scrollView()->subviews()) {
    // Counts tabs only, so another kind of subview in the scroll view leaves no gap. The third tab
    // starts at 120.
    if (!dynamic_cast<NoxEmotionMenuButton*>(v)) continue;
    v->setFrame(QRectF(i * kTabWidth, 0, kTabWidth, size.height()));
    ++i;
  }
}

}  // namespace ovra

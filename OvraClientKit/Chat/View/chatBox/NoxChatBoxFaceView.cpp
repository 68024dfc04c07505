/*
 * Keeps one emotion list on show above the tab row and swaps it when a tab is chosen. The row
 * reports a tag, the tag picks a slot, and the slot's list is built on first use and added as a
 * subview. Ownership passes between slot and view tree, while the slot's raw pointer stays put, so
 * a list that leaves the screen is kept for reuse.
 */
#include "OvraClientKit/Chat/View/chatBox/NoxChatBoxFaceView.h"

#include "OvraClientKit/Chat/View/chatBox/NoxChatBoxMenuView.h"
#include "OvraClientKit/Chat/View/chatBox/NoxEmotionListView.h"
#include "OvraClientKit/Chat/View/chatBox/NoxFaceManager.h"

namespace ovra {
namespace {

NoxEmotionListView::Records records(const std::shared_ptr<const NoxFaceManager::Catalogue>& c) {
  return c ? NoxEmotionListView::Records(c->begin(), c->end()) : NoxEmotionListView::Records();
}

}  // namespace

// setDelegate selects the custom tab at once, so emotionMenuDidSelectButton already runs inside
// this constructor, while menuView_ is still null. That handler must not depend on menuView_.
NoxChatBoxFaceView::NoxChatBoxFaceView(const QRectF& frame) : View(frame) {
  auto menu = std::make_unique<NoxChatBoxMenuView>();
  NoxChatBoxMenuView* raw = menu.get();
  raw->setDelegate(this);
  menuView_ = addSubview(std::move(menu));
}

NoxChatBoxFaceView::~NoxChatBoxFaceView() {
  // The row outlives nothing it could call back into, but a late tap must not reach us.
  if (menuView_) menuView_->setDelegate(nullptr);
}

NoxChatBoxFaceView::Slot* NoxChatBoxFaceView::slotFor(int tag) {
  switch (tag) {
    case NoxChatBoxMenuView::kTagEmoji:
      return &emoji_;
    case NoxChatBoxMenuView::kTagCustom:
      return &custom_;
    case NoxChatBoxMenuView::kTagGif:
      return &gif_;
    default:
      return nullptr;
  }
}

// Fills the list once, with no records if the catalogue is null; later calls return the same view
// without reloading. While the list is on show, owned is empty and only view refers to it.
NoxEmotionListView* NoxChatBoxFaceView::list(Slot& slot, int tag) {
  if (slot.view) return slot.view;
  slot.owned = std::make_unique<NoxEmotionListView>();
  slot.view = slot.owned.get();
  if (tag == NoxChatBoxMenuView::kTagEmoji) {
    slot.view->setEmotions(records(NoxFaceManager::emojiEmotion()));
  } else if (tag == NoxChatBoxMenuView::kTagCustom) {
    slot.view->setEmotions(records(NoxFaceManager::customEmotion()));
  } else {
    slot.view->setGifemotions(records(NoxFaceManager::gifEmotion()));
  }
  return slot.view;
}

NoxEmotionListView* NoxChatBoxFaceView::emojiListView() {
  return list(emoji_, NoxChatBoxMenuView::kTagEmoji);
}
NoxEmotionListView* NoxChatBoxFaceView::custumListView() {
  return list(custom_, NoxChatBoxMenuView::kTagCustom);
}
NoxEmotionListView* NoxChatBoxFaceView::gifListView() {
  return list(gif_, NoxChatBoxMenuView::kTagGif);
}

void NoxChatBoxFaceView::emotionMenuDidSelectButton(NoxChatBoxMenuView&, int tag) {
  if (showingListView_) {
    for (Slot* s : {&emoji_, &custom_, &gif_}) {
      if (s->view != showingListView_) continue;
      auto taken = showingListView_->takeFromSuperview();
      // Hands the list back to its slot. Otherwise it would be destroyed with taken and leave view
      // dangling.
      s->owned.reset(static_cast<NoxEmotionListView*>(taken.release()));
    }
    showingListView_ = nullptr;
  }
  // An unknown tag leaves the list area empty. Choosing the current tab again takes its list out
  // and puts it back.
  if (Slot* s = slotFor(tag)) {
    list(*s, tag);
    showingListView_ = addSubview(std::move(s->owned));
  }
  setNeedsLayout();
}

// At a height of 300 the list covers 0 to 264 and the tab row 264 to 300.
void NoxChatBoxFaceView::layoutSubviews() {
  View::layoutSubviews();
  const QSizeF size = bounds().size();
  const double menuY = size.height() - kMenuHeight;
  if (menuView_) menuView_->setFrame(QRectF(0, menuY, size.width(), kMenuHeight));
  if (showingListView_) showingListView_->setFrame(QRectF(0, 0, size.width(), menuY));
}

}  // namespace ovra

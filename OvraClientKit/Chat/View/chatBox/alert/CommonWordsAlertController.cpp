/*
 * Holds a ready-made phrase picker until its own view loads, then hands the picker over to that
 * view and keeps a plain pointer for layout. The picker's size is fixed at construction, and each
 * layout pass centres it again.
 */
#include "OvraClientKit/Chat/View/chatBox/alert/CommonWordsAlertController.h"

#include "OvraClientKit/Chat/View/chatBox/CommonWordsView.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/View.h"

namespace ovra {

CommonWordsAlertController::CommonWordsAlertController(std::unique_ptr<CommonWordsView> customView)
    : owned_(std::move(customView)) {
  // Taken before viewDidLoad moves owned_ away; it stays null when no picker was given, and layout
  // then does nothing.
  customView_ = owned_.get();
  customViewSize_ = QSizeF(platform::ScreenProfile::main().size().width(),
                           customView_ ? customView_->alertHeight() : 0);
  setModalPresentationStyle(platform::ModalPresentationStyle::OverFullScreen);
}

CommonWordsAlertController::~CommonWordsAlertController() = default;

void CommonWordsAlertController::viewDidLoad() {
  view()->setBackgroundColor(QColor(0, 0, 0, 102));
  if (owned_) {
    owned_->setCornerRadius(0);
    view()->addSubview(std::move(owned_));
  }
}

void CommonWordsAlertController::viewDidLayoutSubviews() {
  if (!customView_) return;
  const QRectF b = view()->bounds();
  // A picker 300 high in a view 812 high starts at y = 256.
  customView_->setFrame(QRectF((b.width() - customViewSize_.width()) / 2,
                               (b.height() - customViewSize_.height()) / 2, customViewSize_.width(),
                               customViewSize_.height()));
}

}  // namespace ovra

/*
 * Joins a search field and a cancel button and passes their events to a weakly held delegate. The
 * view is itself the field's delegate: the return key reaches textFieldShouldReturn, which
 * forwards the text, and a tap on the button reaches cancel.
 */
#include "OvraClientKit/Chat/View/cell/NoxTitleView.h"

#include <QPointer>
#include <algorithm>

#include "OvraClientKit/Chat/View/cell/NoxSearchBar.h"
#include "OvraClientKit/Chat/View/cell/NoxTitleViewDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/FontAliases.h"

namespace ovra {

NoxTitleView::NoxTitleView(const QRectF& frame) : platform::View(frame) {
  searchBar_ = addSubview(NoxSearchBar::searchBar());
  // The delegate interface is a private base, so this conversion is possible only inside the
  // class.
  searchBar_->setDelegate(static_cast<platform::TextFieldDelegate*>(this));
  cancelButton_ = addSubview(std::make_unique<platform::Button>());
  cancelButton_->setTitle(QStringLiteral("取消"));
  cancelButton_->setTitleFont(platform::FontAliases::shared().systemFont(16));
  cancelButton_->setTitleColor(QColor(255, 107, 0));
  QPointer<NoxTitleView> self(this);
  cancelButton_->addTarget(platform::kControlEventTouchUpInside, [self](platform::Control&) {
    if (self) self->cancel();
  });
  setNeedsLayout();
}

NoxTitleView::~NoxTitleView() {
  // The field is a subview and outlives this destructor's body, so its pointer back to this object
  // is cleared while both still exist.
  searchBar_->setDelegate(static_cast<platform::TextFieldDelegate*>(nullptr));
}

// The field can take the keyboard only once the view is in a window.
void NoxTitleView::didMoveToWindow() {
  platform::View::didMoveToWindow();
  if (window()) searchBar_->becomeFirstResponder();
}

void NoxTitleView::cancel() {
  if (auto d = delegate.lock()) d->cancelBtnClicked();
}

bool NoxTitleView::textFieldShouldReturn(platform::TextField& textField) {
  const QString text = textField.text();
  // An empty field tells the delegate nothing, but the keyboard is still given up.
  if (!text.isEmpty()) {
    if (auto d = delegate.lock()) d->searchText(text.toStdString());
  }
  textField.resignFirstResponder();
  return true;
}

void NoxTitleView::layoutSubviews() {
  platform::View::layoutSubviews();
  const QRectF b = bounds();
  // 79 is 12 + 15 + 40 + 12: the margins, the gap and the button. At a width of 375 the field runs
  // from 12 to 308 and the button from 323 to 363.
  const QRectF field(12, b.height() - 12 - 25, std::max(0.0, b.width() - 79), 25);
  searchBar_->setFrame(field);
  cancelButton_->setFrame(QRectF(field.right() + 15, field.top(), 40, 25));
}

}  // namespace ovra

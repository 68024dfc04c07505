#include "OvraClientKit/Chat/ViewController/KoxChatBoxViewController.h"

#include "OvraClientKit/Chat/ViewController/KoxChatBoxViewControllerDelegate.h"
#include "OvraClientKit/Src/OvraKitCustomInfo.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/TextView.h"
#include "platform/ui/View.h"

namespace ovra {

KoxChatBoxViewController::KoxChatBoxViewController() = default;
KoxChatBoxViewController::~KoxChatBoxViewController() = default;

void KoxChatBoxViewController::loadView() {
  auto bar = std::make_unique<platform::View>(QRectF(0, 0, 375, kBarHeight));
  const auto info = OvraKitCustomInfo::shareCustomInfo();
  bar->setBackgroundColor(info->ChatBox_backGroundColor.value_or(QColor(245, 245, 245)));
  auto text = std::make_unique<platform::TextView>(QRectF(10, 8, 355, kTextViewHeight));
  text->setFont(platform::FontAliases::shared().font("PingFangSC-Regular", 16));
  text->setBackgroundColor(Qt::white);
  text->setCornerRadius(5);
  text->setReturnKeyType(platform::ReturnKeyType::Send);
  text->setDelegate(this);
  text->setAccessibilityIdentifier("chatBox.textView");
  textView_ = bar->addSubview(std::move(text));
  setView(std::move(bar));
}

void KoxChatBoxViewController::viewDidLayoutSubviews() {
  const QRectF b = view()->bounds();
  textView_->setFrame(
      QRectF(10, (kBarHeight - kTextViewHeight) / 2, b.width() - 20, kTextViewHeight));
}

platform::TextView* KoxChatBoxViewController::textView() {
  view();
  return textView_;
}

void KoxChatBoxViewController::switchTextEditing() { textView()->becomeFirstResponder(); }

bool KoxChatBoxViewController::resignFirstResponder() {
  if (textView_) textView_->resignFirstResponder();
  return true;
}

bool KoxChatBoxViewController::shouldChangeTextInRange(platform::TextView& textView,
                                                       platform::TextRange,
                                                       const QString& replacement) {
  if (replacement != QStringLiteral("\n")) return true;
  const std::string text = textView.text().toStdString();
  // The text view is emptied after a send, as the input bar does.
  textView.setText(QString());
  if (delegate_) delegate_->chatBoxViewControllerSendTextMessage(*this, text);
  return false;
}

}  // namespace ovra

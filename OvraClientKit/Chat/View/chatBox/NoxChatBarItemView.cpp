/*
 * Draws one pill of the quick-entry row: a centred label that fills the view, both in the host's
 * configured background. setModel keeps the model and shows its title; the row reads that model
 * back to set the pill's width, so it has to be called before the pill is added.
 */
#include "OvraClientKit/Chat/View/chatBox/NoxChatBarItemView.h"

#include "OvraClientKit/Src/OvraKitCustomInfo.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/Label.h"

namespace ovra {
namespace {
QColor itemBackground() {
  return OvraKitCustomInfo::shareCustomInfo()->quickEntryItem_backgroundColor.value_or(QColor());
}
}  // namespace

NoxChatBarItemView::NoxChatBarItemView(const QRectF& frame) : View(frame) {
  setBackgroundColor(itemBackground());
  contentLabel();
}

NoxChatBarItemView::~NoxChatBarItemView() = default;

platform::Label* NoxChatBarItemView::contentLabel() {
  if (contentLabel_) return contentLabel_;
  auto label = std::make_unique<platform::Label>(bounds());
  label->setTextAlignment(platform::TextAlignment::Center);
  label->setFont(platform::FontAliases::shared().font("PingFangSC-Regular", 12));
  label->setTextColor(QColor(89, 89, 89));
  label->setBackgroundColor(itemBackground());
  // Lets touches through to the pill itself, which carries the row's tap recognizer.
  label->setUserInteractionEnabled(false);
  contentLabel_ = addSubview(std::move(label));
  return contentLabel_;
}

void NoxChatBarItemView::setModel(const NoxChatBarItemModel& model) {
  model_ = model;
  contentLabel()->setText(QString::fromStdString(model.titleStr));
}

void NoxChatBarItemView::layoutSubviews() {
  View::layoutSubviews();
  // The row sets the pill's frame after creation, so the label's first frame is outdated by then.
  contentLabel()->setFrame(bounds());
}

}  // namespace ovra

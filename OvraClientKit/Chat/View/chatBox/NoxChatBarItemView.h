// One pill of the quick-entry row: the host's quick-entry title on a rounded background.
// Owned by the row's scroll view once handed to the row.
#pragma once

#include "OvraClientKit/Chat/Model/NoxChatBarItemModel.h"
#include "platform/ui/View.h"

namespace ovra::platform {
class Label;
}  // namespace ovra::platform

namespace ovra {

class NoxChatBarItemView : public platform::View {
 public:
  explicit NoxChatBarItemView(const QRectF& frame = QRectF());
  ~NoxChatBarItemView() override;

  const NoxChatBarItemModel& model() const { return model_; }
  // Stores the model and shows its title.
  void setModel(const NoxChatBarItemModel& model);
  platform::Label* contentLabel();

  void layoutSubviews() override;

 private:
  NoxChatBarItemModel model_;
  platform::Label* contentLabel_ = nullptr;
};

}  // namespace ovra

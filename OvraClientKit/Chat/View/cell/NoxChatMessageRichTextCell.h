// One text, link or table-row element of a rich answer, in a rich label as tall as the row
// layout measured it: text runs through the message text builder (links, numbers, emoji), a
// link element as one tappable run raising its target.
//
//   auto view = OvraBaseView::create<NoxChatMessageRichTextCell>(frame);
//   view->setWithModel(element);
#pragma once

#include <memory>

#include "OvraClientKit/Base/OvraBaseView.h"

namespace ovra::platform {
class RichLabel;
}

namespace ovra {

class CombinationMessage;
class RichTextMessage;

class NoxChatMessageRichTextCell : public OvraBaseView {
 public:
  using OvraBaseView::OvraBaseView;

  platform::RichLabel* chatLabel() const { return chatLabel_; }
  const std::shared_ptr<RichTextMessage>& model() const { return model_; }

  void setWithModel(std::shared_ptr<RichTextMessage> model);

 protected:
  void setupSubviews() override;

 private:
  platform::RichLabel* chatLabel_ = nullptr;
  std::shared_ptr<RichTextMessage> model_;
};

}  // namespace ovra

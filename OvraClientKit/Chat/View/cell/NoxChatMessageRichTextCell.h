// One text, link or table-row element of a rich answer, in a rich label as tall as the row
// layout measured it, showing the text the row's layout model made for it: text runs
// through the message text builder (links, numbers, emoji), a link element as one tappable
// run raising its target.
//
//   auto view = OvraBaseView::create<NoxChatMessageRichTextCell>(place);
//   view->setWithModel(element, frame->elementText(*element));
#pragma once

#include <memory>

#include "OvraClientKit/Base/OvraBaseView.h"

namespace ovra::platform {
class RichLabel;
}

namespace ovra {

class CombinationMessage;
class KoxRowText;
class RichTextMessage;

class NoxChatMessageRichTextCell : public OvraBaseView {
 public:
  using OvraBaseView::OvraBaseView;

  platform::RichLabel* chatLabel() const { return chatLabel_; }
  const std::shared_ptr<RichTextMessage>& model() const { return model_; }

  // Shows text (the element's laid-out text; none leaves the element empty).
  void setWithModel(std::shared_ptr<RichTextMessage> model,
                    std::shared_ptr<const KoxRowText> text = nullptr);

 protected:
  void setupSubviews() override;

 private:
  platform::RichLabel* chatLabel_ = nullptr;
  std::shared_ptr<RichTextMessage> model_;
  std::shared_ptr<const KoxRowText> text_;
};

}  // namespace ovra

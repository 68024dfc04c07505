// A rich-text group of a robot answer: its text, link and table-row elements and its pictures
// stacked top to bottom with the heights and texts the row's layout model gave them.
//
//   auto group = OvraBaseView::create<OSRobotCombinationTextSubview>(place);
//   group->setWithCombinationModel(element, frame.get());
#pragma once

#include <memory>
#include <vector>

#include "OvraClientKit/Base/OvraBaseView.h"

namespace ovra {

class CombinationMessage;
class KoxMessageFrame;
class RichTextMessage;

class OSRobotCombinationTextSubview : public OvraBaseView {
 public:
  using OvraBaseView::OvraBaseView;

  platform::View* subContentView() const { return subContentView_; }
  const std::vector<std::shared_ptr<RichTextMessage>>& elements() const { return elements_; }

  // The parts of model that frame (the row's layout model) shows; none without a frame.
  void setWithCombinationModel(const std::shared_ptr<CombinationMessage>& model,
                               const KoxMessageFrame* frame);

 protected:
  void setupSubviews() override;

 private:
  platform::View* subContentView_ = nullptr;
  std::vector<std::shared_ptr<RichTextMessage>> elements_;
};

}  // namespace ovra

// A rich-text group of a robot answer: its text, link and table-row elements and its pictures
// stacked top to bottom with the heights the row layout gave them.
//
//   auto group = OvraBaseView::create<OSRobotCombinationTextSubview>(frame);
//   group->setWithCombinationModel(element);
#pragma once

#include <memory>
#include <vector>

#include "OvraClientKit/Base/OvraBaseView.h"

namespace ovra {

class CombinationMessage;
class RichTextMessage;

class OSRobotCombinationTextSubview : public OvraBaseView {
 public:
  using OvraBaseView::OvraBaseView;

  platform::View* subContentView() const { return subContentView_; }
  const std::vector<std::shared_ptr<RichTextMessage>>& elements() const { return elements_; }

  void setWithCombinationModel(const std::shared_ptr<CombinationMessage>& model);

 protected:
  void setupSubviews() override;

 private:
  platform::View* subContentView_ = nullptr;
  std::vector<std::shared_ptr<RichTextMessage>> elements_;
};

}  // namespace ovra

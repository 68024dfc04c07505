/*
 * Stacks the parts of one rich-text answer element, giving text, links and table rows a text view
 * and images and videos an image view. The parts, their heights and their texts come from the
 * row's layout, so what is drawn matches what was measured. Each call replaces the earlier views.
 */
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Robot/OSRobotCombinationTextSubview.h"

#include <string>

#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxRowText.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageRichImageCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageRichTextCell.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/CombinationMessage.h"

namespace ovra {

void OSRobotCombinationTextSubview::setupSubviews() {
  OvraBaseView::setupSubviews();
  setBackgroundColor(Qt::transparent);
  subContentView_ = addSubview(std::make_unique<platform::View>());
  subContentView_->setBackgroundColor(Qt::transparent);
}

void OSRobotCombinationTextSubview::setWithCombinationModel(
    const std::shared_ptr<CombinationMessage>& model, const KoxMessageFrame* frame) {
  // Emptied first, so that a missing model or frame leaves no parts from the previous call. The
  // loop below can use frame unchecked, since elements_ is filled only when frame is set.
  elements_.clear();
  // The parts the row's layout showed, within the row caps, with the texts it made.
  if (model && frame) elements_ = frame->shownPartsOf(*model);
  if (!subContentView_) return;
  const QRectF group =
      model ? QRectF(0, 0, model->contentF.width, model->contentF.height) : QRectF();
  subContentView_->setFrame(group);
  // Copied so that removing views does not disturb the loop.
  const std::vector<platform::View*> old = subContentView_->subviews();
  for (platform::View* view : old) view->removeFromSuperview();

  double y = 0;
  for (const auto& element : elements_) {
    // A null part counts as height 0 with an empty type, so it ends in the last branch and does
    // not shift the parts after it. Heights of 20 and 60 put the third part at 80.
    const double h = element ? element->contentF.height : 0;
    const QRectF place(0, y, group.width(), h);
    const std::string type = element ? element->type : std::string();
    if (type == "text" || type == "a" || type == "tr") {
      auto view = OvraBaseView::create<NoxChatMessageRichTextCell>(place);
      view->setWithModel(element, frame->elementText(*element));
      subContentView_->addSubview(std::move(view));
    } else if (type == "img" || type == "video") {
      auto view = OvraBaseView::create<NoxChatMessageRichImageCell>(place);
      view->setWithModel(element);
      subContentView_->addSubview(std::move(view));
    } else {
      // Kinds without a view keep their (zero) place.
      subContentView_->addSubview(OvraBaseView::create<NoxChatMessageRichTextCell>(place));
    }
    y += h;
  }
}

}  // namespace ovra

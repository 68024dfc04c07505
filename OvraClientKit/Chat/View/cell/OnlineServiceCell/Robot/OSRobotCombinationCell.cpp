/*
 * Builds one chat row from the elements of a robot answer. setModelFrame empties the container,
 * then walks the elements the row's layout kept, picks a view class by each element's type code
 * and stacks the views from top to bottom. Heights are taken from the layout and not measured
 * here, so the stack fits the container only while both work from the same frame.
 */
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Robot/OSRobotCombinationCell.h"

#include <string>
#include <utility>
#include <vector>

#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Robot/OSRobotCombinationFileSubview.h"
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Robot/OSRobotCombinationHotIssueSubview.h"
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Robot/OSRobotCombinationTextSubview.h"
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Robot/OSRobotCombinationVoiceSubview.h"
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Robot/QuinRobotCombinationImageVideoSubview.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/CombinationMessage.h"
#include "platform/ui/View.h"

namespace ovra {
namespace {

// These type codes go to OSRobotCombinationHotIssueSubview, which needs the title frame, row frame
// and position as well as the element.
bool isHotIssueKind(const std::string& t) {
  return t == "15" || t == "16" || t == "17" || t == "18" || t == "19" || t == "20";
}

}  // namespace

OSRobotCombinationCell::OSRobotCombinationCell(platform::TableViewCellStyle style,
                                               const QString& reuseIdentifier)
    : NoxChatMessageBaseCell(style, reuseIdentifier) {
  subContentView_ = contentView().addSubview(std::make_unique<platform::View>());
  subContentView_->setBackgroundColor(Qt::transparent);
}

void OSRobotCombinationCell::setModelFrame(std::shared_ptr<KoxMessageFrame> frame) {
  NoxChatMessageBaseCell::setModelFrame(frame);
  tempModelFrame_ = frame;
  const QRectF stack = frame ? frame->robotCombinationF : QRectF();
  subContentView_->setFrame(stack);
  // The list is copied first so that removing views cannot disturb the loop. Clearing comes before
  // the null check below, so a cell given no frame ends up empty instead of keeping its previous
  // answer.
  const std::vector<platform::View*> old = subContentView_->subviews();
  for (platform::View* view : old) view->removeFromSuperview();
  if (!frame || !frame->model() || !frame->model()->message) return;
  // The elements the row's layout showed, within the row caps; the rest are not drawn.
  const auto& elements = frame->shownAnswerElements();
  // Running top edge of the stack: element heights of 40, 0 and 100 give tops of 0, 40 and 40.
  double y = 0;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const auto& element = elements[i];
    const double h = element->contentF.height;
    const QRectF rect(0, y, stack.width(), h);
    const std::string& t = element->type;
    if (t == "5") {
      auto view = OvraBaseView::create<OSRobotCombinationTextSubview>(rect);
      // The raw frame pointer is used during this call only; the view keeps the parts it gets from
      // the frame, not the frame itself.
      view->setWithCombinationModel(element, frame.get());
      subContentView_->addSubview(std::move(view));
    } else if (t == "2" || t == "4") {
      auto view = OvraBaseView::create<QuinRobotCombinationImageVideoSubview>(rect);
      view->setWithCombinationModel(element);
      subContentView_->addSubview(std::move(view));
    } else if (t == "7") {
      auto view = OvraBaseView::create<OSRobotCombinationVoiceSubview>(rect);
      view->setWithModel(element);
      subContentView_->addSubview(std::move(view));
    } else if (t == "3") {
      auto view = OvraBaseView::create<OSRobotCombinationFileSubview>(rect);
      view->setWithModel(element);
      subContentView_->addSubview(std::move(view));
    } else if (isHotIssueKind(t)) {
      auto view = OvraBaseView::create<OSRobotCombinationHotIssueSubview>(rect);
      // The title frame has to be set before setWithModel, which places everything in the panel
      // relative to it. The row frame and i are read later, on a tap, when the panel uses i as an
      // index into the message's element list.
      view->setHotIssueTitleF(frame->hotIssueTitleF);
      view->setTempModelFrame(tempModelFrame_);
      view->setIndexPath(platform::IndexPath::forRow(static_cast<int>(i), 0));
      view->setWithModel(element);
      subContentView_->addSubview(std::move(view));
    }
    // Kinds without a view take no room (the layout gave them none).
    y += h;
  }
}

}  // namespace ovra

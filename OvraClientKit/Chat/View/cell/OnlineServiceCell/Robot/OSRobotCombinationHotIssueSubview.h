// The "猜你想问" panel of a robot answer: title with its help icon, an optional category bar,
// up to five questions of the current page and "换一批" when there are more. The chosen
// category and page live on the element; a change re-runs the row's layout and asks the
// screen to reload the row.
//
//   panel->setHotIssueTitleF(frame->hotIssueTitleF);
//   panel->setTempModelFrame(frame);
//   panel->setIndexPath({0, position});
//   panel->setWithModel(element);
#pragma once

#include <cstdint>
#include <memory>

#include "OvraClientKit/Base/OvraBaseView.h"
#include "platform/foundation/Json.h"
#include "platform/ui/IndexPath.h"

namespace ovra::platform {
class Button;
class ImageView;
class Label;
}  // namespace ovra::platform

namespace ovra {

class CombinationMessage;
class KoxMessageFrame;
class MirpSegmentControl;
class MirpSegmentControlDelegate;
class OSRobotHotSubIssueView;

class OSRobotCombinationHotIssueSubview : public OvraBaseView {
 public:
  explicit OSRobotCombinationHotIssueSubview(const QRectF& frame = QRectF());
  ~OSRobotCombinationHotIssueSubview() override;

  platform::Label* title() const { return title_; }
  platform::ImageView* icon() const { return icon_; }
  platform::ImageView* refreshIcon() const { return refreshIcon_; }
  platform::Button* refreshBtn() const { return refreshBtn_; }
  MirpSegmentControl* segmentC() const { return segmentC_; }
  OSRobotHotSubIssueView* subIssueView() const { return subIssueView_; }
  const std::shared_ptr<CombinationMessage>& model() const { return model_; }

  void setHotIssueTitleF(const QRectF& f) { hotIssueTitleF_ = f; }
  void setTempModelFrame(std::shared_ptr<KoxMessageFrame> f) { tempModelFrame_ = std::move(f); }
  void setIndexPath(const platform::IndexPath& p) { indexPath_ = p; }
  const platform::IndexPath& indexPath() const { return indexPath_; }

  void setWithModel(std::shared_ptr<CombinationMessage> model);

  // The questions of page p (the whole list when it has five or fewer).
  static platform::Json getSubIssueItem(const platform::Json& items, std::int64_t page);
  // The page after p, back to 0 after the last.
  static std::int64_t reloadSubIssuePage(const platform::Json& items, std::int64_t page);

  void didClickSegmentedControl(int index);
  void refreshBtnAction();

 protected:
  void setupSubviews() override;

 private:
  class SegmentForwarder;
  // The element this panel shows, as the row's record holds it now.
  std::shared_ptr<CombinationMessage> rowElement() const;
  void relayoutAndRefresh();

  platform::Label* title_ = nullptr;
  platform::ImageView* icon_ = nullptr;
  platform::ImageView* refreshIcon_ = nullptr;
  platform::Button* refreshBtn_ = nullptr;
  MirpSegmentControl* segmentC_ = nullptr;
  OSRobotHotSubIssueView* subIssueView_ = nullptr;
  std::shared_ptr<CombinationMessage> model_;
  QRectF hotIssueTitleF_;
  std::shared_ptr<KoxMessageFrame> tempModelFrame_;
  platform::IndexPath indexPath_;
  std::shared_ptr<SegmentForwarder> segmentDelegate_;
};

}  // namespace ovra

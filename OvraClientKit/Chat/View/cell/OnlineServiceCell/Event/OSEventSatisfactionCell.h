// The inline satisfaction survey row: the survey's greeting, one face per rating level (the
// last level leftmost), the comment tags of the chosen level and a submit button. Level and
// tags live in the row's KoxMessageFrame, so they survive reuse; a level change lays the row
// out again and asks the screen to reload it. A submitted or already rated survey is shown
// locked under a clear cover, and so is a survey whose answer is on its way (one answer per
// survey, however fast the taps).
//
//   cell->setModelFrame(frame);   // frame of a TypeInvestigation row
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OvraClientKit/Chat/View/cell/NoxChatMessageBaseCell.h"
#include "platform/foundation/Json.h"

namespace ovra::platform {
class Button;
class Label;
class View;
}  // namespace ovra::platform

namespace ovra {

class OSEventSatisfactionExpressionView;
class OSEventSatisfactionTagView;
class OvraSatisfactionModel;

class OSEventSatisfactionCell : public NoxChatMessageBaseCell {
 public:
  static constexpr std::size_t kExpressionCount = 5;

  explicit OSEventSatisfactionCell(
      platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
      const QString& reuseIdentifier = QString());

  platform::View* contentBottomView() const { return contentBottomView_; }
  platform::Label* titleLabel() const { return titleLabel_; }
  platform::Button* commitBtn() const { return commitBtn_; }
  platform::View* expressionBottomView() const { return expressionBottomView_; }
  platform::View* tagBottomView() const { return tagBottomView_; }
  // The clear cover of a locked survey (null while open).
  platform::View* surveyMaskView() const { return maskView_; }
  const std::vector<OSEventSatisfactionExpressionView*>& dataSource() const { return dataSource_; }
  const std::shared_ptr<KoxMessageFrame>& tempModelFrame() const { return tempModelFrame_; }
  std::vector<OSEventSatisfactionTagView*> tagViews() const;

  // Configures the row from its layout alone: the base row's avatar, name and bubble stay
  // unused.
  void setModelFrame(std::shared_ptr<KoxMessageFrame> frame) override;
  void didClickIconBtnAction(OSEventSatisfactionExpressionView& view);
  void didClickTagBtnAction(OSEventSatisfactionTagView& view);
  void didClickCommitBtnAction();

  // Seam for tests: the survey submission (the customer-service request otherwise).
  using SubmitRequest = std::function<void(
      const std::string& uniqueId, const platform::Json& options, std::function<void()> success,
      std::function<void(std::int64_t code, const std::string& text)> error)>;
  static void setSubmitRequestForTesting(SubmitRequest request);

 private:
  double contentWidth() const;
  void buildExpressions(const KoxMessageFrame& frame, const OvraSatisfactionModel& settings);
  void buildTags(const KoxMessageFrame& frame, const OvraSatisfactionModel& settings);
  void lock();
  void showCutNotice(const KoxMessageFrame& frame);
  void refresh(const std::shared_ptr<KoxMessageFrame>& frame);

  platform::View* contentBottomView_ = nullptr;
  platform::Label* titleLabel_ = nullptr;
  platform::Button* commitBtn_ = nullptr;
  platform::View* expressionBottomView_ = nullptr;
  platform::View* tagBottomView_ = nullptr;
  platform::View* maskView_ = nullptr;
  platform::Label* cutNoticeLabel_ = nullptr;
  std::vector<OSEventSatisfactionExpressionView*> dataSource_;
  std::shared_ptr<KoxMessageFrame> tempModelFrame_;
};

}  // namespace ovra

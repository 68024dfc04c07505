// The question list of a hot-issue panel: five two-line labels stacked with the heights the
// row layout gave the shown page. A tap on a question asks the screen to send its text (the
// whole question, though a very long one shows only its beginning).
//
//   list->setupItem(page);            // texts of up to five questions
//   list->reloadView(element.hotSubIssueH);
#pragma once

#include <string>
#include <vector>

#include "OvraClientKit/Base/OvraBaseView.h"
#include "platform/foundation/Json.h"

namespace ovra::platform {
class Label;
class TapGestureRecognizer;
}  // namespace ovra::platform

namespace ovra {

class OSRobotHotSubIssueView : public OvraBaseView {
 public:
  static constexpr std::size_t kLabelCount = 5;

  using OvraBaseView::OvraBaseView;

  const std::vector<platform::Label*>& dataSource() const { return dataSource_; }

  // Gives the first labels the texts of items (at most five); later labels keep theirs.
  void setupItem(const platform::Json& items);
  // Stacks the labels with the given heights (0 past the end).
  void reloadView(const std::vector<double>& heights);
  void tapLabel(platform::TapGestureRecognizer& tap);

 protected:
  void setupSubviews() override;

 private:
  std::vector<platform::Label*> dataSource_;
  std::vector<std::string> questions_;  // per label, what a tap on it sends
};

}  // namespace ovra

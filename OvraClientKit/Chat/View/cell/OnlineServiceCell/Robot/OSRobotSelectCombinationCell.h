// A robot answer with topic tabs: an optional title, a strip of category tabs and the topics
// of the chosen category. Tapping a topic sends its text through the cell delegate; tapping a
// tab swaps the topics in place (the row keeps its height and the screen is not told). The
// screen configures each of these rows once, so the chosen tab lasts while the cell lives.
//
//   cell->setModelFrame(frame);  cell->setLongPressDelegate(screenDelegate);
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "OvraClientKit/Chat/View/cell/NoxChatMessageBaseCell.h"
#include "platform/foundation/Json.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

namespace ovra::platform {
class Button;
class RichLabel;
class TableView;
class View;
}  // namespace ovra::platform

namespace ovra {

class OSRobotSelectCombinationCell : public NoxChatMessageBaseCell,
                                     public platform::TableViewDataSource,
                                     public platform::TableViewDelegate {
 public:
  explicit OSRobotSelectCombinationCell(
      platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
      const QString& reuseIdentifier = QString());
  ~OSRobotSelectCombinationCell() override;

  const std::vector<std::string>& arrayTitle() const { return arrayTitle_; }
  const platform::Json& selectArr() const { return selectArr_; }
  const std::string& selectTitle() const { return selectTitle_; }
  const std::vector<platform::Button*>& selectBtnArr() const { return selectBtnArr_; }
  platform::RichLabel* titleLabel() const { return titleLabel_; }
  platform::View* midLine() const { return midLine_; }
  platform::TableView* tableView() const { return tableView_; }
  platform::View* selectView() const { return selectView_.get(); }
  platform::View* selectBtnLine() const { return selectBtnLine_; }

  void setModelFrame(std::shared_ptr<KoxMessageFrame> frame) override;
  void selectTitleAction(platform::Button& button);

  // Tab width for n categories: 240 / n, truncated.
  static int tabWidth(std::size_t categories);

  int numberOfSectionsInTableView(platform::TableView& tableView) override;
  int numberOfRowsInSection(platform::TableView& tableView, int section) override;
  std::unique_ptr<platform::TableViewCell> cellForRowAtIndexPath(
      platform::TableView& tableView, const platform::IndexPath& indexPath) override;
  double heightForRowAtIndexPath(platform::TableView& tableView,
                                 const platform::IndexPath& indexPath) override;
  double heightForHeaderInSection(platform::TableView& tableView, int section) override;
  double heightForFooterInSection(platform::TableView& tableView, int section) override;
  std::unique_ptr<platform::View> viewForHeaderInSection(platform::TableView& tableView,
                                                         int section) override;
  void didSelectRowAtIndexPath(platform::TableView& tableView,
                               const platform::IndexPath& indexPath) override;

 private:
  void showTopics(const platform::Json& topics);

  std::vector<std::string> arrayTitle_;
  platform::Json selectArr_ = platform::Json::array();
  std::string selectTitle_;
  std::vector<platform::Button*> selectBtnArr_;
  platform::RichLabel* titleLabel_ = nullptr;
  platform::View* midLine_ = nullptr;
  platform::TableView* tableView_ = nullptr;
  // Shown inside the table's first row; kept here so a recycled inner cell never owns it.
  std::unique_ptr<platform::View> selectView_;
  platform::View* selectBtnLine_ = nullptr;
};

}  // namespace ovra

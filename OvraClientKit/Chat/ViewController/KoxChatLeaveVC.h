// The leave-a-message form: a title row with the service's welcome text, one row per field
// the service defined, a "留言" button that checks the required fields and sends the answers
// as the leave-message event, and the success page shown after the send. Pushed by the chat
// screen when no agent can take the conversation; it keeps every typed answer itself, so a
// row that scrolls away or loses its cell loses nothing.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OvraClientKit/Base/OvraBaseViewController.h"
#include "platform/foundation/Json.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

namespace ovra {

namespace platform {
class Button;
class TableView;
class View;
}  // namespace platform

class KoxChatLeaveVC : public OvraBaseViewController,
                       public platform::TableViewDataSource,
                       public platform::TableViewDelegate {
 public:
  using SuccessBlock = std::function<void()>;
  using ErrorBlock = std::function<void(std::int64_t code, const std::string& text)>;

  KoxChatLeaveVC() = default;
  ~KoxChatLeaveVC() override;

  std::string welcomContent;
  std::string leaveTip;
  // Objects with "type" ("0" one line, "1" several lines, else no input), "name" and "must".
  platform::Json leaveMessageFields = platform::Json::array();

  platform::TableView* chatLeaveTableView();
  platform::Button* commitBtn();
  platform::View* successView();
  const std::vector<std::string>& cellIdList() const { return cellIdList_; }

  void viewDidLoad() override;
  void cancelBtnAction();
  void touchesBegan(const Touches& touches, const platform::TouchEvent& event) override;
  void commitAction();

  // What the visitor has typed into field i (by position in leaveMessageFields).
  QString valueOfField(std::size_t i) const;

  int numberOfSectionsInTableView(platform::TableView&) override { return 1; }
  int numberOfRowsInSection(platform::TableView& tableView, int section) override;
  std::unique_ptr<platform::TableViewCell> cellForRowAtIndexPath(
      platform::TableView& tableView, const platform::IndexPath& indexPath) override;
  double heightForRowAtIndexPath(platform::TableView& tableView,
                                 const platform::IndexPath& indexPath) override;

 protected:
  // The send of the answers; the leave-message event of the customer-service layer.
  virtual void upLoadChatLeaveMessage(const platform::Json& payloads, SuccessBlock success,
                                      ErrorBlock error);

 private:
  std::size_t fieldCount() const;
  const platform::Json& field(std::size_t i) const;
  // The key and label of field i: its "name", else the label its row shows.
  QString fieldName(std::size_t i) const;
  void setValue(std::size_t i, const QString& text);
  void showSuccess();

  platform::TableView* chatLeaveTableView_ = nullptr;
  platform::Button* commitBtn_ = nullptr;
  platform::View* successView_ = nullptr;
  std::vector<std::string> cellIdList_;
  std::vector<QString> values_;
};

}  // namespace ovra

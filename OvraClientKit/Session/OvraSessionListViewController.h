// Base of a host's conversation list: the table of sessions, pull-to-refresh and reloading on
// message notifications. A subclass fills sessionListDataSource in loadDataSource and reacts
// to taps in onSelectedTableRow.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "OvraClientKit/Base/OvraBaseViewController.h"
#include "OvraClientLib/Src/KoxClientReceiveMessageDelegate.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/ObserverToken.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

namespace ovra {

class KoxSession;

namespace platform {
class TableView;
class RefreshControl;
}  // namespace platform

class OvraSessionListViewController : public OvraBaseViewController,
                                      public platform::TableViewDataSource,
                                      public platform::TableViewDelegate,
                                      public KoxClientReceiveMessageDelegate {
 public:
  OvraSessionListViewController();
  ~OvraSessionListViewController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // Hooks for the host's subclass.
  virtual void loadDataSource() {}
  virtual void onSelectedTableRow(std::int64_t sessionType, std::shared_ptr<KoxSession> session,
                                  const platform::IndexPath& indexPath);

  platform::TableView* sessionListTableView();
  std::vector<std::shared_ptr<KoxSession>>& sessionListDataSource() { return dataSource_; }
  platform::RefreshControl* refreshHeader() const { return refreshHeader_; }
  bool isSelect() const { return isSelect_; }

  static bool isGroupSession(const std::string& targetId);
  static platform::ViewController* topViewController();
  static bool getStateActive();

  // Table.
  int numberOfRowsInSection(platform::TableView& tableView, int section) override;
  std::unique_ptr<platform::TableViewCell> cellForRowAtIndexPath(
      platform::TableView& tableView, const platform::IndexPath& indexPath) override;
  double heightForRowAtIndexPath(platform::TableView& tableView,
                                 const platform::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(platform::TableView& tableView,
                               const platform::IndexPath& indexPath) override;

 private:
  void setupUI();
  void messageReceivedNotification();
  void onDataSyncedNotification();

  platform::TableView* tableView_ = nullptr;
  platform::RefreshControl* refreshHeader_ = nullptr;
  std::vector<std::shared_ptr<KoxSession>> dataSource_;
  bool isSelect_ = false;
  platform::Timer repeatDelay_;
  std::vector<platform::ObserverToken> observers_;
};

}  // namespace ovra

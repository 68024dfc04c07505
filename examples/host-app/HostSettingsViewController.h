// The host's settings: which stand-in run file to talk to from the next start (kept in the
// host's defaults; --run-file on the command line wins over it).
#pragma once

#include <string>
#include <vector>

#include "OvraClientKit/Base/OvraBaseViewController.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

namespace ovra {
class OvraBaseTableView;
}  // namespace ovra

namespace host {

class HostSettingsViewController : public ovra::OvraBaseViewController,
                                   public ovra::platform::TableViewDataSource,
                                   public ovra::platform::TableViewDelegate {
 public:
  HostSettingsViewController();

  void setupSubviews() override;
  void viewDidLayoutSubviews() override;

  int numberOfRowsInSection(ovra::platform::TableView& table, int section) override;
  std::unique_ptr<ovra::platform::TableViewCell> cellForRowAtIndexPath(
      ovra::platform::TableView& table, const ovra::platform::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(ovra::platform::TableView& table,
                               const ovra::platform::IndexPath& indexPath) override;

 private:
  std::vector<std::string> runFiles_;
  ovra::OvraBaseTableView* table_ = nullptr;
  ovra::platform::View* note_ = nullptr;
};

}  // namespace host

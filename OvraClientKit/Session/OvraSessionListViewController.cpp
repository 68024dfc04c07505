#include "OvraClientKit/Session/OvraSessionListViewController.h"

#include <algorithm>
#include <chrono>

#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "OvraClientKit/Session/OvraSessionBaseCell.h"
#include "OvraClientKit/Src/OvraClientKit.h"
#include "OvraClientLib/Src/KoxClient.h"
#include "OvraClientLib/Src/Session/KoxSession.h"
#include "platform/foundation/AppLifecycle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"

namespace ovra {
namespace {

constexpr auto kRepeatDelay = std::chrono::milliseconds(500);
const QColor kBackground(244, 241, 241);

double bottomInset() { return platform::ScreenProfile::main().isTall() ? 34 : 0; }

}  // namespace

OvraSessionListViewController::OvraSessionListViewController() = default;

OvraSessionListViewController::~OvraSessionListViewController() {
  KIT_DEBUG("退出SessionListView");
}

platform::TableView* OvraSessionListViewController::sessionListTableView() {
  if (!tableView_) {
    tableView_ = view()->addSubview(
        std::make_unique<platform::TableView>(QRectF(), platform::TableViewStyle::Plain));
  }
  return tableView_;
}

void OvraSessionListViewController::viewDidLoad() {
  OvraBaseViewController::viewDidLoad();
  setupUI();
  auto& center = platform::NotificationCenter::defaultCenter();
  auto reload = [this](const platform::Notification&) { messageReceivedNotification(); };
  observers_.push_back(center.observe(kKoxMessageReceivedNotification, reload));
  observers_.push_back(center.observe(kKoxMessageRecalledNotification, reload));
  observers_.push_back(center.observe(
      kKoxIOnDataSynced, [this](const platform::Notification&) { onDataSyncedNotification(); }));
}

// Reloads only: the base screen's appearance step (which shows the navigation bar) is skipped.
void OvraSessionListViewController::viewWillAppear(bool) { loadDataSource(); }

void OvraSessionListViewController::setupUI() {
  view()->setBackgroundColor(kBackground);
  platform::TableView* table = sessionListTableView();
  table->setBackgroundColor(kBackground);
  table->setDataSource(this);
  table->setDelegate(this);
  table->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
  const double height = platform::ScreenProfile::main().size().height();
  table->setFrame(QRectF(0, 0, view()->bounds().width(), height - 8 - bottomInset() - 49));
  refreshHeader_ = tableView_->setRefreshControl(std::make_unique<platform::RefreshControl>());
  refreshHeader_->addTarget(platform::kControlEventValueChanged,
                            [this](platform::Control&) { loadDataSource(); });
  refreshHeader_->beginRefreshing();
}

void OvraSessionListViewController::messageReceivedNotification() { loadDataSource(); }

void OvraSessionListViewController::onDataSyncedNotification() { loadDataSource(); }

void OvraSessionListViewController::onSelectedTableRow(std::int64_t, std::shared_ptr<KoxSession>,
                                                       const platform::IndexPath&) {
  KIT_DEBUG("父类的onSelectedTableRow");
}

bool OvraSessionListViewController::isGroupSession(const std::string& targetId) {
  return targetId.starts_with("g-");
}

platform::ViewController* OvraSessionListViewController::topViewController() {
  platform::Window* window = platform::Application::shared().keyWindow();
  platform::ViewController* top = window ? window->rootViewController() : nullptr;
  while (top) {
    if (auto* nav = dynamic_cast<platform::NavigationController*>(top)) {
      if (platform::ViewController* visible = nav->visibleViewController(); visible != nav) {
        if (visible) {
          top = visible;
          continue;
        }
      }
    }
    platform::ViewController* presented = top->presentedViewController();
    if (!presented) break;
    top = presented;
  }
  return top;
}

bool OvraSessionListViewController::getStateActive() {
  return platform::AppLifecycle::shared().isActive();
}

int OvraSessionListViewController::numberOfRowsInSection(platform::TableView&, int) {
  return static_cast<int>(dataSource_.size());
}

std::unique_ptr<platform::TableViewCell> OvraSessionListViewController::cellForRowAtIndexPath(
    platform::TableView& tableView, const platform::IndexPath& indexPath) {
  auto cell = OvraSessionBaseCell::cellWithTableView(tableView);
  const bool last = indexPath.row == static_cast<int>(dataSource_.size()) - 1;
  cell->setBottomLineStyle(last ? OvraSessionBaseTableViewCell::kLineHidden
                                : OvraSessionBaseTableViewCell::kLineInset);
  if (indexPath.row >= 0 && indexPath.row < static_cast<int>(dataSource_.size())) {
    cell->setSession(dataSource_[indexPath.row]);
  }
  return cell;
}

double OvraSessionListViewController::heightForRowAtIndexPath(platform::TableView&,
                                                              const platform::IndexPath&) {
  return 80;
}

void OvraSessionListViewController::didSelectRowAtIndexPath(platform::TableView&,
                                                            const platform::IndexPath& indexPath) {
  if (isSelect_) return;
  if (indexPath.row < 0 || indexPath.row >= static_cast<int>(dataSource_.size())) return;
  isSelect_ = true;
  repeatDelay_ = platform::MainQueue::current().after(kRepeatDelay, [this] { isSelect_ = false; });
  auto session = dataSource_[indexPath.row];
  onSelectedTableRow(session->sessionType, session, indexPath);
}

}  // namespace ovra

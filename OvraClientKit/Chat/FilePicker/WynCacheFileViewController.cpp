/*
 * Runs one picker screen over a single item list, shown as a table or a grid according to
 * showType_. viewDidLoad builds both views, then either uses the list it was given or has a worker
 * produce one, which showListing installs. The active view holds the same list object as
 * cacheArray_, so taps and deletions index one list. Taps branch by file kind into opening a
 * folder, picking or previewing, and long presses open the sheet. Callbacks that may come late
 * test a weak pointer first, so the screen must be owned by a shared_ptr.
 */
#include "OvraClientKit/Chat/FilePicker/WynCacheFileViewController.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

#include "OvraClientKit/Chat/FilePicker/WynCacheFileAudio.h"
#include "OvraClientKit/Chat/FilePicker/WynCacheFileCollection.h"
#include "OvraClientKit/Chat/FilePicker/WynCacheFileModel.h"
#include "OvraClientKit/Chat/FilePicker/WynCacheFileRead.h"
#include "OvraClientKit/Chat/FilePicker/WynCacheFileTable.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "OvraClientKit/Chat/ViewController/OvraCustomerChatVC.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/WorkerPool.h"
#include "platform/media/library/PhotoLibrary.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/ScreenProfile.h"

namespace ovra {
namespace {

// The list or the grid: clear, stretching with the screen, handing taps and long presses on
// while the screen lives.
template <class List>
void attachList(List& list, const std::weak_ptr<platform::ViewController>& alive,
                std::function<void(const platform::IndexPath&)> click,
                std::function<void(platform::View&, const platform::IndexPath&)> press) {
  list.setBackgroundColor(QColor());
  list.setAutoresizingMask(platform::kAutoresizingFlexibleWidth |
                           platform::kAutoresizingFlexibleHeight);
  // click captures the screen as a bare pointer, so the weak pointer is tested on each call;
  // without that, a tap arriving after the screen is gone would run on a destroyed object.
  list.itemClick = [alive, click = std::move(click)](const platform::IndexPath& indexPath) {
    if (alive.lock()) click(indexPath);
  };
  list.longPress = [alive, press = std::move(press)](List& source,
                                                     const platform::IndexPath& indexPath) {
    if (alive.lock()) press(source, indexPath);
  };
}

}  // namespace

WynCacheFileViewController::WynCacheFileViewController() = default;

WynCacheFileViewController::~WynCacheFileViewController() {
  kitUtils::customLogWithFunction(__func__, __LINE__,
                                  "<--- WynCacheFileViewController 被释放了 --->");
}

// Builds the table on first use and adds it to the screen's view. The QPointer turns null when the
// table is destroyed, so a later call builds and wires a new one. The handlers take
// weak_from_this() here, so a first call before a shared_ptr owns the screen would leave taps and
// long presses without effect.
WynCacheFileTable* WynCacheFileViewController::cacheTable() {
  if (!cacheTable_) {
    cacheTable_ = view()->addSubview(std::make_unique<WynCacheFileTable>(view()->bounds()));
    attachList(
        *cacheTable_, weak_from_this(),
        [this](const platform::IndexPath& indexPath) { listItemClick(indexPath); },
        [this](platform::View& source, const platform::IndexPath& indexPath) {
          showSheetForIndex(source, indexPath);
        });
  }
  return cacheTable_.data();
}

// Same life cycle as cacheTable(), with taps going to gridItemClick, which previews instead of
// picking.
WynCacheFileCollection* WynCacheFileViewController::cacheCollection() {
  if (!cacheCollection_) {
    cacheCollection_ = view()->addSubview(std::make_unique<WynCacheFileCollection>(
        view()->bounds(), platform::ScreenProfile::main().size().width()));
    attachList(
        *cacheCollection_, weak_from_this(),
        [this](const platform::IndexPath& indexPath) { gridItemClick(indexPath); },
        [this](platform::View& source, const platform::IndexPath& indexPath) {
          showSheetForIndex(source, indexPath);
        });
  }
  return cacheCollection_.data();
}

WynCacheFileRead& WynCacheFileViewController::fileRead() {
  if (!fileRead_) fileRead_ = std::make_shared<WynCacheFileRead>();
  return *fileRead_;
}

void WynCacheFileViewController::viewDidLoad() {
  OvraBaseViewController::viewDidLoad();
  setTitle(cacheTitle_.isEmpty() ? QStringLiteral("缓存文件") : cacheTitle_);
  view()->setBackgroundColor(Qt::white);
  setUI();
  loadData();
}

// Both views are built whichever one shows. A showType_ other than the two constants leaves the
// visibility of both as it is.
void WynCacheFileViewController::setUI() {
  WynCacheFileTable* table = cacheTable();
  WynCacheFileCollection* grid = cacheCollection();
  if (showType_ == kShowList) {
    table->setHidden(false);
    grid->setHidden(true);
  } else if (showType_ == kShowGrid) {
    table->setHidden(true);
    grid->setHidden(false);
  }
}

// A screen that was given a list, even an empty one, gets no refresh control. Without a list the
// table gets the control, and the first listing and later pulls go through refreshListing().
void WynCacheFileViewController::loadData() {
  if (cacheArray_) {
    loadUI();
    return;
  }
  auto* header = cacheTable()->setRefreshControl(std::make_unique<platform::RefreshControl>());
  std::weak_ptr<platform::ViewController> alive = weak_from_this();
  header->addTarget(platform::kControlEventValueChanged, [this, alive](platform::Control&) {
    if (alive.lock()) refreshListing();
  });
  header->beginRefreshing();
  refreshListing();
}

void WynCacheFileViewController::refreshListing() {
  std::weak_ptr<platform::ViewController> alive = weak_from_this();
  // The home path is fetched before the work moves to the queue, and the worker's function
  // captures only that string, so it does not touch the screen. The second function, which
  // receives the finished list, uses the screen after testing the weak pointer.
  const std::string home = WynCacheFileManager::homeDirectoryPath();
  platform::asyncThenMain(
      platform::globalQueue(),
      [home] {
        return std::make_shared<WynCacheFileList>(
            WynCacheFileManager::shareManager().fileModelsWithFilePath(home));
      },
      [this, alive](std::shared_ptr<WynCacheFileList> items) {
        if (alive.lock()) showListing(std::move(items));
      });
}

void WynCacheFileViewController::showListing(std::shared_ptr<WynCacheFileList> items) {
  // Each listing is a new object, so the view's pointer has to be replaced together with
  // cacheArray_; otherwise the view would draw and delete from the old list while taps index the
  // new one.
  cacheArray_ = std::move(items);
  if (showType_ == kShowList) {
    cacheTable()->cacheDatas = cacheArray_;
    cacheTable()->reloadData();
  } else if (showType_ == kShowGrid) {
    cacheCollection()->cacheDatas = cacheArray_;
    cacheCollection()->reloadData();
  }
  // The control sits on the table in grid mode too, so it is ended there whichever view shows.
  if (auto* header = cacheTable()->refreshControl()) header->endRefreshing();
}

void WynCacheFileViewController::loadUI() {
  if (!cacheArray_ || cacheArray_->empty()) return;
  if (showType_ == kShowList) {
    cacheTable()->cacheDatas = cacheArray_;
    cacheTable()->reloadData();
  } else if (showType_ == kShowGrid) {
    cacheCollection()->cacheDatas = cacheArray_;
    cacheCollection()->reloadData();
  }
}

void WynCacheFileViewController::listItemClick(const platform::IndexPath& indexPath) {
  // A tap while a row's delete button is open only closes it.
  if (cacheTable_ && cacheTable_->isEditing()) return;
  // With three items, rows 0 to 2 pass, while 3 or -1 is ignored.
  if (!cacheArray_ || indexPath.row < 0 || indexPath.row >= static_cast<int>(cacheArray_->size())) {
    return;
  }
  const auto item = (*cacheArray_)[indexPath.row];
  if (item->fileType() == WynCacheFileManager::kKindOther) {
    pushFolder(*item);
  } else {
    pickFile(item);
  }
}

void WynCacheFileViewController::gridItemClick(const platform::IndexPath& indexPath) {
  if (!cacheArray_ || indexPath.item() < 0 ||
      indexPath.item() >= static_cast<int>(cacheArray_->size())) {
    return;
  }
  const auto item = (*cacheArray_)[indexPath.item()];
  const int kind = item->fileType();
  if (kind == WynCacheFileManager::kKindOther) {
    pushFolder(*item);
    return;
  }
  if (kind == WynCacheFileManager::kKindImage) {
    WynCacheFileManager::shareManager().nameImage = item->filePath;
  }
  fileRead().fileReadWithFilePath(item->filePath, this);
}

// The folder is listed right here on the calling thread, not on a worker. The next screen
// therefore starts with a list, and its loadData() goes straight to loadUI(). The show type is
// passed on so that a grid stays a grid at every depth.
void WynCacheFileViewController::pushFolder(const WynCacheFileModel& item) {
  auto* nav = navigationController();
  if (!nav) return;
  auto next = std::make_shared<WynCacheFileViewController>();
  next->setCacheTitle(QString::fromStdString(item.fileName));
  next->setShowType(showType_);
  next->setCacheArray(std::make_shared<WynCacheFileList>(
      WynCacheFileManager::shareManager().fileModelsWithFilePath(item.filePath)));
  nav->pushViewController(next, true);
}

// Every check comes before the pop, so a refused pick leaves the stack as it was.
void WynCacheFileViewController::pickFile(const std::shared_ptr<WynCacheFileModel>& item) {
  auto* nav = navigationController();
  if (!nav) return;
  // The kit's own files never leave through the picker, however the item was made.
  if (WynCacheFileManager::isKitStoreWithFilePath(item->filePath)) return;
  // Back to the first conversation screen from the bottom of the stack; none, no pick.
  platform::ViewController* target = nullptr;
  // With a stack of home, chat, picker and folder the search stops at chat, and the pop takes off
  // picker and folder together.
  for (const auto& screen : nav->viewControllers()) {
    if (dynamic_cast<OvraCustomerChatVC*>(screen.get())) {
      target = screen.get();
      break;
    }
  }
  if (!target) return;
  nav->popToViewController(target, true);
  // The item comes from listItemClick's own copy of the pointer, so the model stays valid even if
  // the pop releases this screen and its list.
  platform::NotificationCenter::defaultCenter().post(kSendFileMessageNotification, item);
}

void WynCacheFileViewController::showSheetForIndex(platform::View& source,
                                                   const platform::IndexPath& indexPath) {
  if (!cacheArray_ || indexPath.row < 0 || indexPath.row >= static_cast<int>(cacheArray_->size())) {
    return;
  }
  const auto item = (*cacheArray_)[indexPath.row];
  auto sheet = platform::AlertController::make({}, {}, platform::AlertStyle::ActionSheet);
  sheet->addAction({QStringLiteral("取消"), platform::AlertActionStyle::Cancel, {}});
  const int kind = item->fileType();
  std::weak_ptr<platform::ViewController> alive = weak_from_this();
  if (kind == WynCacheFileManager::kKindVideo || kind == WynCacheFileManager::kKindImage) {
    sheet->addAction(
        {QStringLiteral("保存到相册"), platform::AlertActionStyle::Default, [this, alive, item] {
           if (alive.lock()) saveToAlbum(item);
         }});
  }
  // The QPointer turns null if the pressed view is destroyed while the sheet is open. Its actual
  // type then decides between table and grid, so the deletion runs on the view that was pressed.
  QPointer<platform::View> from(&source);
  sheet->addAction(
      {QStringLiteral("删除"), platform::AlertActionStyle::Default, [alive, from, indexPath] {
         if (!alive.lock() || !from) return;
         if (auto* table = dynamic_cast<WynCacheFileTable*>(from.data())) {
           table->deleItemAtIndex(indexPath);
         } else if (auto* grid = dynamic_cast<WynCacheFileCollection*>(from.data())) {
           grid->deleItemAtIndex(indexPath);
         }
       }});
  presentViewController(sheet, true);
}

void WynCacheFileViewController::saveToAlbum(const std::shared_ptr<WynCacheFileModel>& item) {
  std::weak_ptr<platform::ViewController> alive = weak_from_this();
  auto& library = platform::media::PhotoLibrary::shared();
  // An image is read into memory here and handed over as bytes, while a video goes by its path.
  // Everything that is not an image takes the video route, which fits because the sheet offers
  // saving for these two kinds only.
  if (item->fileType() == WynCacheFileManager::kKindImage) {
    auto bytes = platform::readFile(item->filePath);
    if (!bytes) {
      // Nothing to hand to the album: the failure alert, as for a refused save.
      showResultAlert(QStringLiteral("保存图片到相册失败"));
      return;
    }
    library.saveImage(std::move(*bytes), std::nullopt, [this, alive](auto result) {
      if (!alive.lock()) return;
      showResultAlert(result ? QStringLiteral("保存图片到相册成功")
                             : QStringLiteral("保存图片到相册失败"));
    });
    return;
  }
  library.saveVideo(item->filePath, std::nullopt, [this, alive](auto result) {
    if (!alive.lock()) return;
    showResultAlert(result ? QStringLiteral("保存视频到相册成功")
                           : QStringLiteral("保存视频到相册失败"));
  });
}

void WynCacheFileViewController::showResultAlert(const QString& message) {
  auto alert = platform::AlertController::make({}, message, platform::AlertStyle::Alert);
  alert->addAction({QStringLiteral("确定"), platform::AlertActionStyle::Cancel, {}});
  presentViewController(alert, true);
}

void WynCacheFileViewController::viewWillDisappear(bool animated) {
  OvraBaseViewController::viewWillDisappear(animated);
  WynCacheFileAudio::shareAudio().stopAudio();
  // The member is tested directly instead of through fileRead(), which would create a reader
  // merely to release it.
  if (fileRead_) fileRead_->releaseWynCacheFileRead();
}

}  // namespace ovra

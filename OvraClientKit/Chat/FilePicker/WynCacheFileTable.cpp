/*
 * Shows the picker's items as a list and carries out deletions. The table is its own data source
 * and delegate and reads its rows from cacheDatas, a list object shared with the screen, so an
 * item erased here is gone for the screen too. Swipe and long-press deletions both end in
 * deleItemAtIndex, which leaves the checks and the erasing to wynCacheFileDeleteItem and reloads
 * the rows only when that returned true.
 */
#include "OvraClientKit/Chat/FilePicker/WynCacheFileTable.h"

#include "OvraClientKit/Chat/FilePicker/WynCacheFileAudio.h"
#include "OvraClientKit/Chat/FilePicker/WynCacheFileCell.h"
#include "OvraClientKit/Chat/FilePicker/WynCacheFileModel.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/WorkerPool.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/ViewController.h"

namespace ovra {

namespace {

constexpr const char* kReuseIdentifier = "WynCacheDirectoryCell";

// Walks up from the view itself to the nearest view controller. A view that hangs under no
// controller gives null; the deletion is then still refused, just without an alert.
platform::ViewController* presenterOf(platform::View& view) {
  for (platform::Responder* r = &view; r; r = r->nextResponder()) {
    if (auto* controller = dynamic_cast<platform::ViewController*>(r)) return controller;
  }
  return nullptr;
}

}  // namespace

bool wynCacheFileDeleteItem(WynCacheFileList& items, int index, platform::View& alertHost) {
  if (index < 0 || index >= static_cast<int>(items.size())) return false;
  // Copies the shared pointer instead of taking a reference into the list, because filePath is
  // read again after the erase below.
  std::shared_ptr<WynCacheFileModel> item = items[index];
  auto& files = WynCacheFileManager::shareManager();
  if (files.isFileSystemWithFilePath(item->filePath)) {
    auto alert = platform::AlertController::make({}, QStringLiteral("系统文件不能删除"),
                                                 platform::AlertStyle::Alert);
    alert->addAction({QStringLiteral("确定"), platform::AlertActionStyle::Cancel, {}});
    if (auto* presenter = presenterOf(alertHost)) presenter->presentViewController(alert, true);
    return false;
  }
  // Posted before the file is deleted and without an object, so a receiver learns that an audio
  // item is going but not which one.
  if (item->fileType() == WynCacheFileManager::kKindAudio) {
    platform::NotificationCenter::defaultCenter().post(kAudioDeleteNotificationName);
  }
  items.erase(items.begin() + index);
  const std::string path = item->filePath;
  // The worker gets its own copy of the path and touches neither the list nor the table. Its
  // outcome goes to the log only, so true from this function speaks for the list, not for the
  // disk.
  platform::globalQueue().async([path] {
    const bool ok = WynCacheFileManager::deleteFileWithDirectory(path);
    kitUtils::customLogWithFunction("deleItemAtIndex", __LINE__,
                                    "删除：" + path + (ok ? "成功" : "失败"));
  });
  return true;
}

WynCacheFileTable::WynCacheFileTable(const QRectF& frame, platform::TableViewStyle style)
    : platform::TableView(frame, style) {
  setAccessibilityIdentifier("file_table");
  setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
  setTableFooterView(std::make_unique<platform::View>());
  setRowHeight(WynCacheFileCell::kRowHeight);
  registerClass<WynCacheFileCell>(kReuseIdentifier);
  setDataSource(static_cast<platform::TableViewDataSource*>(this));
  setDelegate(static_cast<platform::TableViewDelegate*>(this));
}

WynCacheFileTable::~WynCacheFileTable() = default;

void WynCacheFileTable::deleItemAtIndex(const platform::IndexPath& indexPath) {
  if (!cacheDatas) return;
  if (!wynCacheFileDeleteItem(*cacheDatas, indexPath.row, *this)) return;
  // Rows after the deleted one move up: a remembered row 5 is row 4 once row 2 is gone, so the
  // stored index is dropped. The reload also gives the long-press handlers their new index paths.
  previousIndex.reset();
  reloadData();
}

int WynCacheFileTable::numberOfRowsInSection(platform::TableView&, int) {
  return cacheDatas ? static_cast<int>(cacheDatas->size()) : 0;
}

std::unique_ptr<platform::TableViewCell> WynCacheFileTable::cellForRowAtIndexPath(
    platform::TableView& tableView, const platform::IndexPath& indexPath) {
  auto cell = tableView.dequeueReusableCell<WynCacheFileCell>(kReuseIdentifier, indexPath);
  if (cacheDatas && indexPath.row < static_cast<int>(cacheDatas->size())) {
    cell->setModel((*cacheDatas)[indexPath.row]);
  }
  // The table's own longPress is looked up at the moment of the press, so it can be set after
  // cells were made.
  cell->longPress = [this, indexPath] {
    if (longPress) longPress(*this, indexPath);
  };
  return cell;
}

// Protected rows can be swiped as well; they are refused later, in wynCacheFileDeleteItem.
bool WynCacheFileTable::canEditRowAtIndexPath(platform::TableView&, const platform::IndexPath&) {
  return true;
}

void WynCacheFileTable::commitEditingStyle(platform::TableView&,
                                           platform::TableViewCellEditingStyle style,
                                           const platform::IndexPath& indexPath) {
  if (style == platform::TableViewCellEditingStyle::Delete) deleItemAtIndex(indexPath);
}

QString WynCacheFileTable::titleForDeleteConfirmationButtonForRowAtIndexPath(
    platform::TableView&, const platform::IndexPath&) {
  return QStringLiteral("删除");
}

double WynCacheFileTable::heightForRowAtIndexPath(platform::TableView&,
                                                  const platform::IndexPath&) {
  return WynCacheFileCell::kRowHeight;
}

void WynCacheFileTable::didSelectRowAtIndexPath(platform::TableView& tableView,
                                                const platform::IndexPath& indexPath) {
  tableView.deselectRowAtIndexPath(indexPath, true);
  if (itemClick) itemClick(indexPath);
}

}  // namespace ovra

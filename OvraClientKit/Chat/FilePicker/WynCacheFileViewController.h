// The local file picker: one screen per sandbox folder on the conversation screen's
// navigation stack. The first screen (no list given) lists the sandbox home folder on a
// worker; a folder tap pushes a screen for it; a file tap (list mode) pops back to the first
// conversation screen on the stack and posts kSendFileMessageNotification with the picked
// WynCacheFileModel as the notification's object. Grid mode previews files instead. The kit's
// own stores are never listed nor picked.
//
//   WynCacheFileManager::shareManager().showImageShuffling = true;
//   auto picker = std::make_shared<WynCacheFileViewController>();
//   picker->setShowType(0);
//   navigationController()->pushViewController(picker, true);
#pragma once

#include <QPointer>
#include <QString>
#include <memory>

#include "OvraClientKit/Base/OvraBaseViewController.h"
#include "OvraClientKit/Chat/FilePicker/WynCacheFileManager.h"

namespace ovra::platform {
struct IndexPath;
class View;
}  // namespace ovra::platform

namespace ovra {

class WynCacheFileCollection;
class WynCacheFileRead;
class WynCacheFileTable;

// Posted with the picked WynCacheFileModel (std::shared_ptr) as its object, no user info.
inline constexpr const char* kSendFileMessageNotification = "kSendFileMessageNotification";

class WynCacheFileViewController : public OvraBaseViewController {
 public:
  static constexpr int kShowList = 0;
  static constexpr int kShowGrid = 1;

  WynCacheFileViewController();
  ~WynCacheFileViewController() override;

  void setShowType(int showType) { showType_ = showType; }
  int showType() const { return showType_; }
  void setCacheTitle(const QString& title) { cacheTitle_ = title; }
  const QString& cacheTitle() const { return cacheTitle_; }
  // The folder's entries; none on the first screen until its listing is done.
  void setCacheArray(std::shared_ptr<WynCacheFileList> items) { cacheArray_ = std::move(items); }
  const std::shared_ptr<WynCacheFileList>& cacheArray() const { return cacheArray_; }

  WynCacheFileTable* cacheTable();
  WynCacheFileCollection* cacheCollection();
  WynCacheFileRead& fileRead();

  void loadData();
  void loadUI();
  void setUI();

  void viewDidLoad() override;
  void viewWillDisappear(bool animated) override;

  // The sheet of a long press (also what a test drives).
  void showSheetForIndex(platform::View& source, const platform::IndexPath& indexPath);

 private:
  void refreshListing();
  void showListing(std::shared_ptr<WynCacheFileList> items);
  void listItemClick(const platform::IndexPath& indexPath);
  void gridItemClick(const platform::IndexPath& indexPath);
  void pushFolder(const WynCacheFileModel& item);
  void pickFile(const std::shared_ptr<WynCacheFileModel>& item);
  void saveToAlbum(const std::shared_ptr<WynCacheFileModel>& item);
  void showResultAlert(const QString& message);

  QString cacheTitle_;
  std::shared_ptr<WynCacheFileList> cacheArray_;
  int showType_ = kShowList;
  QPointer<WynCacheFileTable> cacheTable_;
  QPointer<WynCacheFileCollection> cacheCollection_;
  std::shared_ptr<WynCacheFileRead> fileRead_;
};

}  // namespace ovra

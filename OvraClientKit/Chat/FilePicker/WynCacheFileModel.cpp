/*
 * Answers kind and size questions for one listed entry by passing its filePath to the file
 * manager; for kind 0 the size text takes a walk through the whole tree, slow for big folders.
 */
#include "OvraClientKit/Chat/FilePicker/WynCacheFileModel.h"

#include "OvraClientKit/Chat/FilePicker/WynCacheFileManager.h"

namespace ovra {

int WynCacheFileModel::fileType() const {
  return WynCacheFileManager::shareManager().fileTypeReadWithFilePath(filePath);
}

std::string WynCacheFileModel::fileSize() const {
  if (fileType() == WynCacheFileManager::kKindOther) {
    return WynCacheFileManager::fileSizeTotalStringWithDirectory(filePath);
  }
  return WynCacheFileManager::fileSizeStringWithFilePath(filePath);
}

double WynCacheFileModel::originalFileSize() const {
  return WynCacheFileManager::fileSizeNumberWithFilePath(filePath);
}

}  // namespace ovra

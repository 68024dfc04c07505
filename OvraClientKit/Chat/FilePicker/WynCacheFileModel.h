// One entry of a listed sandbox folder, and the object the picker hands back to the
// conversation screen. Kind and sizes are read from the file system on every call, so they
// always describe the file as it is now.
#pragma once

#include <string>

namespace ovra {

class WynCacheFileModel {
 public:
  std::string filePath;  // absolute
  std::string fileName;  // as listed in its folder
  float fileProgress = 0;
  bool fileProgressShow = false;

  // Kind code of filePath (WynCacheFileManager::fileTypeReadWithFilePath).
  int fileType() const;
  // Size text: the folder total for kind 0, else the file's own size; "" when none.
  std::string fileSize() const;
  // Bytes of the entry itself (a link is not followed); 0 when nothing is there.
  double originalFileSize() const;
};

}  // namespace ovra

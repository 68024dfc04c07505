// Told when the visitor taps the view/download button of a group file row: whether the file
// is already stored ("查看" shown), its key and its name.
#pragma once

#include <string>

namespace ovra {

class NoxGroupFileCell;

class GroupFileDelegate {
 public:
  virtual ~GroupFileDelegate() = default;
  virtual void isFileExisted(NoxGroupFileCell& cell, bool isExisted, const std::string& fileKey,
                             const std::string& fileName) {}
};

}  // namespace ovra

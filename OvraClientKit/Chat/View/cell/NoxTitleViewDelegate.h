// Told by the search title view when the visitor cancels or searches for a text.
#pragma once

#include <string>

namespace ovra {

class NoxTitleViewDelegate {
 public:
  virtual ~NoxTitleViewDelegate() = default;
  virtual void cancelBtnClicked() {}
  virtual void searchText(const std::string& text) {}
};

}  // namespace ovra

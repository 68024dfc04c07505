// Where a keyboard manager gets its two boards: the emoji board and the extend board, each
// with its height. A board the source does not give (nullptr, the default) stays absent.
#pragma once

#include <memory>

#include "platform/ui/View.h"  // the defaults below destroy a std::unique_ptr<View>

namespace ovra {

class QKeyboardManager;

class InputBoardDataSource {
 public:
  static constexpr double kDefaultBoardHeight = 220;

  virtual ~InputBoardDataSource() = default;
  virtual std::unique_ptr<platform::View> keyboardManagerEmotionBoardView(QKeyboardManager&) {
    return nullptr;
  }
  virtual double keyboardManagerEmotionBoardHeight(QKeyboardManager&) {
    return kDefaultBoardHeight;
  }
  virtual std::unique_ptr<platform::View> keyboardManagerExtendBoardView(QKeyboardManager&) {
    return nullptr;
  }
  virtual double keyboardManagerExtendBoardHeight(QKeyboardManager&) { return kDefaultBoardHeight; }
};

}  // namespace ovra

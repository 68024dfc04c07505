// What a keyboard manager reports after every move: the height of the whole input area (bar
// plus keyboard or board, above the bottom safe area) and why it changed.
#pragma once

namespace ovra {

class QKeyboardManager;

// Why the whole input height changed.
enum QKeyboardChangeReason : unsigned {
  kQKeyboardReasonBarAdded = 0,
  kQKeyboardReasonTextHeight = 1,
  kQKeyboardReasonTextHeightBySend = 2,
  kQKeyboardReasonBoardShown = 3,
  kQKeyboardReasonAllHidden = 4,
  kQKeyboardReasonKeyboardShowing = 5,
  kQKeyboardReasonKeyboardHiding = 6,
};

class InputBoardDelegate {
 public:
  virtual ~InputBoardDelegate() = default;
  virtual void onWholeInputViewHeightDidChange(QKeyboardManager& manager, double height,
                                               unsigned reason) {}
};

}  // namespace ovra

// The input-bar kit's keyboard manager: places a bottom input bar (such as QInputBarView) and
// two boards (an emoji board and an extend board such as QExtendBoardView) inside one screen's
// view. The bar rests at the bottom when nothing is open, rides on the keyboard while typing
// and on whichever board is open; with a bottom safe area it fills the strip under itself.
// After every move the delegate hears the whole input height and a reason
// (QKeyboardChangeReason). Owned by the screen that lays out its input area.
//
//   QKeyboardManager manager(screen);
//   manager.setDataSource(boards);  manager.setDelegate(screen);
//   auto* bar = manager.addBottomInputBarView(std::move(inputBar), /*below=*/false);
//   manager.bindTextView(bar->inputTextView());
//   manager.switchToEmotionBoardKeyboard();
#pragma once

#include <QPointer>
#include <QRectF>
#include <memory>

#include "OvraClientKit/ThirdLibs/QInputBar/QKeyboardBaseManager.h"
#include "platform/ui/View.h"

namespace ovra {

class InputBoardDataSource;
class InputBoardDelegate;

class QKeyboardManager : public QKeyboardBaseManager {
 public:
  // currentInputState
  enum InputState : unsigned {
    kNothingOpen = 0,
    kKeyboard = 1,
    kEmotionBoard = 2,
    kExtendBoard = 3
  };
  static constexpr double kBoardSwitchDuration = 0.2;

  explicit QKeyboardManager(const std::shared_ptr<platform::ViewController>& viewController);
  ~QKeyboardManager() override;

  void setDataSource(const std::shared_ptr<InputBoardDataSource>& source) { dataSource_ = source; }
  void setDelegate(const std::shared_ptr<InputBoardDelegate>& delegate) { delegate_ = delegate; }

  unsigned currentInputState() const { return currentInputState_; }
  platform::View* inputTextView() const { return inputTextView_; }
  platform::View* inputBarView() const { return inputBarView_; }
  platform::View* belowInputBarXView() const { return belowInputBarXView_; }
  float safeAreaInsetsBottom() const { return safeAreaInsetsBottom_; }
  bool inputBarBelowViewController() const { return inputBarBelowViewController_; }
  // Made on first request from the data source, just below the visible area; nullptr when
  // the source gives none.
  platform::View* emotionBoardView();
  platform::View* extendBoardView();

  // Adds the bar to the screen's view at the bottom (below: just out of sight) and reports
  // with reason 0.
  platform::View* addBottomInputBarView(std::unique_ptr<platform::View> bar, bool below);
  // The responder whose keyboard the manager follows.
  void bindTextView(platform::View* textView) { inputTextView_ = textView; }

  void switchToEmotionBoardKeyboard();
  void switchToExtendBoardKeyboard();
  void hideAllBoardView();
  // The bar's owner calls this after the bar changed height (bySend: emptied after a send).
  void inputTextViewHeightDidChange(bool bySend);

  QRectF switchEmotionBoardView(bool hide);
  QRectF switchExtendBoardView(bool hide);
  void layoutInputBarView(double boardTop, bool boardAllHide);
  void hideKeyboardAndSwitchToCurrentBoardView(bool hideAll);
  void callBackWholeInputViewHeightDidChange(double height, unsigned reason);

 protected:
  void onKeyboardWillShowOrHideByNotifications(const QRectF& endFrame, unsigned options,
                                               double duration, bool showKeyboard) override;

 private:
  platform::View* hostView() const;
  platform::View* board(QPointer<platform::View>& slot, bool emotion);
  QRectF switchBoard(platform::View* board, bool hide);
  double wholeInputHeight() const;
  void followBar();

  unsigned currentInputState_ = kNothingOpen;
  QPointer<platform::View> inputTextView_;
  QPointer<platform::View> inputBarView_;
  QPointer<platform::View> emotionBoardView_;
  QPointer<platform::View> extendBoardView_;
  QPointer<platform::View> belowInputBarXView_;
  float safeAreaInsetsBottom_ = 0;
  bool inputBarBelowViewController_ = false;
  std::weak_ptr<InputBoardDataSource> dataSource_;
  std::weak_ptr<InputBoardDelegate> delegate_;
  // Lets an animation's completion tell that the manager is gone.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace ovra

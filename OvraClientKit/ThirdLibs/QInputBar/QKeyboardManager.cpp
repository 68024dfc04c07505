/*
 * Moves an input bar and two boards within the screen's view so that the bar sits on the keyboard,
 * on the open board or at the bottom. Two paths lead to a move: keyboard notifications, and the
 * switch and hide calls that go through hideKeyboardAndSwitchToCurrentBoardView. They share
 * currentInputState_, which must be set before the keyboard is dismissed, so that the keyboard
 * path knows whether the bar is still its own to move. Each path ends by telling the delegate the
 * height measured from the bar's new place. The bar has to be added and the text view bound before
 * the keyboard path does anything.
 */
#include "OvraClientKit/ThirdLibs/QInputBar/QKeyboardManager.h"

#include <algorithm>
#include <chrono>

#include "OvraClientKit/ThirdLibs/QInputBar/InputBoardDataSource.h"
#include "OvraClientKit/ThirdLibs/QInputBar/InputBoardDelegate.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace ovra {
namespace {

// Without a window there is no inset, and the bar then rests flush with the bottom edge.
double firstWindowBottomInset() {
  const auto& windows = platform::Application::shared().windows();
  if (windows.empty() || !windows.front()) return 0;
  return windows.front()->safeAreaInsets().bottom;
}

void setY(platform::View* view, double y) {
  if (!view) return;
  QRectF frame = view->frame();
  frame.moveTop(y);
  view->setFrame(frame);
}

}  // namespace

QKeyboardManager::QKeyboardManager(const std::shared_ptr<platform::ViewController>& viewController)
    : QKeyboardBaseManager(viewController) {}

QKeyboardManager::~QKeyboardManager() = default;

// Null once the screen is gone, since it is held weakly; callers check for this before they lay
// anything out.
platform::View* QKeyboardManager::hostView() const {
  auto controller = viewController();
  return controller ? controller->view() : nullptr;
}

// --- The bar ----------------------------------------------------------------------------------

platform::View* QKeyboardManager::addBottomInputBarView(std::unique_ptr<platform::View> bar,
                                                        bool below) {
  platform::View* host = hostView();
  if (!bar || !host) return nullptr;
  const QRectF v = host->frame();
  // The inset is read only here, and every later layout and height uses this stored value.
  safeAreaInsetsBottom_ = static_cast<float>(firstWindowBottomInset());
  if (safeAreaInsetsBottom_ > 0 && !below) {
    auto strip = std::make_unique<platform::View>(
        QRectF(0, v.height() - safeAreaInsetsBottom_, v.width(), safeAreaInsetsBottom_));
    strip->setAutoresizingMask(platform::kAutoresizingFlexibleWidth |
                               platform::kAutoresizingFlexibleTopMargin);
    // The colour is taken while bar still owns the view, because the pointer is moved into the
    // host further down.
    strip->setBackgroundColor(bar->backgroundColor());
    strip->setAccessibilityIdentifier("keyboardManager.safeAreaStrip");
    belowInputBarXView_ = host->addSubview(std::move(strip));
    host->bringSubviewToFront(belowInputBarXView_);
  }
  const double barHeight = bar->frame().height();
  // With a host 800 high, an inset of 34 and a bar of 50, the bar goes to 800 - 50 - 34 = 716 and
  // the strip to 766. With below set, the bar starts at 800, outside the view.
  const double y = below ? v.height() : v.height() - barHeight - safeAreaInsetsBottom_;
  bar->setAutoresizingMask(platform::kAutoresizingFlexibleWidth |
                           platform::kAutoresizingFlexibleTopMargin);
  bar->setFrame(QRectF(0, y, v.width(), barHeight));
  platform::View* added = host->addSubview(std::move(bar));
  host->bringSubviewToFront(added);
  // The height is passed directly because inputBarView_ is not set yet and wholeInputHeight()
  // would return 0. A delegate called from here does not see the new bar through inputBarView()
  // either.
  callBackWholeInputViewHeightDidChange(below ? 0 : barHeight, kQKeyboardReasonBarAdded);
  inputBarView_ = added;
  inputBarBelowViewController_ = below;
  return added;
}

// The height comes from the bar's top edge, so a bar that has grown must already have been moved
// up when this is called; a new height alone changes nothing in the report.
void QKeyboardManager::inputTextViewHeightDidChange(bool bySend) {
  callBackWholeInputViewHeightDidChange(
      wholeInputHeight(), bySend ? kQKeyboardReasonTextHeightBySend : kQKeyboardReasonTextHeight);
}

double QKeyboardManager::wholeInputHeight() const {
  platform::View* host = hostView();
  if (!host || !inputBarView_) return 0;
  // Everything from the bar's top down to the safe area counts, whether board or keyboard. With a
  // host of 800, an inset of 34 and the bar's top at 450, this is 800 - 450 - 34 = 316.
  return host->frame().height() - inputBarView_->frame().top() - safeAreaInsetsBottom_;
}

void QKeyboardManager::callBackWholeInputViewHeightDidChange(double height, unsigned reason) {
  // Locking keeps the delegate alive for the length of the call.
  if (auto d = delegate_.lock()) d->onWholeInputViewHeightDidChange(*this, height, reason);
}

// Keeps the strip directly under the bar wherever the bar goes. Without a safe area, or with a bar
// added below the view, there is no strip to move.
void QKeyboardManager::followBar() {
  if (belowInputBarXView_ && inputBarView_)
    setY(belowInputBarXView_, inputBarView_->frame().bottom());
}

void QKeyboardManager::layoutInputBarView(double boardTop, bool boardAllHide) {
  platform::View* host = hostView();
  if (!host || !inputBarView_) return;
  const double barHeight = inputBarView_->frame().height();
  const double hostHeight = host->bounds().height();
  double y = boardTop - barHeight;
  // When all is hidden boardTop is ignored, and the bar returns to the same place
  // addBottomInputBarView gave it.
  if (boardAllHide) {
    y = inputBarBelowViewController_ ? hostHeight : hostHeight - barHeight - safeAreaInsetsBottom_;
  }
  setY(inputBarView_, y);
  followBar();
}

// --- Boards -----------------------------------------------------------------------------------

platform::View* QKeyboardManager::emotionBoardView() { return board(emotionBoardView_, true); }

platform::View* QKeyboardManager::extendBoardView() { return board(extendBoardView_, false); }

platform::View* QKeyboardManager::board(QPointer<platform::View>& slot, bool emotion) {
  // The slot empties itself when its view is destroyed, so a board removed from the screen is
  // requested again at the next use.
  if (slot) return slot;
  auto source = dataSource_.lock();
  platform::View* host = hostView();
  if (!source || !host) return nullptr;
  std::unique_ptr<platform::View> made = emotion ? source->keyboardManagerEmotionBoardView(*this)
                                                 : source->keyboardManagerExtendBoardView(*this);
  if (!made) return nullptr;
  const double height = emotion ? source->keyboardManagerEmotionBoardHeight(*this)
                                : source->keyboardManagerExtendBoardHeight(*this);
  const QRectF b = host->bounds();
  // The board starts below the visible area and transparent, which lets the first switch slide and
  // fade it in like later ones.
  made->setFrame(QRectF(0, b.height(), b.width(), height));
  made->setAlpha(0);
  slot = host->addSubview(std::move(made));
  host->bringSubviewToFront(slot);
  return slot;
}

QRectF QKeyboardManager::switchBoard(platform::View* board, bool hide) {
  platform::View* host = hostView();
  // The null rectangle tells the caller that no board was moved.
  if (!board || !host) return QRectF();
  const double hostHeight = host->frame().height();
  QRectF frame = board->frame();
  // A board 250 high in a host of 800 has its top at 550 when shown and at 800 when hidden.
  frame.moveTop(hide ? hostHeight : hostHeight - frame.height());
  board->setFrame(frame);
  board->setAlpha(hide ? 0 : 1);
  return frame;
}

QRectF QKeyboardManager::switchEmotionBoardView(bool hide) {
  return switchBoard(emotionBoardView(), hide);
}

QRectF QKeyboardManager::switchExtendBoardView(bool hide) {
  return switchBoard(extendBoardView(), hide);
}

void QKeyboardManager::switchToEmotionBoardKeyboard() {
  currentInputState_ = kEmotionBoard;
  hideKeyboardAndSwitchToCurrentBoardView(false);
}

void QKeyboardManager::switchToExtendBoardKeyboard() {
  currentInputState_ = kExtendBoard;
  hideKeyboardAndSwitchToCurrentBoardView(false);
}

void QKeyboardManager::hideAllBoardView() {
  // Typing counts as open too, so this also dismisses the keyboard.
  if (currentInputState_ != kNothingOpen) hideKeyboardAndSwitchToCurrentBoardView(true);
}

void QKeyboardManager::hideKeyboardAndSwitchToCurrentBoardView(bool hideAll) {
  // When a board is being opened, the state already names that board, so a will-hide notification
  // caused by this call is dropped by the state check in onKeyboardWillShowOrHideByNotifications
  // and does not pull the bar to the bottom.
  if (inputTextView_) inputTextView_->resignFirstResponder();
  // Both boards are made before the animation starts, so that their initial frame and alpha are
  // not part of it.
  emotionBoardView();
  extendBoardView();
  platform::View::animate(
      platform::durationFromSeconds(kBoardSwitchDuration),
      [this, hideAll] {
        QRectF r;
        if (hideAll) {
          // If only the keyboard was open neither line applies; r stays null and just the bar
          // moves.
          if (currentInputState_ == kExtendBoard) r = switchExtendBoardView(true);
          if (currentInputState_ == kEmotionBoard) r = switchEmotionBoardView(true);
        } else if (currentInputState_ == kExtendBoard) {
          switchEmotionBoardView(true);
          r = switchExtendBoardView(false);
        } else if (currentInputState_ == kEmotionBoard) {
          switchExtendBoardView(true);
          r = switchEmotionBoardView(false);
        }
        // A board the data source does not give moves only the bar: to where it rests,
        // rather than above the top of the screen.
        platform::View* host = hostView();
        // A null r has no size, and its top of 0 would put the bar at minus its own height. With a
        // host of 800 and an inset of 34 the fallback is 766, which puts a bar of 50 at its
        // resting place, 716.
        const double top = !r.isNull() || !host ? r.top()
                                                : host->bounds().height() -
                                                      static_cast<double>(safeAreaInsetsBottom_);
        layoutInputBarView(top, hideAll);
        callBackWholeInputViewHeightDidChange(
            wholeInputHeight(), hideAll ? kQKeyboardReasonAllHidden : kQKeyboardReasonBoardShown);
      },
      [this, alive = std::weak_ptr<int>(alive_), hideAll](bool) {
        // The state is cleared only at the end because the block above reads it to choose the
        // board to lower. The alive_ check comes before the member is touched.
        if (hideAll && !alive.expired()) currentInputState_ = kNothingOpen;
      });
}

// --- Keyboard ---------------------------------------------------------------------------------

void QKeyboardManager::onKeyboardWillShowOrHideByNotifications(const QRectF& endFrame,
                                                               unsigned options, double duration,
                                                               bool showKeyboard) {
  // A keyboard raised for some other field on the screen leaves the bar alone.
  if (!inputTextView_ || !inputTextView_->isFirstResponder()) return;
  // Remembered before it is overwritten, because the animation needs to know which board the
  // keyboard replaces.
  const unsigned previous = currentInputState_;
  if (showKeyboard) currentInputState_ = kKeyboard;
  if (currentInputState_ != kKeyboard) return;
  platform::View* host = hostView();
  if (!host || !inputBarView_) return;
  // The end frame is in window coordinates and the bar is placed in the host's; the two differ
  // when the host does not start at the window's top.
  const double keyboardTop = host->convertRectFrom(endFrame, nullptr).top();
  const double barHeight = inputBarView_->frame().height();
  // The higher of the two places wins. For a host of 800, an inset of 34 and a bar of 50, a
  // keyboard top of 500 gives min(716, 450) = 450, while a keyboard leaving to 800 gives min(716,
  // 750) = 716, clear of the safe area.
  const double y =
      std::min(host->frame().height() - barHeight - safeAreaInsetsBottom_, keyboardTop - barHeight);
  platform::View::animate(platform::durationFromSeconds(duration), platform::Duration::zero(),
                          options, [this, y, previous, showKeyboard] {
                            setY(inputBarView_, y);
                            followBar();
                            // The old board goes down in the same animation that lifts the bar,
                            // using the keyboard's own duration and curve.
                            if (showKeyboard && previous == kEmotionBoard)
                              switchEmotionBoardView(true);
                            if (showKeyboard && previous == kExtendBoard)
                              switchExtendBoardView(true);
                            callBackWholeInputViewHeightDidChange(
                                wholeInputHeight(), showKeyboard ? kQKeyboardReasonKeyboardShowing
                                                                 : kQKeyboardReasonKeyboardHiding);
                          });
}

}  // namespace ovra

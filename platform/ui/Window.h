// A window: one QGraphicsScene holding a root view that covers it, shown by a QGraphicsView
// (show()) or rendered offscreen. It delivers touches (hit testing with View::hitTest, then
// to the hit view and the gesture recognizers on it and its ancestors), keeps the first
// responder and hosts the root view controller and presented controllers.
// The host or the test driver owns windows; Application knows the key window.
//
//   Window window;                                 // screen-sized (ScreenProfile)
//   window.setRootViewController(controller);
//   window.makeKeyAndVisible();
//   window.dispatchTouch(1, TouchPhase::Began, {100, 200});
#pragma once

#include <QImage>
#include <QRectF>
#include <QVariant>
#include <map>
#include <memory>
#include <vector>

#include "platform/foundation/ObserverToken.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Responder.h"
#include "platform/ui/Touch.h"
#include "platform/ui/View.h"

class QGraphicsScene;
class QGraphicsView;
class QWidget;

namespace ovra::platform {

class GestureRecognizer;
class ViewController;
class WindowObserver;
class WindowScene;

class Window : public Responder {
 public:
  // A window the size of the main screen (ScreenProfile).
  Window();
  explicit Window(const QRectF& frame);
  ~Window() override;

  QRectF bounds() const;
  void setSize(const QSizeF& size);
  // The view covering the window; everything shown lives under it.
  View& rootView() { return *rootView_; }
  const View& rootView() const { return *rootView_; }

  // The root view controller's view fills the root view at the bottom of it.
  void setRootViewController(std::shared_ptr<ViewController> controller);
  ViewController* rootViewController() const { return rootController_.get(); }
  // The controller at the top: followed through presented controllers and, for navigation
  // and other containers, their visible child (ViewController::visibleChildForTopLookup).
  ViewController* topViewController() const;

  // Makes this the application's key window; shows it on screen when a QGraphicsView exists.
  void makeKeyAndVisible();
  bool isKeyWindow() const;
  // Opens a view of this window on screen (hosts); offscreen windows never need it. The window
  // follows the view's size when the host resizes it; while it is the key window, so does
  // ScreenProfile::main() (insets kept).
  QGraphicsView* show(QWidget* parent = nullptr);
  // The insets of the screen's unsafe areas (ScreenProfile) in this window.
  EdgeInsets safeAreaInsets() const;
  // The QGraphicsView showing this window, or nullptr offscreen (adapters such as the web view
  // place native widgets over it).
  QGraphicsView* graphicsView() const { return graphicsView_; }

  // --- Touches ----------------------------------------------------------------------------
  // Delivers what several fingers did in one event (pinch and rotation need two at once).
  void dispatchTouches(const std::vector<TouchInput>& inputs);
  void dispatchTouch(int id, TouchPhase phase, const QPointF& location);
  // The live touches (tests).
  std::size_t activeTouchCount() const { return touches_.size(); }
  // Ends every live touch as cancelled: the host lost the press (mouse grab lost, window
  // deactivated or blocked by a modal dialog, the application resigning active). Recognizers
  // and views get touchesCancelled, never touchesEnded.
  void cancelAllTouches();

  // --- Wheel and trackpad -----------------------------------------------------------------
  // Scrolls the innermost scroll view under the location that can move along the delta, and
  // its ancestors once it is at its edge; false when none moved.
  bool dispatchWheel(const WheelInput& input);

  // --- First responder --------------------------------------------------------------------
  Responder* firstResponder() const { return firstResponder_; }
  // Resigns the first responder (endEditing:); false if it refused.
  bool endEditing();
  // Keyboard input for the first responder; false when none took it.
  bool sendText(const QString& text);
  bool sendKey(const KeyPress& key);
  bool sendDeleteBackward();
  // One key press as the host delivers it: Backspace and keys the first responder takes, then
  // every character of its text, then the desktop's navigation keys (Escape closes the screen
  // in front: a presented one is dismissed, a pushed one goes back; Alt+Left goes back).
  bool sendKeyEvent(const KeyPress& key);
  // The part of a key's text that is typed text: every code point but control characters.
  static QString typedText(const QString& text);
  // Escape and Alt+Left for the screens in front; false for other keys or when none acted.
  bool sendNavigationKey(const KeyPress& key);
  // A desktop input method's composition and commit text, for the first responder.
  bool sendInputMethodEvent(const QInputMethodEvent& event);
  // The input method's questions, answered by the first responder (window coordinates).
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  // Tells the platform input method to ask again (first responder or caret moved).
  void updateInputMethod();

  // --- Observers --------------------------------------------------------------------------
  void addObserver(WindowObserver* observer);
  void removeObserver(WindowObserver* observer);

  // --- Layout and rendering ---------------------------------------------------------------
  // Runs pending layout in the whole tree.
  void layoutIfNeeded();
  QImage renderToImage(double scale);

  // Application is next.
  Responder* nextResponder() const override;

  // The window showing scene's items (adapters).
  static Window* fromScene(const QGraphicsScene* scene);
  QGraphicsScene& scene();

 private:
  friend class Responder;
  friend class View;
  friend class GestureRecognizer;
  friend class WindowScene;

  struct TouchRecord;

  bool changeFirstResponder(Responder* responder);
  bool resign(Responder* responder);
  void forgetResponderIn(View* subtree);
  // subtree left this window: touches on it end as cancelled for it, observers hear of it.
  void subtreeDidLeave(View* subtree);
  // subtree is being destroyed while in this window: observers hear of it.
  void subtreeWillBeDestroyed(View* subtree);
  // A touch at location may not begin: an exclusive view tracks another, or it would land
  // on an exclusive view while others track touches.
  bool blockedByExclusiveTouch(const QPointF& location) const;
  void beginTouch(const TouchInput& input, std::vector<const Touch*>& began);
  // The second press of a mouse double click: its touch counts as the next tap whatever the
  // main queue's clock says (the system's double-click interval decided).
  void dispatchDoubleClickPress(const QPointF& location);
  // Control and the wheel: a two-finger pinch around location, for the recognizers only,
  // spreading for a wheel turned up (away from the visitor) and closing for one turned down.
  void pinchByWheel(const WheelInput& input);
  void deliverToRecognizers(TouchPhase phase, const std::vector<const Touch*>& touches,
                            const TouchEvent& event);
  void deliverToViews(TouchPhase phase, const std::vector<const Touch*>& touches,
                      const TouchEvent& event);
  void cancelViewTouchesFor(GestureRecognizer& recognizer);
  bool claimRecognition(GestureRecognizer& recognizer);
  void recognizerFinished(GestureRecognizer* recognizer);
  void pruneRecognizers();

  std::unique_ptr<WindowScene> scene_;
  std::unique_ptr<View> rootView_;
  QGraphicsView* graphicsView_ = nullptr;  // ownedGraphicsView_ or null
  std::unique_ptr<QGraphicsView> ownedGraphicsView_;
  std::shared_ptr<ViewController> rootController_;
  Responder* firstResponder_ = nullptr;
  bool changingFirstResponder_ = false;

  std::map<int, std::unique_ptr<TouchRecord>> touches_;
  std::vector<QPointer<GestureRecognizer>> activeRecognizers_;
  TimePoint lastTapTime_{};
  QPointF lastTapLocation_;
  int lastTapCount_ = 0;
  bool nextPressRepeats_ = false;
  // Where the mouse is during a wheel pinch: its fingers are hit-tested there.
  QPointF wheelPinchCentre_;
  int dispatchDepth_ = 0;
  std::vector<WindowObserver*> observers_;
  ObserverToken lifecycleObserver_;
};

}  // namespace ovra::platform

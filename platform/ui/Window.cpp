/*
 * Turns the mouse, wheel, key and input method events of a graphics scene into touches and text
 * for a tree of views. beginTouch hit-tests a new touch once and fixes its view and its
 * recognizers in a record; dispatchTouches sends the later phases to those targets, recognizers
 * before views, and erases the record once the touch has ended or been cancelled. A recognizer can
 * take its touches from the views midway and must claim recognition against its rivals. Keys and
 * text go to one first responder, and an Escape or Alt+Left it leaves goes to the view
 * controllers. Callbacks may destroy views or change the lists, so loops that call out walk copies
 * and weak pointers.
 */
#include "platform/ui/Window.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineF>
#include <algorithm>
#include <cmath>

#include "platform/foundation/AppLifecycle.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/KeyboardService.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WindowHostView.h"
#include "platform/ui/WindowObserver.h"

namespace ovra::platform {
namespace {

// Measured from the last lift to the new press, both limits included: a press 350 ms later and 20
// units away still counts as a further tap.
constexpr auto kMultiTapInterval = std::chrono::milliseconds(350);
constexpr double kMultiTapDistance = 20;
// The mouse is a single touch with a fixed id, so finding it in touches_ tells whether the window
// still holds the button for pressed.
constexpr int kMouseTouchId = 0;
// The fingers of a pinch made from the wheel; they reach recognizers only.
constexpr int kWheelPinchIds[2] = {1001, 1002};
// Half the widest distance between them, and the scale of one wheel notch. Near the window's
// edge the fingers come closer so both stay on the window; right at it the least reach holds
// and they may lie just off it, which is harmless as they belong to the view under the mouse.
constexpr double kWheelPinchReach = 60;
constexpr double kWheelPinchLeastReach = 4;
// Notches multiply: two give 1.25 * 1.25 = 1.5625, and two the other way give 0.64, which takes
// the scale back to where it was.
constexpr double kWheelPinchPerNotch = 1.25;

bool isWheelPinchTouch(int id) { return id == kWheelPinchIds[0] || id == kWheelPinchIds[1]; }

}  // namespace

// The scene of a window: maps mouse input to one touch, the wheel to scroll views, and keys
// and input methods to the first responder.
class WindowScene : public QGraphicsScene {
 public:
  explicit WindowScene(Window* window) : window_(window) {
    // A view's bounds change (scrolling, resizing) before its item hears of it, so a spatial
    // index kept it under rectangles it had left and the next paint read it once destroyed.
    // Hit testing is the views' own: painting walks the tree unindexed.
    setItemIndexMethod(QGraphicsScene::NoIndex);
  }
  Window* window() const { return window_; }

  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override {
    return window_->inputMethodQuery(query);
  }

 protected:
  void mousePressEvent(QGraphicsSceneMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) return;
    // A press while the last one is still down means its release was lost.
    if (window_->touches_.count(kMouseTouchId)) {
      window_->dispatchTouch(kMouseTouchId, TouchPhase::Cancelled, e->scenePos());
    }
    window_->dispatchTouch(kMouseTouchId, TouchPhase::Began, e->scenePos());
    e->accept();
  }
  // Qt sends the second press of a double click as this instead of a press.
  void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) return;
    if (window_->touches_.count(kMouseTouchId)) {
      window_->dispatchTouch(kMouseTouchId, TouchPhase::Cancelled, e->scenePos());
    }
    // Keeps the tap count going when the double click interval of Qt is longer than
    // kMultiTapInterval.
    window_->dispatchDoubleClickPress(e->scenePos());
    e->accept();
  }
  void mouseMoveEvent(QGraphicsSceneMouseEvent* e) override {
    if (e->buttons() & Qt::LeftButton) {
      window_->dispatchTouch(kMouseTouchId, TouchPhase::Moved, e->scenePos());
    } else if (window_->touches_.count(kMouseTouchId)) {
      // Motion without the left button while the touch is tracked means its release did not
      // arrive. Cancelling frees the id without counting a tap.
      window_->dispatchTouch(kMouseTouchId, TouchPhase::Cancelled, e->scenePos());
    }
  }
  void mouseReleaseEvent(QGraphicsSceneMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) {
      // Needs no check for a tracked touch: dispatchTouches skips an unknown id, as after a press
      // that an exclusive view kept out.
      window_->dispatchTouch(kMouseTouchId, TouchPhase::Ended, e->scenePos());
    }
  }
  void keyPressEvent(QKeyEvent* e) override {
    window_->sendKeyEvent(KeyPress{e->key(), int(e->modifiers()), e->text()});
  }
  void inputMethodEvent(QInputMethodEvent* e) override {
    if (window_->sendInputMethodEvent(*e)) e->accept();
  }
  void wheelEvent(QGraphicsSceneWheelEvent* e) override {
    WheelInput input;
    input.location = e->scenePos();
    // The event has one signed delta and an orientation. As a point, a vertical notch of 120
    // becomes (0, 120) and a horizontal one (120, 0).
    input.angleDelta =
        e->orientation() == Qt::Horizontal ? QPoint(e->delta(), 0) : QPoint(0, e->delta());
    input.pixelDelta = e->pixelDelta();
    input.modifiers = int(e->modifiers());
    // A wheel that nothing used stays unaccepted, so Qt can go on offering it elsewhere.
    e->setAccepted(window_->dispatchWheel(input));
  }

 private:
  Window* window_;
};

// One tracked touch and the targets chosen when it began. Touch pointers handed out in a dispatch
// point into this record and are valid only until it is erased.
struct Window::TouchRecord {
  TouchRecord(int id, Window* window, const QPointF& p, TimePoint t) : touch(id, window, p, t) {}
  Touch touch;
  // Becomes null when the view is destroyed; the touch stays tracked for the recognizers.
  QPointer<View> view;
  // Once false it stays false for this touch: the view hears no further phase, while the
  // recognizers still listed do.
  bool deliveredToView = true;
  // Ordered from the hit view outwards. A recognizer that is not listed gets no phase of this
  // touch.
  std::vector<QPointer<GestureRecognizer>> recognizers;
};

Window::Window() : Window(ScreenProfile::main().bounds()) {}

Window::Window(const QRectF& frame)
    : scene_(std::make_unique<WindowScene>(this)),
      rootView_(std::make_unique<View>(QRectF(QPointF(0, 0), frame.size()))) {
  rootView_->rootOfWindow_ = this;
  scene_->setSceneRect(QRectF(QPointF(0, 0), frame.size()));
  scene_->addItem(rootView_.get());
  Application::shared().registerWindow(this);
  // The callback captures this, so the observation must not outlive the window; the destructor
  // drops it first.
  lifecycleObserver_ = AppLifecycle::shared().observe([this](AppEvent event) {
    if (event == AppEvent::WillResignActive || event == AppEvent::DidEnterBackground) {
      cancelAllTouches();
    }
  });
}

Window::~Window() {
  // The callbacks go first, so nothing in the rest of the teardown reaches a lifecycle handler or
  // a window observer.
  lifecycleObserver_.reset();
  observers_.clear();
  Application::shared().unregisterWindow(this);
  touches_.clear();
  activeRecognizers_.clear();
  // The focus is taken without asking the responder and without its resign callbacks; only the
  // flag and the pointer are cleared.
  if (firstResponder_) {
    firstResponder_->isFirstResponder_ = false;
    firstResponder_ = nullptr;
  }
  // Detached while the scene and the root view still exist, so the controller can still use both.
  if (rootController_) rootController_->detachFromWindow();
  rootController_.reset();
  // May point at the view owned below, so it is cleared before that view is destroyed.
  graphicsView_ = nullptr;
  ownedGraphicsView_.reset();
  // A QGraphicsScene deletes the items it still holds. The root view belongs to rootView_, so it
  // must leave the scene first or it would be freed twice.
  scene_->removeItem(rootView_.get());
  rootView_->rootOfWindow_ = nullptr;
  rootView_.reset();
}

// Takes only the size, so the result starts at (0, 0) even when the bounds of the root view have
// another origin.
QRectF Window::bounds() const { return QRectF(QPointF(0, 0), rootView_->bounds().size()); }

// The root view and the scene rectangle must change together: both start at (0, 0) and have the
// size of the window.
void Window::setSize(const QSizeF& size) {
  rootView_->setFrame(QRectF(QPointF(0, 0), size));
  scene_->setSceneRect(QRectF(QPointF(0, 0), size));
}

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
  // Setting the same controller again does nothing, which spares it a detach and attach. Null only
  // removes the current one.
  if (controller == rootController_) return;
  if (rootController_) rootController_->detachFromWindow();
  rootController_ = std::move(controller);
  if (rootController_) rootController_->attachToWindow(*this);
}

// Goes down from the root controller. At each step a presented controller wins over a visible
// child, since it lies in front; the walk ends where there is neither. If the root shows A and A
// presents B, the result is B or what B shows. Null without a root controller.
ViewController* Window::topViewController() const {
  ViewController* top = rootController_.get();
  while (top) {
    if (ViewController* presented = top->presentedViewController()) {
      top = presented;
      continue;
    }
    ViewController* child = top->visibleChildForTopLookup();
    if (!child) break;
    top = child;
  }
  return top;
}

// A window without a host view still becomes the key window; there is just nothing to show.
void Window::makeKeyAndVisible() {
  Application::shared().setKeyWindow(this);
  if (graphicsView_) graphicsView_->show();
}

bool Window::isKeyWindow() const { return Application::shared().keyWindow() == this; }

QGraphicsView* Window::show(QWidget* parent) {
  // The host view is made once, so parent counts only in the call that makes it; later calls show
  // the same view again.
  if (!graphicsView_) {
    ownedGraphicsView_ = std::make_unique<WindowHostView>(*this, parent);
    graphicsView_ = ownedGraphicsView_.get();
  }
  graphicsView_->show();
  return graphicsView_;
}

EdgeInsets Window::safeAreaInsets() const { return ScreenProfile::main().safeAreaInsets(); }

// --- Touches --------------------------------------------------------------------------------

void Window::dispatchTouch(int id, TouchPhase phase, const QPointF& location) {
  dispatchTouches({TouchInput{id, phase, location}});
}

void Window::dispatchTouches(const std::vector<TouchInput>& inputs) {
  // Hit tests read the frames of the views, so pending layout has to be done before a touch
  // begins.
  layoutIfNeeded();
  // While this is not zero, recognizerFinished posts no pruning, as the dispatch prunes at its own
  // end.
  ++dispatchDepth_;
  TouchEvent event;
  event.timestamp = MainQueue::current().now();
  std::vector<const Touch*> began, moved, ended, cancelled;
  for (const TouchInput& input : inputs) {
    if (input.phase == TouchPhase::Began) {
      beginTouch(input, began);
      continue;
    }
    auto it = touches_.find(input.id);
    // The touch may have been kept out at its start or cancelled since, so its remaining phases
    // are dropped.
    if (it == touches_.end()) continue;
    Touch& t = it->second->touch;
    // The old location is saved before the new one replaces it. A cancel keeps the last known
    // location, whatever point came with it.
    t.previous_ = t.location_;
    if (input.phase != TouchPhase::Cancelled) t.location_ = input.location;
    t.phase_ = input.phase;
    t.timestamp_ = event.timestamp;
    if (input.phase == TouchPhase::Moved) moved.push_back(&t);
    if (input.phase == TouchPhase::Ended) ended.push_back(&t);
    if (input.phase == TouchPhase::Cancelled) cancelled.push_back(&t);
  }
  // Collected after the begins and before the erasing, so new fingers and lifting ones are both in
  // the event.
  for (auto& [id, record] : touches_) event.allTouches.push_back(&record->touch);

  // The phases of one batch go out in this order, whatever the order of the inputs. Within a phase
  // recognizers come first, so one that takes a touch through cancelViewTouchesFor keeps this very
  // phase from the view.
  const std::pair<TouchPhase, std::vector<const Touch*>*> phases[] = {
      {TouchPhase::Began, &began},
      {TouchPhase::Moved, &moved},
      {TouchPhase::Ended, &ended},
      {TouchPhase::Cancelled, &cancelled}};
  for (auto& [phase, list] : phases) {
    if (list->empty()) continue;
    deliverToRecognizers(phase, *list, event);
    deliverToViews(phase, *list, event);
  }
  for (const Touch* t : ended) {
    // Without this, a mouse press soon after a wheel pinch and near one of its fingers would count
    // as a second tap.
    if (isWheelPinchTouch(t->id())) continue;
    // Only lifts are remembered; a cancelled touch leaves the tap series as it was. When several
    // fingers lift in one batch, the last one listed counts.
    lastTapTime_ = t->timestamp();
    lastTapLocation_ = t->locationInWindow();
    lastTapCount_ = t->tapCount();
  }
  // Only now, as the phase lists and the event point into the records.
  for (const Touch* t : ended) touches_.erase(t->id());
  for (const Touch* t : cancelled) touches_.erase(t->id());
  --dispatchDepth_;
  pruneRecognizers();
}

// The inputs are gathered first because dispatchTouches erases from touches_. Recognizers and
// views then get an ordinary cancelled phase.
void Window::cancelAllTouches() {
  std::vector<TouchInput> inputs;
  for (auto& [id, record] : touches_) {
    inputs.push_back({id, TouchPhase::Cancelled, record->touch.locationInWindow()});
  }
  if (!inputs.empty()) dispatchTouches(inputs);
}

// Exclusion works both ways: a new touch is refused when it lands on a different view than a
// tracked touch and either of the two views is exclusive. A second finger on the same exclusive
// view is let in, and a tracked touch whose view is gone blocks nothing.
bool Window::blockedByExclusiveTouch(const QPointF& location) const {
  if (touches_.empty()) return false;
  View* hit = rootView_->hitTest(rootView_->convertPointFrom(location, nullptr), nullptr);
  for (const auto& [id, record] : touches_) {
    View* tracking = record->view;
    if (!tracking || tracking == hit) continue;
    if (tracking->isExclusiveTouch() || (hit && hit->isExclusiveTouch())) return true;
  }
  return false;
}

void Window::beginTouch(const TouchInput& input, std::vector<const Touch*>& began) {
  // The first record of an id wins, which is why the mouse handlers cancel a leftover touch before
  // a new press.
  if (touches_.count(input.id)) return;
  // A finger kept from an exclusive view is never tracked: its moves and lift go nowhere.
  if (blockedByExclusiveTouch(input.location)) return;
  // An observer may remove itself or another one during the call, so a copy is walked and each
  // entry is looked up again before it is used.
  for (WindowObserver* o : std::vector<WindowObserver*>(observers_)) {
    if (std::find(observers_.begin(), observers_.end(), o) != observers_.end()) {
      o->windowTouchWillBegin(*this, input.location);
    }
  }
  // Finished recognizers are skipped below, so those left from an earlier gesture are reset before
  // the first finger looks for its targets.
  if (touches_.empty()) pruneRecognizers();
  TimePoint now = MainQueue::current().now();
  auto record = std::make_unique<TouchRecord>(input.id, this, input.location, now);
  const bool near = QLineF(lastTapLocation_, input.location).length() <= kMultiTapDistance;
  bool repeat = lastTapCount_ > 0 && now - lastTapTime_ <= kMultiTapInterval && near;
  // Qt has already judged this press a double click, so the time limit is waived but not the
  // distance: after one tap, a press 400 ms later and 10 units away gives count 2, and one 30
  // units away starts again at 1.
  if (nextPressRepeats_ && lastTapCount_ > 0 && near) repeat = true;
  record->touch.tapCount_ = repeat ? lastTapCount_ + 1 : 1;
  // Fingers of a wheel pinch are for the recognizers: no button under them is pressed.
  record->deliveredToView = !isWheelPinchTouch(input.id);
  // Both fingers of a wheel pinch belong to the view under the mouse, wherever they are.
  const QPointF hitAt = isWheelPinchTouch(input.id) ? wheelPinchCentre_ : input.location;
  View* hit = rootView_->hitTest(rootView_->convertPointFrom(hitAt, nullptr), nullptr);
  // Fixed for the whole touch: later moves go to this view even when the finger has left it.
  record->view = hit;
  record->touch.view_ = hit;
  // Recognizers of the ancestors join too, so one on a container sees a touch that began on a view
  // inside it.
  for (View* v = hit; v; v = v->superview()) {
    for (GestureRecognizer* r : v->gestureRecognizers()) {
      if (!r->isEnabled() || r->isFinished()) continue;
      // Asked after the tap count and the view are set, so the handler can decide by them. Without
      // a handler the touch is accepted.
      if (r->shouldReceiveTouch && !r->shouldReceiveTouch(*r, record->touch)) continue;
      record->recognizers.emplace_back(r);
      auto known = std::find(activeRecognizers_.begin(), activeRecognizers_.end(), r);
      // Listed once however many fingers it follows, so it gets one call for a phase with all its
      // touches in it.
      if (known == activeRecognizers_.end()) activeRecognizers_.emplace_back(r);
    }
  }
  // The address stays good when the record moves into the map, as only the owning pointer moves.
  began.push_back(&record->touch);
  touches_[input.id] = std::move(record);
}

void Window::deliverToRecognizers(TouchPhase phase, const std::vector<const Touch*>& touches,
                                  const TouchEvent& event) {
  auto recognizers = activeRecognizers_;
  for (auto& r : recognizers) {
    // Checked at each turn, since an earlier recognizer in this loop may have failed, finished or
    // destroyed this one.
    if (!r || r->isFinished() || !r->isEnabled()) continue;
    std::vector<const Touch*> mine;
    for (const Touch* t : touches) {
      auto it = touches_.find(t->id());
      if (it == touches_.end()) continue;
      auto& list = it->second->recognizers;
      // Read from the record now rather than gathered beforehand: a subtree leaving during this
      // loop takes its recognizers off the list.
      if (std::find(list.begin(), list.end(), r) != list.end()) mine.push_back(t);
    }
    if (mine.empty()) continue;
    switch (phase) {
      case TouchPhase::Began:
        // Touches are added before the first callback and removed after the last one, so the
        // recognizer holds them during both.
        r->addTouches(mine);
        r->touchesBegan(mine, event);
        break;
      case TouchPhase::Moved:
        r->touchesMoved(mine, event);
        break;
      case TouchPhase::Ended:
        r->touchesEnded(mine, event);
        // The callback may have destroyed the recognizer.
        if (r) r->removeTouches(mine);
        break;
      case TouchPhase::Cancelled:
        r->touchesCancelled(mine, event);
        if (r) r->removeTouches(mine);
        break;
      case TouchPhase::Stationary:
        break;
    }
  }
}

void Window::deliverToViews(TouchPhase phase, const std::vector<const Touch*>& touches,
                            const TouchEvent& event) {
  // Grouped by view, so a view with two fingers in this phase gets one call with both. The weak
  // pointers matter because the callback of one view can destroy the next.
  std::vector<std::pair<QPointer<View>, std::vector<const Touch*>>> groups;
  for (const Touch* t : touches) {
    auto it = touches_.find(t->id());
    if (it == touches_.end() || !it->second->deliveredToView || !it->second->view) continue;
    View* v = it->second->view;
    auto g = std::find_if(groups.begin(), groups.end(), [v](auto& p) { return p.first == v; });
    if (g == groups.end()) {
      groups.push_back({QPointer<View>(v), {t}});
    } else {
      g->second.push_back(t);
    }
  }
  for (auto& [view, list] : groups) {
    if (!view) continue;
    switch (phase) {
      case TouchPhase::Began:
        view->touchesBegan(list, event);
        break;
      case TouchPhase::Moved:
        view->touchesMoved(list, event);
        break;
      case TouchPhase::Ended:
        view->touchesEnded(list, event);
        break;
      case TouchPhase::Cancelled:
        view->touchesCancelled(list, event);
        break;
      case TouchPhase::Stationary:
        break;
    }
  }
}

// Cancels the touches for the views and recognizers of a subtree that was removed. The touches
// stay tracked, so recognizers outside the subtree go on following them. Targets are gathered
// first and called afterwards, because the callbacks may change the records.
void Window::subtreeDidLeave(View* subtree) {
  if (!subtree) return;
  QPointer<View> guard(subtree);
  TouchEvent event;
  event.timestamp = MainQueue::current().now();
  std::vector<std::pair<QPointer<View>, std::vector<const Touch*>>> views;
  std::vector<std::pair<QPointer<GestureRecognizer>, std::vector<const Touch*>>> recognizers;
  for (auto& [id, record] : touches_) {
    event.allTouches.push_back(&record->touch);
    // Touches finishing in this dispatch already had their last word.
    const TouchPhase phase = record->touch.phase();
    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) continue;
    if (record->deliveredToView && record->view && record->view->isDescendantOfView(subtree)) {
      // Cleared before any callback runs, so a removal nested in one does not cancel the view a
      // second time.
      record->deliveredToView = false;
      views.push_back({record->view, {&record->touch}});
    }
    auto& list = record->recognizers;
    for (auto it = list.begin(); it != list.end();) {
      GestureRecognizer* r = *it;
      if (!r || !r->view() || !r->view()->isDescendantOfView(subtree)) {
        ++it;
        continue;
      }
      auto g = std::find_if(recognizers.begin(), recognizers.end(),
                            [r](auto& p) { return p.first == r; });
      if (g == recognizers.end()) {
        recognizers.push_back({QPointer<GestureRecognizer>(r), {&record->touch}});
      } else {
        g->second.push_back(&record->touch);
      }
      // Off the list before the callbacks below, so later phases pass this recognizer by.
      it = list.erase(it);
    }
  }
  for (auto& [r, list] : recognizers) {
    if (!r || r->isFinished()) continue;
    r->touchesCancelled(list, event);
    if (r) r->removeTouches(list);
  }
  for (auto& [view, list] : views) {
    if (view) view->touchesCancelled(list, event);
  }
  // A cancel callback may have destroyed the subtree, and observers are handed a reference to it.
  if (!guard) return;
  for (WindowObserver* o : std::vector<WindowObserver*>(observers_)) {
    if (!guard) return;
    if (std::find(observers_.begin(), observers_.end(), o) != observers_.end()) {
      o->windowSubtreeDidLeave(*this, *subtree);
    }
  }
}

// For a subtree on its way out: only the observers are told, so that they can let go of it. No
// touch is cancelled here, and the weak pointers in the records clear themselves.
void Window::subtreeWillBeDestroyed(View* subtree) {
  for (WindowObserver* o : std::vector<WindowObserver*>(observers_)) {
    if (std::find(observers_.begin(), observers_.end(), o) != observers_.end()) {
      o->windowSubtreeDidLeave(*this, *subtree);
    }
  }
}

// Observers are not owned, so each must be removed before it is destroyed. Null and repeated
// additions are ignored, so one removal is enough.
void Window::addObserver(WindowObserver* observer) {
  if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) {
    observers_.push_back(observer);
  }
}

void Window::removeObserver(WindowObserver* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

// Takes from the views only the touches this recognizer follows; other fingers stay with theirs.
// The flag is cleared at the first call, so a second recognizer of the same touch does not cancel
// the view again.
void Window::cancelViewTouchesFor(GestureRecognizer& recognizer) {
  std::vector<std::pair<QPointer<View>, std::vector<const Touch*>>> groups;
  for (auto& [id, record] : touches_) {
    auto& list = record->recognizers;
    if (std::find(list.begin(), list.end(), &recognizer) == list.end()) continue;
    if (!record->deliveredToView) continue;
    record->deliveredToView = false;
    if (!record->view) continue;
    View* v = record->view;
    auto g = std::find_if(groups.begin(), groups.end(), [v](auto& p) { return p.first == v; });
    if (g == groups.end()) {
      groups.push_back({QPointer<View>(v), {&record->touch}});
    } else {
      g->second.push_back(&record->touch);
    }
  }
  TouchEvent event;
  event.timestamp = MainQueue::current().now();
  for (auto& [id, record] : touches_) event.allTouches.push_back(&record->touch);
  for (auto& [view, list] : groups) {
    if (view) view->touchesCancelled(list, event);
  }
}

// Works in two passes. The first changes nothing: one rival already recognizing that cannot share
// is enough to refuse. Only when none objects does the second fail the rivals that are still
// Possible and cannot share.
bool Window::claimRecognition(GestureRecognizer& recognizer) {
  auto others = activeRecognizers_;
  for (auto& o : others) {
    if (!o || o == &recognizer) continue;
    if (o->isRecognizing() && !recognizer.canRecognizeWith(*o)) return false;
  }
  for (auto& o : others) {
    // The state is read afresh, as failing one rival may have moved another on.
    if (!o || o == &recognizer || o->state() != GestureState::Possible) continue;
    if (!recognizer.canRecognizeWith(*o)) o->transition(GestureState::Failed);
  }
  return true;
}

void Window::recognizerFinished(GestureRecognizer*) {
  if (dispatchDepth_ == 0 && touches_.empty()) {
    // Finished outside a dispatch (a timer): reset after the current callback returns.
    QPointer<View> root(rootView_.get());
    // The root view goes when the window does, so its weak pointer tells whether this is still
    // there when the post runs.
    MainQueue::current().post([this, root] {
      if (root) pruneRecognizers();
    });
  }
}

void Window::pruneRecognizers() {
  // A finished gesture stays finished until the last finger has lifted, so it cannot start again
  // halfway through.
  if (!touches_.empty()) return;
  auto recognizers = std::move(activeRecognizers_);
  activeRecognizers_.clear();
  for (auto& r : recognizers) {
    if (!r) continue;
    if (r->isFinished()) {
      r->reset();
    } else if (r->state() == GestureState::Possible && !r->pending_ && r->touches_.empty() &&
               !r->waitsBetweenTouches()) {
      r->reset();
    } else {
      // Kept with its state: a recognizer still under way, pending, holding touches or waiting
      // between touches goes on with the next touch, as a second tap needs.
      activeRecognizers_.push_back(r);
    }
  }
}

// --- First responder ------------------------------------------------------------------------

bool Window::changeFirstResponder(Responder* responder) {
  if (!responder) return endEditing();
  if (responder == firstResponder_) return true;
  // The flag refuses a change asked for from a resign or become callback, which would find the
  // swap half done. The new responder is asked before the old one is touched, so a refusal leaves
  // the focus where it was.
  if (changingFirstResponder_ || !responder->canBecomeFirstResponder()) return false;
  changingFirstResponder_ = true;
  Responder* old = firstResponder_;
  bool keyboardWasUp = old && old->wantsKeyboard();
  if (old) {
    if (!old->canResignFirstResponder()) {
      changingFirstResponder_ = false;
      return false;
    }
    // Hidden only when the new responder does without it, so moving between two text fields does
    // not close and reopen the keyboard.
    if (keyboardWasUp && !responder->wantsKeyboard()) KeyboardService::shared().hide();
    // A composition in progress belongs to the old responder.
    if (graphicsView_) QGuiApplication::inputMethod()->reset();
    old->willResignFirstResponder();
    // willResign runs while the old responder still has the focus, didResign once nobody has it.
    old->isFirstResponder_ = false;
    firstResponder_ = nullptr;
    old->didResignFirstResponder();
  }
  firstResponder_ = responder;
  responder->isFirstResponder_ = true;
  responder->didBecomeFirstResponder();
  changingFirstResponder_ = false;
  // The callback may have taken the responder out of the window, and forgetResponderIn is not held
  // back by the flag.
  if (firstResponder_ == responder && responder->wantsKeyboard()) KeyboardService::shared().show();
  updateInputMethod();
  return true;
}

bool Window::resign(Responder* responder) {
  // True means the responder does not hold the focus, so one that never had it succeeds at once.
  if (!responder || responder != firstResponder_) return true;
  if (changingFirstResponder_ || !responder->canResignFirstResponder()) return false;
  changingFirstResponder_ = true;
  if (responder->wantsKeyboard()) KeyboardService::shared().hide();
  if (graphicsView_) QGuiApplication::inputMethod()->reset();
  responder->willResignFirstResponder();
  responder->isFirstResponder_ = false;
  firstResponder_ = nullptr;
  responder->didResignFirstResponder();
  changingFirstResponder_ = false;
  updateInputMethod();
  return true;
}

// For a subtree that goes: its responder cannot refuse and gets no resign callbacks. A first
// responder outside the subtree, or one that is not a view, keeps the focus.
void Window::forgetResponderIn(View* subtree) {
  if (!firstResponder_) return;
  bool inside = firstResponder_ == static_cast<Responder*>(subtree);
  if (!inside) {
    auto* view = dynamic_cast<View*>(firstResponder_);
    inside = view && view->isDescendantOfView(subtree);
  }
  if (!inside) return;
  Responder* gone = firstResponder_;
  gone->isFirstResponder_ = false;
  firstResponder_ = nullptr;
  KeyboardService::shared().hide();
}

bool Window::endEditing() { return firstResponder_ ? resign(firstResponder_) : true; }

bool Window::sendText(const QString& text) {
  return firstResponder_ && firstResponder_->insertText(text);
}

bool Window::sendKey(const KeyPress& key) {
  return firstResponder_ && firstResponder_->keyPressed(key);
}

bool Window::sendDeleteBackward() { return firstResponder_ && firstResponder_->deleteBackward(); }

// Tries Backspace as a deletion, then the raw key, then its text, then navigation. A key with
// printable text ends at sendText, taken or not, so letters do not navigate. The text of Escape is
// a control character, which typedText drops, so Escape gets through to navigation.
bool Window::sendKeyEvent(const KeyPress& key) {
  if (key.key == Qt::Key_Backspace && sendDeleteBackward()) return true;
  if (sendKey(key)) return true;
  const QString typed = typedText(key.text);
  if (!typed.isEmpty()) return sendText(typed);
  return sendNavigationKey(key);
}

QString Window::typedText(const QString& text) {
  // By code point: an emoji is a surrogate pair, and joiners and variation selectors belong to
  // the emoji they shape. Only control characters (Return, Tab, Escape) are not text.
  QString out;
  for (const char32_t c : text.toUcs4()) {
    if (QChar::category(c) == QChar::Other_Control || QChar::category(c) == QChar::Other_Surrogate)
      continue;
    // Appending by code point writes an emoji back as both of its surrogates; "a" followed by
    // Return comes out as "a".
    out.append(QString::fromUcs4(&c, 1));
  }
  return out;
}

bool Window::sendNavigationKey(const KeyPress& key) {
  // Qt can set the keypad bit on arrow keys, so it is ignored. The other modifiers must match
  // exactly: Alt+Left goes back, Alt+Shift+Left does not.
  const int modifiers = key.modifiers & ~int(Qt::KeypadModifier);
  const bool escape = key.key == Qt::Key_Escape && modifiers == 0;
  const bool back = key.key == Qt::Key_Left && modifiers == int(Qt::AltModifier);
  if (!escape && !back) return false;
  // From the screen in front outwards; a presented screen's root has no parent, so a key never
  // reaches what lies behind a presentation.
  for (ViewController* c = topViewController(); c; c = c->parentViewController()) {
    // The first controller that handles the key ends the walk.
    if (escape ? c->escapeKeyPressed() : c->backKeyPressed()) return true;
  }
  return false;
}

bool Window::sendInputMethodEvent(const QInputMethodEvent& event) {
  return firstResponder_ && firstResponder_->inputMethodEvent(event);
}

QVariant Window::inputMethodQuery(Qt::InputMethodQuery query) const {
  // Without a first responder only ImEnabled has an answer, which is false, so input methods stay
  // off.
  if (!firstResponder_) return query == Qt::ImEnabled ? QVariant(false) : QVariant();
  QVariant value = firstResponder_->inputMethodQuery(query);
  if (query == Qt::ImEnabled) return QVariant(value.toBool());
  return value;
}

// Runs after each focus change. The attribute is set on the view and its viewport before the input
// method is told to ask again, so it finds the new state.
void Window::updateInputMethod() {
  if (!graphicsView_) return;
  const bool enabled = inputMethodQuery(Qt::ImEnabled).toBool();
  graphicsView_->setAttribute(Qt::WA_InputMethodEnabled, enabled);
  graphicsView_->viewport()->setAttribute(Qt::WA_InputMethodEnabled, enabled);
  if (graphicsView_->hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImQueryAll);
}

// --- Wheel ----------------------------------------------------------------------------------

void Window::dispatchDoubleClickPress(const QPointF& location) {
  // Holds for this one press only; the next ordinary press must meet the time limit again.
  nextPressRepeats_ = true;
  dispatchTouch(kMouseTouchId, TouchPhase::Began, location);
  nextPressRepeats_ = false;
}

void Window::pinchByWheel(const WheelInput& input) {
  // A pinch needs both fingers to itself: none while another touch is down.
  if (!touches_.empty()) return;
  // As for scrolling, a trackpad's pixels win over the angle.
  const double notches =
      !input.pixelDelta.isNull() ? input.pixelDelta.y() / 60.0 : input.angleDelta.y() / 120.0;
  // A purely horizontal wheel has no y part and makes no pinch.
  if (notches == 0) return;
  // One notch up gives 1.25, one down 0.8; fractions of a notch from a trackpad scale smoothly in
  // between.
  const double factor = std::pow(kWheelPinchPerNotch, notches);
  const QPointF at = input.location;
  // The fingers lie along the axis with the most room between the mouse and the window's
  // edges, as far apart as that room allows. They stay level around the mouse, so the pinch
  // is centred on it.
  const QRectF area = bounds();
  const double roomX = std::min(at.x() - area.left(), area.right() - at.x());
  const double roomY = std::min(at.y() - area.top(), area.bottom() - at.y());
  // Horizontal is chosen when it has the full reach or at least as much room as vertical. At (30,
  // 200) in a window of 400 by 800 the rooms are 30 and 200, so the fingers lie vertically with a
  // reach of 60.
  const bool across = roomX >= roomY || roomX >= kWheelPinchReach;
  const double reach = std::clamp(across ? roomX : roomY, kWheelPinchLeastReach, kWheelPinchReach);
  const QPointF axis = across ? QPointF(1, 0) : QPointF(0, 1);
  // Spreading starts closer and ends at the reach; closing starts at it: never beyond.
  const double from = factor > 1 ? reach / factor : reach;
  // With a reach of 60, one notch up moves each finger from 48 to 60 from the centre, and one
  // notch down from 60 to 48.
  const auto fingers = [&](double half, TouchPhase phase) {
    return std::vector<TouchInput>{{kWheelPinchIds[0], phase, at - axis * half},
                                   {kWheelPinchIds[1], phase, at + axis * half}};
  };
  // Must be set before the begin, as beginTouch hit-tests both fingers at this point.
  wheelPinchCentre_ = at;
  // Three dispatches in a row make a whole gesture, so no finger stays down between two wheel
  // events.
  dispatchTouches(fingers(from, TouchPhase::Began));
  dispatchTouches(fingers(from * factor, TouchPhase::Moved));
  dispatchTouches(fingers(from * factor, TouchPhase::Ended));
}

bool Window::dispatchWheel(const WheelInput& input) {
  if (input.modifiers & Qt::ControlModifier) {
    pinchByWheel(input);
    // With Control held the wheel counts as used even when no pinch came of it, so it does not
    // scroll instead.
    return true;
  }
  layoutIfNeeded();
  View* hit = rootView_->hitTest(rootView_->convertPointFrom(input.location, nullptr), nullptr);
  for (View* v = hit; v; v = v->superview()) {
    auto* scroll = dynamic_cast<ScrollView*>(v);
    // The innermost scroll view is asked first; one that returns false leaves the wheel to the
    // next one out.
    if (scroll && scroll->scrollByWheel(input)) return true;
  }
  return false;
}

// --- Layout, rendering, chain ---------------------------------------------------------------

void Window::layoutIfNeeded() { rootView_->layoutIfNeeded(); }

QImage Window::renderToImage(double scale) { return rootView_->renderToImage(scale); }

Responder* Window::nextResponder() const { return &Application::shared(); }

QGraphicsScene& Window::scene() { return *scene_; }

// Null for a null scene and for one that is not a WindowScene.
Window* Window::fromScene(const QGraphicsScene* scene) {
  auto* ours = dynamic_cast<const WindowScene*>(scene);
  return ours ? ours->window() : nullptr;
}

}  // namespace ovra::platform

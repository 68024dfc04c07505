/*
 * Drives a controller's view loading, child list, appearance state and modal presentation.
 * Ownership runs downwards through children_ and presented_, while parent_ and presenting_ are raw
 * back pointers that must be cleared when the link ends. Appearance changes come in pairs:
 * beginAppearanceTransition, then endAppearanceTransition, each passing on to the children.
 * Presenting and dismissing both call begin on the two sides, wait in afterTransition, and call
 * end there. While transitioning_ is set, new presentations are refused and dismissals queue in
 * pendingDismisses_, which runPendingDismiss works off after each transition.
 */
#include "platform/ui/ViewController.h"

#include <algorithm>

#include "platform/foundation/AppLifecycle.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace ovra::platform {

ViewController::ViewController() {
  // The token unregisters in the destructor, so capturing this is safe.
  memoryWarningObserver_ = AppLifecycle::shared().observe([this](AppEvent event) {
    if (event == AppEvent::DidReceiveMemoryWarning) didReceiveMemoryWarning();
  });
}

ViewController::~ViewController() {
  // Children and the presented controller are shared and may outlive this one, so their raw back
  // pointers are cleared here.
  for (auto& child : children_) child->parent_ = nullptr;
  if (presented_) presented_->presenting_ = nullptr;
  if (view_) {
    view_->owningController_ = nullptr;
    (void)view_->takeFromSuperview();
  }
}

View* ViewController::view() {
  // A call to view() from inside loadView() returns what is set so far, possibly null, instead of
  // recursing into loadView().
  if (view_ || loadingView_) return view_.get();
  loadingView_ = true;
  loadView();
  // Covers an override of loadView() that sets no view. loadingView_ is cleared before
  // viewDidLoad(), which by then gets the finished view from view().
  if (!view_) setView(std::make_unique<View>(ScreenProfile::main().bounds()));
  loadingView_ = false;
  viewDidLoad();
  return view_.get();
}

void ViewController::loadView() { setView(std::make_unique<View>(ScreenProfile::main().bounds())); }

void ViewController::setView(std::unique_ptr<View> view) {
  if (view_) {
    view_->owningController_ = nullptr;
    (void)view_->takeFromSuperview();
  }
  // Null is accepted and leaves the controller unloaded, so the next view() call loads again.
  view_ = std::move(view);
  if (view_) view_->owningController_ = this;
}

void ViewController::setTitle(const QString& title) { navigationItem_.title = title; }

// --- Containment ----------------------------------------------------------------------------

void ViewController::addChildViewController(std::shared_ptr<ViewController> child) {
  if (!child || child.get() == this || child->parent_ == this) return;
  // The old parent's removal, including didMoveToParentViewController(nullptr), completes before
  // willMoveToParentViewController(this) runs. The child parameter keeps the controller alive
  // between the two parents.
  if (child->parent_) child->removeFromParentViewController();
  child->willMoveToParentViewController(this);
  child->parent_ = this;
  children_.push_back(std::move(child));
}

void ViewController::removeFromParentViewController() {
  ViewController* parent = parent_;
  if (!parent) return;
  auto it = std::find_if(parent->children_.begin(), parent->children_.end(),
                         [this](const auto& c) { return c.get() == this; });
  // The parent's entry may be the last strong reference; this copy keeps the object alive through
  // the erase and the hook call below.
  std::shared_ptr<ViewController> keep;
  if (it != parent->children_.end()) {
    keep = *it;
    parent->children_.erase(it);
  }
  parent_ = nullptr;
  didMoveToParentViewController(nullptr);
}

NavigationController* ViewController::navigationController() const {
  for (ViewController* p = parent_; p; p = p->parent_) {
    if (auto* nav = dynamic_cast<NavigationController*>(p)) return nav;
  }
  return nullptr;
}

std::vector<ViewController*> ViewController::appearanceChildren() const {
  std::vector<ViewController*> out;
  for (const auto& c : children_) out.push_back(c.get());
  return out;
}

// --- Appearance -----------------------------------------------------------------------------

bool ViewController::isVisible() const {
  return appearance_ == Appearance::Appearing || appearance_ == Appearance::Appeared;
}

void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
  // Appearing and Appeared both count as visible, so repeating a direction does nothing, but the
  // opposite one takes over midway: Appearing, then begin(false), gives Disappearing, and the next
  // end reports viewDidDisappear without any viewDidAppear.
  if (appearing == isVisible()) return;
  // Keeps a shared controller alive if a hook releases its last outside reference.
  auto keep = weak_from_this().lock();
  appearance_ = appearing ? Appearance::Appearing : Appearance::Disappearing;
  appearanceAnimated_ = animated;
  if (appearing) {
    // Forces loading, so viewDidLoad() comes before the first viewWillAppear().
    view();
    viewWillAppear(animated);
  } else {
    viewWillDisappear(animated);
  }
  for (ViewController* child : appearanceChildren()) {
    child->beginAppearanceTransition(appearing, animated);
  }
}

void ViewController::endAppearanceTransition() {
  auto keep = weak_from_this().lock();
  bool animated = appearanceAnimated_;
  if (appearance_ == Appearance::Appearing) {
    // The state settles before the hook runs, so isVisible() is already right inside it and a
    // second end call returns without effect.
    appearance_ = Appearance::Appeared;
    viewDidAppear(animated);
  } else if (appearance_ == Appearance::Disappearing) {
    appearance_ = Appearance::Disappeared;
    viewDidDisappear(animated);
  } else {
    return;
  }
  for (ViewController* child : appearanceChildren()) child->endAppearanceTransition();
}

void ViewController::afterTransition(bool animated, std::function<void()> fn) {
  if (!animated) {
    // Runs before the caller returns: an unanimated present has called its completion by the time
    // it returns true.
    fn();
    return;
  }
  MainQueue::current().postAfter(kTransitionDuration, std::move(fn));
}

// --- Window ---------------------------------------------------------------------------------

void ViewController::attachToWindow(Window& window) {
  // Set before the view loads, so viewWindow() already finds the window during viewDidLoad().
  rootOfWindow_ = &window;
  View* v = view();
  v->setFrame(window.bounds());
  v->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
  window.rootView().insertSubview(v, 0);
  beginAppearanceTransition(true, false);
  endAppearanceTransition();
}

void ViewController::detachFromWindow() {
  auto keep = weak_from_this().lock();
  if (presented_) dismissPresented(false, {});
  beginAppearanceTransition(false, false);
  // Removed between begin and end: viewWillDisappear() still sees the view in place,
  // viewDidDisappear() does not. rootOfWindow_ is cleared last, so viewWindow() keeps answering in
  // both hooks.
  if (view_) (void)view_->takeFromSuperview();
  endAppearanceTransition();
  rootOfWindow_ = nullptr;
}

Window* ViewController::viewWindow() const {
  if (view_) {
    if (Window* w = view_->window()) return w;
  }
  return rootOfWindow_;
}

Responder* ViewController::nextResponder() const {
  if (parent_) return parent_;
  if (presenting_) return presenting_;
  return viewWindow();
}

// --- Presentation ---------------------------------------------------------------------------

namespace {
// Present and dismiss each ask this anew, so a controller's style must stay on the same side of
// the test while it is presented.
bool covers(ModalPresentationStyle style) {
  return style == ModalPresentationStyle::FullScreen || style == ModalPresentationStyle::PageSheet;
}

// Climbs to the outermost container, so that the whole container appears or disappears, not just
// the child that presented.
ViewController* presentationContext(ViewController* vc) {
  while (vc->parentViewController()) vc = vc->parentViewController();
  return vc;
}
}  // namespace

bool ViewController::presentViewController(std::shared_ptr<ViewController> controller,
                                           bool animated, std::function<void()> completion) {
  if (!controller || controller.get() == this || presented_ || transitioning_) return false;
  // A controller that is already presented elsewhere or sits in a parent is refused as well.
  if (controller->presenting_ || controller->parent_) return false;
  Window* window = viewWindow();
  if (!window) return false;
  presented_ = controller;
  controller->presenting_ = this;
  controller->beingPresented_ = true;
  transitioning_ = true;
  bool hides = covers(controller->presentationStyle_);
  View* v = controller->view();
  v->setFrame(window->bounds());
  v->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
  window->rootView().addSubview(v);
  auto self = weak_from_this();
  if (hides) presentationContext(this)->beginAppearanceTransition(false, animated);
  controller->beginAppearanceTransition(true, animated);
  // The presented controller is held strongly and the presenter weakly; if the presenter dies
  // during the wait, neither the finishing step nor the completion runs.
  afterTransition(animated, [self, controller, hides, completion = std::move(completion)] {
    if (auto me = self.lock()) me->finishPresentation(controller, hides, completion);
  });
  return true;
}

void ViewController::finishPresentation(std::shared_ptr<ViewController> presented, bool hides,
                                        std::function<void()> completion) {
  auto keep = weak_from_this().lock();
  if (hides) presentationContext(this)->endAppearanceTransition();
  presented->endAppearanceTransition();
  presented->beingPresented_ = false;
  // Cleared before the completion, which may therefore start a new transition itself; queued
  // dismissals then wait for that one.
  transitioning_ = false;
  if (completion) completion();
  runPendingDismiss();
}

bool ViewController::escapeKeyPressed() {
  if (!presenting_ || beingDismissed_) return false;
  dismissViewController(true);
  return true;
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion) {
  // What this presents goes first. With A presenting B and B presenting C, a call on B removes C,
  // and a second call, once that is over, removes B through A.
  if (presented_) {
    dismissPresented(animated, std::move(completion));
  } else if (presenting_) {
    presenting_->dismissPresented(animated, std::move(completion));
  }
}

void ViewController::dismissPresented(bool animated, std::function<void()> completion) {
  if (!presented_) return;
  if (transitioning_) {
    pendingDismisses_.push_back(PendingDismiss{animated, std::move(completion)});
    return;
  }
  std::shared_ptr<ViewController> controller = presented_;
  // The upper screen goes first and unanimated. If it had covered the controller, that one appears
  // again briefly, which lets the begin(false) below take effect.
  if (controller->presented_) controller->dismissPresented(false, {});
  transitioning_ = true;
  controller->beingDismissed_ = true;
  bool hides = covers(controller->presentationStyle_);
  auto self = weak_from_this();
  controller->beginAppearanceTransition(false, animated);
  if (hides) presentationContext(this)->beginAppearanceTransition(true, animated);
  afterTransition(animated, [self, controller, hides, completion = std::move(completion)] {
    auto me = self.lock();
    // The dismissed side is cleaned up even when the presenter is gone; only the steps after the
    // check for me need it.
    if (controller->view_) (void)controller->view_->takeFromSuperview();
    controller->endAppearanceTransition();
    if (me && hides) presentationContext(me.get())->endAppearanceTransition();
    controller->beingDismissed_ = false;
    controller->presenting_ = nullptr;
    if (!me) return;
    if (me->presented_ == controller) me->presented_.reset();
    me->transitioning_ = false;
    if (completion) completion();
    me->runPendingDismiss();
  });
}

void ViewController::runPendingDismiss() {
  if (pendingDismisses_.empty() || transitioning_) return;
  PendingDismiss next = std::move(pendingDismisses_.front());
  // Taken off the queue before it runs, because an unanimated dismissal re-enters this function
  // before returning.
  pendingDismisses_.erase(pendingDismisses_.begin());
  if (presented_) {
    dismissPresented(next.animated, std::move(next.completion));
  } else {
    // Nothing is left to dismiss, so this entry is dropped and the next one tried. Two dismissals
    // queued during one presentation end this way: the first removes the controller, the second
    // finds none.
    runPendingDismiss();
  }
}

}  // namespace ovra::platform

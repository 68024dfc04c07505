// Manages one screen's root view: loading it, the appear / disappear life cycle, child
// controllers and modal presentation. Controllers are shared: a window, a navigation stack, a
// parent or a presenting controller holds them; each controller owns its root view.
//
//   auto chat = std::make_shared<ChatController>();
//   root->presentViewController(chat, true, [] { ... });
//   chat->dismissViewController(true, {});
//
// Life cycle order for a transition from A to B (push, present, and their reverses):
// A.viewWillDisappear, B.viewWillAppear, then (after the animation, on the main queue's clock)
// A.viewDidDisappear, B.viewDidAppear, then the completion. Over-full-screen styles leave the
// presenting controller on screen, so it gets no disappear calls.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "platform/foundation/MainQueue.h"
#include "platform/foundation/ObserverToken.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Responder.h"

namespace ovra::platform {

class NavigationController;
class View;
class Window;

// Custom: the presented screen brings its own presentation; without one it shows as over full
// screen does (the presenter's view stays underneath and gets no disappear calls).
enum class ModalPresentationStyle {
  FullScreen,
  PageSheet,
  OverFullScreen,
  OverCurrentContext,
  Custom
};

class ViewController : public Responder, public std::enable_shared_from_this<ViewController> {
 public:
  // Length of animated transitions.
  static constexpr Duration kTransitionDuration = std::chrono::milliseconds(300);

  ViewController();
  ~ViewController() override;

  // The root view, loaded (loadView, then viewDidLoad) on first use.
  View* view();
  bool isViewLoaded() const { return view_ != nullptr; }
  // Replaces the root view (normally from loadView()).
  void setView(std::unique_ptr<View> view);

  QString title() const { return navigationItem_.title; }
  void setTitle(const QString& title);
  NavigationItem& navigationItem() { return navigationItem_; }

  // --- Containment ------------------------------------------------------------------------
  ViewController* parentViewController() const { return parent_; }
  const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const {
    return children_;
  }
  // Calls child->willMoveToParentViewController(this); the caller adds the child's view and
  // then calls child->didMoveToParentViewController(this).
  void addChildViewController(std::shared_ptr<ViewController> child);
  // Calls didMoveToParentViewController(nullptr) after detaching; the caller removes the view.
  void removeFromParentViewController();
  virtual void willMoveToParentViewController(ViewController* parent) {}
  virtual void didMoveToParentViewController(ViewController* parent) {}
  // The nearest navigation controller above (self excluded).
  NavigationController* navigationController() const;

  // --- Presentation -----------------------------------------------------------------------
  ModalPresentationStyle modalPresentationStyle() const { return presentationStyle_; }
  void setModalPresentationStyle(ModalPresentationStyle style) { presentationStyle_ = style; }
  // Shows controller over this one. Refused (false, completion not called) while this already
  // presents one, during a transition, or when this is not in a window.
  bool presentViewController(std::shared_ptr<ViewController> controller, bool animated,
                             std::function<void()> completion = {});
  // Dismisses what this presents, or this itself when it is presented. A dismiss requested
  // during a transition runs once the transition is over.
  void dismissViewController(bool animated, std::function<void()> completion = {});
  ViewController* presentedViewController() const { return presented_.get(); }
  ViewController* presentingViewController() const { return presenting_; }
  bool isBeingPresented() const { return beingPresented_; }
  bool isBeingDismissed() const { return beingDismissed_; }
  // True between viewWillAppear and viewWillDisappear.
  bool isVisible() const;

  // The window the root view is in, or nullptr.
  Window* viewWindow() const;

  // Parent, else presenting controller, else the window.
  Responder* nextResponder() const override;

  // For Window::topViewController(): the child that is on top (navigation: its top).
  virtual ViewController* visibleChildForTopLookup() const { return nullptr; }

  // Desktop keys, offered from the screen in front to its parents (Window::sendNavigationKey);
  // true when this acted. Escape: a presented controller dismisses itself. Back (Alt+Left):
  // nothing by default; navigation controllers pop.
  virtual bool escapeKeyPressed();
  virtual bool backKeyPressed() { return false; }

  // --- Life cycle hooks -------------------------------------------------------------------
  virtual void loadView();
  virtual void viewDidLoad() {}
  virtual void viewWillAppear(bool animated) {}
  virtual void viewDidAppear(bool animated) {}
  virtual void viewWillDisappear(bool animated) {}
  virtual void viewDidDisappear(bool animated) {}
  virtual void viewWillLayoutSubviews() {}
  virtual void viewDidLayoutSubviews() {}
  // Every controller, loaded or not, on AppLifecycle's memory warning: empty caches here.
  virtual void didReceiveMemoryWarning() {}

 protected:
  // Children that follow this controller's appearance (all by default).
  virtual std::vector<ViewController*> appearanceChildren() const;
  // Appearance transitions with forwarding to appearanceChildren(); idempotent per state.
  void beginAppearanceTransition(bool appearing, bool animated);
  void endAppearanceTransition();
  static void beginChildAppearance(ViewController& child, bool appearing, bool animated) {
    child.beginAppearanceTransition(appearing, animated);
  }
  static void endChildAppearance(ViewController& child) { child.endAppearanceTransition(); }
  // Runs fn after the transition time when animated, else now.
  static void afterTransition(bool animated, std::function<void()> fn);

 private:
  friend class Window;
  enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };
  struct PendingDismiss {
    bool animated;
    std::function<void()> completion;
  };

  void attachToWindow(Window& window);
  void detachFromWindow();
  void finishPresentation(std::shared_ptr<ViewController> presented, bool covers,
                          std::function<void()> completion);
  void dismissPresented(bool animated, std::function<void()> completion);
  void runPendingDismiss();

  std::unique_ptr<View> view_;
  bool loadingView_ = false;
  NavigationItem navigationItem_;
  ViewController* parent_ = nullptr;
  std::vector<std::shared_ptr<ViewController>> children_;
  ModalPresentationStyle presentationStyle_ = ModalPresentationStyle::FullScreen;
  std::shared_ptr<ViewController> presented_;
  ViewController* presenting_ = nullptr;
  Window* rootOfWindow_ = nullptr;
  bool transitioning_ = false;
  bool beingPresented_ = false;
  bool beingDismissed_ = false;
  std::vector<PendingDismiss> pendingDismisses_;
  Appearance appearance_ = Appearance::Disappeared;
  bool appearanceAnimated_ = false;
  ObserverToken memoryWarningObserver_;
};

}  // namespace ovra::platform

// Push, pop, present and dismiss call the life-cycle methods in the platform's order; a second
// modal is refused; top-controller lookup follows presentations and navigation stacks.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {

using namespace std::chrono_literals;

// Records life-cycle calls as "name.method" strings in a log shared by all controllers of a test,
// so one list shows how the calls of several controllers interleave. The tests push, pop, present
// or dismiss, then compare the whole log, usually cleared first to drop the setup calls. Animated
// transitions run on the driver's clock: the "will" calls come at once, the "did" calls and
// completions only after advancing by the transition duration. The log is held by reference and
// must outlive the controllers.
class LoggingController : public ViewController {
 public:
  LoggingController(std::string name, std::vector<std::string>& log)
      : name_(std::move(name)), log_(log) {}
  void viewDidLoad() override { log_.push_back(name_ + ".didLoad"); }
  void viewWillAppear(bool) override { log_.push_back(name_ + ".willAppear"); }
  void viewDidAppear(bool) override { log_.push_back(name_ + ".didAppear"); }
  void viewWillDisappear(bool) override { log_.push_back(name_ + ".willDisappear"); }
  void viewDidDisappear(bool) override { log_.push_back(name_ + ".didDisappear"); }

 private:
  std::string name_;
  std::vector<std::string>& log_;
};

using Log = std::vector<std::string>;

class ControllerLifecycleTest : public ::testing::Test {
 protected:
  // Shared ownership lets a test keep a controller after the stack or window has let go of it, so
  // a popped or dismissed one can still be queried.
  std::shared_ptr<LoggingController> make(const std::string& name) {
    return std::make_shared<LoggingController>(name, log);
  }
  Log log;  // outlives the window, whose teardown still reports disappearances
  test::UiTestDriver ui;
};

TEST_F(ControllerLifecycleTest, RootControllerLoadsAndAppears) {
  // No clock advance is needed: installing a root is not animated, and all three calls have
  // arrived when this returns.
  ui.setRootViewController(make("A"));
  EXPECT_EQ(log, (Log{"A.didLoad", "A.willAppear", "A.didAppear"}));
}

TEST_F(ControllerLifecycleTest, AnimatedPushAndPopCallTheMethodsInOrder) {
  auto a = make("A"), b = make("B");
  auto nav = std::make_shared<NavigationController>(a);
  ui.setRootViewController(nav);
  log.clear();

  ASSERT_TRUE(nav->pushViewController(b, true));
  // Only the first half of the transition has run. B loads its view before A is told that it will
  // disappear.
  EXPECT_EQ(log, (Log{"B.didLoad", "A.willDisappear", "B.willAppear"}));
  // C never shows up in the log compared below, so the refusal happens before its view is loaded.
  EXPECT_FALSE(nav->pushViewController(make("C"), true));  // refused mid-transition
  ui.advance(ViewController::kTransitionDuration);
  EXPECT_EQ(log,
            (Log{"B.didLoad", "A.willDisappear", "B.willAppear", "A.didDisappear", "B.didAppear"}));
  EXPECT_EQ(nav->topViewController(), b.get());
  EXPECT_EQ(b->navigationController(), nav.get());

  log.clear();
  // The popped controller is returned at once, while its disappearance is still being animated.
  EXPECT_EQ(nav->popViewController(true), b);
  ui.advance(ViewController::kTransitionDuration);
  // A's view was loaded earlier and is kept, so coming back brings no second didLoad.
  EXPECT_EQ(log, (Log{"B.willDisappear", "A.willAppear", "B.didDisappear", "A.didAppear"}));
  EXPECT_EQ(nav->viewControllers().size(), 1u);
  EXPECT_EQ(nav->popViewController(false), nullptr);  // the root stays
}

TEST_F(ControllerLifecycleTest, PopToControllerRemovesEverythingAbove) {
  auto a = make("A"), b = make("B"), c = make("C");
  auto nav = std::make_shared<NavigationController>(a);
  ui.setRootViewController(nav);
  nav->pushViewController(b, false);
  nav->pushViewController(c, false);
  log.clear();
  auto popped = nav->popToViewController(a.get(), false);
  // The removed controllers come in stack order, lowest first, not in the order a series of single
  // pops would give.
  EXPECT_EQ(popped, (std::vector<std::shared_ptr<ViewController>>{b, c}));
  // B was covered by C and not on screen, so it leaves without a call; only C disappears and only
  // A appears.
  EXPECT_EQ(log, (Log{"C.willDisappear", "A.willAppear", "C.didDisappear", "A.didAppear"}));
  EXPECT_EQ(b->parentViewController(), nullptr);
  // Equal first and last positions mean the name occurs at most once in the dump, so the popped
  // controllers are not listed beside A.
  EXPECT_EQ(ui.dump().find("LoggingController"), ui.dump().rfind("LoggingController"));
}

TEST_F(ControllerLifecycleTest, BarShowsTheTopTitleAndABackButtonThatPops) {
  auto a = make("A"), b = make("B");
  a->setTitle("List");
  b->setTitle("Detail");
  auto nav = std::make_shared<NavigationController>(a);
  ui.setRootViewController(nav);
  EXPECT_EQ(nav->navigationBar()->title(), "List");
  // With only the root on the stack there is nothing to go back to, so the bar has no back button
  // until B is pushed.
  EXPECT_EQ(nav->navigationBar()->backButton(), nullptr);
  nav->pushViewController(b, false);
  EXPECT_EQ(nav->navigationBar()->title(), "Detail");
  Button* back = nav->navigationBar()->backButton();
  ASSERT_NE(back, nullptr);
  // The back button has just been created by the push; layout must give it its frame before its
  // centre is measured.
  ui.layout();
  QPointF center = test::rectInWindow(back).center();
  // Checks that the hit test finds the button itself, so the tap below goes through the real touch
  // path and nothing lies over it.
  EXPECT_EQ(ui.viewAt(center), back);
  ui.tap(center);
  ui.advance(ViewController::kTransitionDuration);
  EXPECT_EQ(nav->topViewController(), a.get());
  EXPECT_EQ(nav->navigationBar()->title(), "List");
}

TEST_F(ControllerLifecycleTest, PresentAndDismissCallTheMethodsAndCompletions) {
  auto a = make("A"), m = make("M");
  ui.setRootViewController(a);
  log.clear();
  bool presented = false, dismissed = false;
  ASSERT_TRUE(a->presentViewController(m, true, [&] { presented = true; }));
  // The completion waits for the end of the transition, although the present call has already been
  // accepted.
  EXPECT_FALSE(presented);
  ui.advance(ViewController::kTransitionDuration);
  EXPECT_TRUE(presented);
  EXPECT_EQ(log,
            (Log{"M.didLoad", "A.willDisappear", "M.willAppear", "A.didDisappear", "M.didAppear"}));
  EXPECT_EQ(ui.window().topViewController(), m.get());

  log.clear();
  // The presented controller is asked to dismiss itself; the links on both sides must be cleared
  // afterwards.
  m->dismissViewController(true, [&] { dismissed = true; });
  ui.advance(ViewController::kTransitionDuration);
  EXPECT_TRUE(dismissed);
  EXPECT_EQ(log, (Log{"M.willDisappear", "A.willAppear", "M.didDisappear", "A.didAppear"}));
  EXPECT_EQ(a->presentedViewController(), nullptr);
  EXPECT_EQ(m->presentingViewController(), nullptr);
  EXPECT_EQ(ui.window().topViewController(), a.get());
}

TEST_F(ControllerLifecycleTest, OverFullScreenAndCustomLeaveThePresenterOnScreen) {
  for (auto style : {ModalPresentationStyle::OverFullScreen, ModalPresentationStyle::Custom}) {
    auto a = make("A"), m = make("M");
    m->setModalPresentationStyle(style);
    ui.setRootViewController(a);
    // Clearing after the root is set also drops the calls from replacing the previous round's
    // root, so both styles start with an empty log.
    log.clear();
    a->presentViewController(m, false);
    EXPECT_NE(a->view()->window(), nullptr) << "the presenter's view stays in the window";
    m->dismissViewController(false);
    // A is missing from this list: its view stays in the window beneath M, so it neither
    // disappears on present nor appears again on dismiss.
    EXPECT_EQ(
        log, (Log{"M.didLoad", "M.willAppear", "M.didAppear", "M.willDisappear", "M.didDisappear"}))
        << static_cast<int>(style);
  }
}

TEST_F(ControllerLifecycleTest, SecondModalIsRefusedWithoutCallingItsCompletion) {
  auto a = make("A");
  ui.setRootViewController(a);
  ASSERT_TRUE(a->presentViewController(make("M"), false));
  bool called = false;
  // A already presents M, so N is turned down. Its completion must stay uncalled, since a caller
  // would take it as a sign that N is on screen.
  EXPECT_FALSE(a->presentViewController(make("N"), false, [&] { called = true; }));
  EXPECT_FALSE(called);
  // The presented one may present in turn.
  EXPECT_TRUE(a->presentedViewController()->presentViewController(make("N"), false));
  EXPECT_EQ(ui.window().topViewController()->presentingViewController(),
            a->presentedViewController());
}

TEST_F(ControllerLifecycleTest, TopControllerLookupFollowsNavigationInsidePresentation) {
  auto a = make("A"), b = make("B"), c = make("C");
  ui.setRootViewController(a);
  auto nav = std::make_shared<NavigationController>(b);
  a->presentViewController(nav, false);
  nav->pushViewController(c, false);
  // The lookup goes from A to the presented navigation controller and on to the top of its stack:
  // A, nav, C. B lies below C and is passed over.
  EXPECT_EQ(ui.window().topViewController(), c.get());
  EXPECT_EQ(nav->visibleViewController(), c.get());
}

TEST_F(ControllerLifecycleTest, AlertActionDismissesThenCallsItsHandler) {
  auto a = make("A");
  ui.setRootViewController(a);
  std::vector<std::string> handled;
  auto alert = AlertController::make("Title", "Message", AlertStyle::Alert);
  alert->addAction({"Cancel", AlertActionStyle::Cancel, [&] { handled.push_back("cancel"); }});
  alert->addAction({"OK", AlertActionStyle::Default, [&] { handled.push_back("ok"); }});
  ASSERT_TRUE(a->presentViewController(alert, false));
  std::string dump = ui.dump();
  // Position and width are fixed at 16, 16 and 238, but the match stops before the height, which
  // depends on how the text is measured.
  EXPECT_NE(dump.find("TextBlock frame=(16,16,238,"), std::string::npos) << dump;
  EXPECT_NE(dump.find("text=\"Message\""), std::string::npos);
  // Buttons follow the order in which the actions were added here, so index 1 is OK.
  Button* ok = alert->actionButtons()[1];
  ui.layout();
  ui.tap(test::rectInWindow(ok).center());
  EXPECT_TRUE(handled.empty());  // after the dismissal
  ui.advance(ViewController::kTransitionDuration);
  EXPECT_EQ(handled, (std::vector<std::string>{"ok"}));
  EXPECT_EQ(a->presentedViewController(), nullptr);
}

TEST_F(ControllerLifecycleTest, TapOutsideAnActionSheetRunsItsCancelAction) {
  auto a = make("A");
  ui.setRootViewController(a);
  int cancelled = 0;
  auto sheet = AlertController::make("", "", AlertStyle::ActionSheet);
  // This action has an empty handler, so only the cancel action can raise the count.
  sheet->addAction({"Take photo", AlertActionStyle::Default, {}});
  sheet->addAction({"Cancel", AlertActionStyle::Cancel, [&] { ++cancelled; }});
  a->presentViewController(sheet, false);
  // The point lies high in the window, above the sheet, and hits none of its buttons.
  ui.tap({187, 100});
  ui.advance(ViewController::kTransitionDuration);
  EXPECT_EQ(cancelled, 1);
}

}  // namespace
}  // namespace ovra::platform

/*
 * Counts memory warnings per view controller, by name, and checks that one warning reaches each
 * living controller once and is posted once as a notification. Warnings are sent from two entry
 * points in turn, so each expected count is 2.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/foundation/AppLifecycle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {

// Shared by all Screen objects and not tied to their lifetime, so the test clears it before it
// starts counting.
std::map<std::string, int> warnings;

class Screen : public ViewController {
 public:
  explicit Screen(std::string name) : name_(std::move(name)) {}
  void didReceiveMemoryWarning() override { ++warnings[name_]; }

 private:
  std::string name_;
};

TEST(MemoryWarningTest, EveryControllerHearsItOncePerWarning) {
  warnings.clear();
  test::UiTestDriver ui;
  auto first = std::make_shared<Screen>("pushed under the top");
  auto nav = std::make_shared<NavigationController>(first);
  ui.setRootViewController(nav);
  nav->pushViewController(std::make_shared<Screen>("top"), false);
  auto child = std::make_shared<Screen>("child");
  first->addChildViewController(child);
  auto presented = std::make_shared<Screen>("presented");
  nav->presentViewController(presented, false);
  // Belongs to no hierarchy and is kept alive by this variable alone, so a warning passed down
  // from the root controller would miss it.
  auto unloaded = std::make_shared<Screen>("never loaded");
  auto gone = std::make_shared<Screen>("destroyed");
  gone.reset();
  ui.drain();

  int posted = 0;
  ObserverToken token = NotificationCenter::defaultCenter().observe(
      kUIApplicationDidReceiveMemoryWarningNotification, [&](const Notification&) { ++posted; });
  Application::shared().didReceiveMemoryWarning();
  AppLifecycle::shared().didReceiveMemoryWarning();
  // Comparing whole maps also catches extra names: a "destroyed" entry would fail just as a
  // missing or doubled count would.
  const std::map<std::string, int> expected = {
      {"pushed under the top", 2}, {"top", 2}, {"child", 2}, {"presented", 2}, {"never loaded", 2}};
  EXPECT_EQ(warnings, expected);
  EXPECT_EQ(posted, 2);
  EXPECT_TRUE(AppLifecycle::shared().isActive()) << "the state is not changed";
  EXPECT_FALSE(unloaded->isViewLoaded()) << "hearing it loads nothing";
}

}  // namespace
}  // namespace ovra::platform

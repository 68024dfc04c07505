// Router events travel view -> superview -> controller -> parent/presenting -> window -> app.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {

// Raises named events on views and checks where they stop: at a controller that handles them, or
// at a recorder placed at the very end of the responder chain. The fixture installs that recorder
// as the delegate of the shared application before each test and takes it out afterwards, so
// whatever no one handles lands in its lists. The recorder does not forward, which makes it the
// last stop. Events are raised directly on a view or through a real tap on a button, and one test
// checks the links of the chain one by one.
class RecordingResponder : public Responder {
 public:
  void routerEvent(const std::string& name, const AnyMap& userInfo) override {
    names.push_back(name);
    // A text is recorded only when the event carries one, so texts can be shorter than names. A
    // value that is not a string is recorded as an empty one.
    if (auto it = userInfo.find("text"); it != userInfo.end()) {
      texts.push_back(it->second.valueOr<std::string>(""));
    }
  }
  std::vector<std::string> names;
  std::vector<std::string> texts;
};

// A controller that handles one event name and forwards the others.
class HandlingController : public ViewController {
 public:
  void routerEvent(const std::string& name, const AnyMap& userInfo) override {
    if (name == "Handled") {
      ++handled;
      return;
    }
    // Forwarding is the base class's work. Without this call every event would end here, as
    // "Handled" does through the early return.
    ViewController::routerEvent(name, userInfo);
  }
  int handled = 0;
};

class RouterEventTest : public ::testing::Test {
 protected:
  void SetUp() override { Application::shared().setDelegate(&end_); }
  // The application outlives each test while end_ dies with the fixture, so the pointer has to be
  // cleared here.
  void TearDown() override { Application::shared().setDelegate(nullptr); }

  test::UiTestDriver ui_;
  RecordingResponder end_;
};

TEST_F(RouterEventTest, EventFromDeepCellReachesEndResponderThroughControllers) {
  auto content = std::make_shared<HandlingController>();
  auto nav = std::make_shared<NavigationController>(content);
  ui_.setRootViewController(nav);
  // table -> cell -> content view -> button, as a list screen nests them
  auto* table = content->view()->addSubview(std::make_unique<View>(QRectF(0, 0, 375, 600)));
  auto* cell = table->addSubview(std::make_unique<View>(QRectF(0, 0, 375, 60)));
  auto* cellContent = cell->addSubview(std::make_unique<View>(QRectF(0, 0, 375, 60)));
  auto* button = cellContent->addSubview(std::make_unique<View>(QRectF(10, 10, 40, 40)));

  button->routerEvent("VoiceTap", AnyMap{{"text", std::string("hello")}});

  EXPECT_EQ(end_.names, (std::vector<std::string>{"VoiceTap"}));
  EXPECT_EQ(end_.texts, (std::vector<std::string>{"hello"}));
  EXPECT_EQ(content->handled, 0);
}

// Rows whose button raises a router event carrying the row number.
class RowSource : public TableViewDataSource {
 public:
  int numberOfRowsInSection(TableView&, int) override { return 100; }
  std::unique_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table,
                                                       const IndexPath& path) override {
    auto cell = table.dequeueReusableCell<TableViewCell>("Row", path);
    // A reused cell still has its button. Adding another would stack buttons and targets, so both
    // are set up only once per cell.
    if (cell->contentView().subviews().empty()) {
      auto* button =
          cell->contentView().addSubview(std::make_unique<Button>(QRectF(10, 5, 60, 30)));
      button->addTarget(kControlEventTouchUpInside, [](Control& c) {
        // The action captures no row, since its cell may serve several over time. It reads the tag
        // at the moment of the tap.
        c.routerEvent("RowTap", AnyMap{{"text", std::string("row ") + std::to_string(c.tag())}});
      });
    }
    // Runs for new and reused cells alike; otherwise a recycled button would report the row it
    // served before.
    cell->contentView().subviews().front()->setTag(path.row);
    return cell;
  }
};

TEST_F(RouterEventTest, TappedButtonInATableCellReachesTheEndResponder) {
  auto content = std::make_shared<HandlingController>();
  auto nav = std::make_shared<NavigationController>(content);
  ui_.setRootViewController(nav);
  RowSource source;
  auto* table = content->view()->addSubview(std::make_unique<TableView>(QRectF(0, 100, 375, 600)));
  // The identifier must match the one RowSource dequeues with, and be registered before the table
  // asks for cells.
  table->registerClass<TableViewCell>("Row");
  table->setDataSource(&source);
  table->reloadData();
  ui_.layout();
  ASSERT_FALSE(table->visibleCells().empty());
  View* button = table->cellForRowAtIndexPath(IndexPath::forRow(1, 0))->contentView().subviews()[0];

  // Taps are given in window coordinates, so the button's rectangle is converted first.
  ui_.tap(test::rectInWindow(button).center());

  EXPECT_EQ(end_.names, (std::vector<std::string>{"RowTap"}));
  EXPECT_EQ(end_.texts, (std::vector<std::string>{"row 1"}));
  // The source is a local that dies before the controllers holding the table, so the table must
  // forget it first. The cast gives the null the setter's pointer type.
  table->setDataSource(static_cast<TableViewDataSource*>(nullptr));
}

TEST_F(RouterEventTest, ControllerThatHandlesAnEventStopsIt) {
  auto content = std::make_shared<HandlingController>();
  ui_.setRootViewController(content);
  auto* leaf = content->view()->addSubview(std::make_unique<View>(QRectF(0, 0, 10, 10)));

  leaf->routerEvent("Handled", {});
  leaf->routerEvent("Other", {});

  EXPECT_EQ(content->handled, 1);
  // "Handled" stopped at the controller, so only the forwarded event got this far.
  EXPECT_EQ(end_.names, (std::vector<std::string>{"Other"}));
}

TEST_F(RouterEventTest, NextResponderChainFollowsTheOriginalOrder) {
  auto root = std::make_shared<ViewController>();
  auto child = std::make_shared<ViewController>();
  auto presented = std::make_shared<ViewController>();
  ui_.setRootViewController(root);
  root->addChildViewController(child);
  root->view()->addSubview(child->view());
  child->didMoveToParentViewController(root.get());
  ASSERT_TRUE(root->presentViewController(presented, false));
  auto* inner = child->view()->addSubview(std::make_unique<View>());

  EXPECT_EQ(inner->nextResponder(), child->view());
  // A controller's view leads to its controller, not to its superview, although it sits inside the
  // root's view here.
  EXPECT_EQ(child->view()->nextResponder(), child.get());
  EXPECT_EQ(child->nextResponder(), root.get());
  // A presented controller has no parent, so its chain continues at the one that presented it.
  EXPECT_EQ(presented->nextResponder(), root.get());
  EXPECT_EQ(root->nextResponder(), &ui_.window());
  EXPECT_EQ(ui_.window().nextResponder(), &Application::shared());
  EXPECT_EQ(Application::shared().nextResponder(), &end_);
}

// The chain ends at a view with no superview, controller or window, so the event never reaches the
// application and simply disappears.
TEST_F(RouterEventTest, DetachedViewEndsTheChainQuietly) {
  View loose;
  auto* leaf = loose.addSubview(std::make_unique<View>());
  leaf->routerEvent("Nowhere", {});
  EXPECT_TRUE(end_.names.empty());
}

}  // namespace
}  // namespace ovra::platform

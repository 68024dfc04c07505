// Subview order and ownership, the layout pass (coalesced, top-down, on the main queue),
// autoresizing, geometry accessors and sizeThatFits.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/View.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {

// Builds small View trees, changes them and checks child order, ownership, layout and geometry
// after each step. The logging view writes its name into a vector when it is laid out, and its
// name with ".in" or ".out" when its window changes, so the order of the entries is the evidence.
// Tests that need a window or the deferred layout pass create a UiTestDriver and call drain to let
// that pass run. The view keeps the vector by reference, so a test declares the log before
// whatever owns the views.
class LoggingView : public View {
 public:
  LoggingView(std::string name, std::vector<std::string>& log, const QRectF& frame = {})
      : View(frame), name_(std::move(name)), log_(log) {}
  void layoutSubviews() override { log_.push_back(name_); }
  void didMoveToWindow() override { log_.push_back(name_ + (window() ? ".in" : ".out")); }

 private:
  std::string name_;
  std::vector<std::string>& log_;
};

TEST(HierarchyAndLayoutTest, InsertAboveBelowAndAtIndexKeepTheOrder) {
  View parent;
  auto* a = parent.addSubview(std::make_unique<View>());
  auto* c = parent.addSubview(std::make_unique<View>());
  // Index 1 lies between a and c, so the order is a, b, c before d is appended.
  auto* b = parent.insertSubview(std::make_unique<View>(), 1);
  auto* d = parent.addSubview(std::make_unique<View>());
  // d is already a child, so it is moved and not added twice: a, b, c, d becomes d, a, b, c.
  parent.insertSubviewBelow(d, a);
  EXPECT_EQ(parent.subviews(), (std::vector<View*>{d, a, b, c}));
  parent.insertSubviewAbove(d, c);
  EXPECT_EQ(parent.subviews(), (std::vector<View*>{a, b, c, d}));
  // An index past the end is clamped: a leaves the front and lands last, behind d.
  parent.insertSubview(a, 99);
  EXPECT_EQ(parent.subviews(), (std::vector<View*>{b, c, d, a}));
}

TEST(HierarchyAndLayoutTest, MovingAViewCarriesItsOwnershipAndWindow) {
  std::vector<std::string> log;
  test::UiTestDriver ui;
  View other;
  auto* v = ui.root().addSubview(std::make_unique<LoggingView>("v", log));
  EXPECT_EQ(v->window(), &ui.window());
  // Adding by raw pointer takes the view from its old parent. The new parent has no window, which
  // gives the "v.out" entry.
  other.addSubview(v);
  EXPECT_EQ(v->superview(), &other);
  EXPECT_EQ(v->window(), nullptr);
  EXPECT_EQ(ui.root().subviews().size(), 0u);
  // The window was already null here, so this step logs no second "v.out".
  auto taken = v->takeFromSuperview();
  EXPECT_EQ(taken.get(), v);  // ownership moved with it
  EXPECT_EQ(log, (std::vector<std::string>{"v.in", "v.out"}));
}

TEST(HierarchyAndLayoutTest, RemovedViewCanBeReaddedBeforeTheEventEnds) {
  test::UiTestDriver ui;
  auto* a = ui.root().addSubview(std::make_unique<View>());
  auto* b = ui.root().addSubview(std::make_unique<View>());
  a->removeFromSuperview();
  b->addSubview(a);
  ui.drain();  // would have destroyed it if still orphaned
  EXPECT_EQ(a->superview(), b);
  // The search starts at the receiver and an untouched tag is 0, so b finds itself before its
  // child a.
  EXPECT_EQ(b->viewWithTag(0), b);
  a->setTag(7);
  EXPECT_EQ(ui.root().viewWithTag(7), a);
}

TEST(HierarchyAndLayoutTest, LayoutRunsOnceTopDownAfterTheEvent) {
  std::vector<std::string> log;
  test::UiTestDriver ui;
  auto* parent = ui.root().addSubview(std::make_unique<LoggingView>("parent", log));
  auto* child = parent->addSubview(std::make_unique<LoggingView>("child", log));
  // Flushes layout left from building the tree, so that the log below holds only what this test
  // asks for.
  ui.drain();
  log.clear();
  // The child is marked first and the parent twice, yet each is laid out once and the parent comes
  // first: the tree sets the order, not the calls.
  child->setNeedsLayout();
  parent->setNeedsLayout();
  parent->setNeedsLayout();
  EXPECT_TRUE(log.empty());  // not synchronous
  ui.drain();
  EXPECT_EQ(log, (std::vector<std::string>{"parent", "child"}));
  log.clear();
  child->setNeedsLayout();
  // Lays the child out at once and clears its mark, so the drain below adds no second entry.
  child->layoutIfNeeded();
  EXPECT_EQ(log, (std::vector<std::string>{"child"}));
  ui.drain();
  EXPECT_EQ(log.size(), 1u);
}

TEST(HierarchyAndLayoutTest, ResizingMarksForLayoutAndAppliesAutoresizing) {
  struct Case {
    unsigned mask;
    QRectF expected;
  };
  // Parent 200×100 grows to 300×200; child at (20, 10, 100, 50).
  const Case cases[] = {
      {kAutoresizingNone, QRectF(20, 10, 100, 50)},
      {kAutoresizingFlexibleWidth, QRectF(20, 10, 200, 50)},
      {kAutoresizingFlexibleLeftMargin, QRectF(120, 10, 100, 50)},
      {kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight, QRectF(20, 10, 200, 150)},
      {kAutoresizingFlexibleTopMargin | kAutoresizingFlexibleBottomMargin,
       QRectF(20, 30, 100, 50)},  // split in proportion to the margins (10 : 40)
  };
  for (const Case& c : cases) {
    View parent(QRectF(0, 0, 200, 100));
    auto* child = parent.addSubview(std::make_unique<View>(QRectF(20, 10, 100, 50)));
    child->setAutoresizingMask(c.mask);
    // Clears any earlier mark, so needsLayout below can only come from the resize.
    parent.layoutIfNeeded();
    // Both sides grow by 100. A flexible width takes it all, 100 to 200; flexible top and bottom
    // margins of 10 and 40 share it, so the top gets 100 * 10 / 50 = 20 and y goes from 10 to 30.
    parent.setFrame(QRectF(0, 0, 300, 200));
    EXPECT_TRUE(parent.needsLayout());
    EXPECT_EQ(child->frame(), c.expected) << "mask " << c.mask;
  }
}

TEST(HierarchyAndLayoutTest, FrameBoundsAndCenterStayConsistent) {
  View v(QRectF(10, 20, 30, 40));
  EXPECT_EQ(v.center(), QPointF(25, 40));
  EXPECT_EQ(v.bounds(), QRectF(0, 0, 30, 40));
  v.setCenter(QPointF(100, 100));
  EXPECT_EQ(v.frame(), QRectF(85, 80, 30, 40));
  // The size changes around the center, which stays at x = 100: the left edge becomes 100 - 60 / 2
  // = 70. The bounds origin (5, 5) does not move the frame.
  v.setBounds(QRectF(5, 5, 60, 40));
  EXPECT_EQ(v.frame(), QRectF(70, 80, 60, 40));
  v.setFrame(QRectF(0, 0, -5, 10));  // negative sizes clamp
  EXPECT_EQ(v.bounds().size(), QSizeF(0, 10));
}

}  // namespace
}  // namespace ovra::platform

// The remake-constraints helper: how each axis settles from its rules, rules relative to the
// container and to a sibling, fitting sizes, remaking replacing every earlier rule, and
// views that went away.
#include "platform/ui/ConstraintLayout.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {

class Container : public View {
 public:
  using View::View;
  // Every layout pass applies the rules again, so a test's rules show in the frames after
  // ui.layout().
  void layoutSubviews() override { layout.apply(); }
  // Tied to this container by the default initializer, which the inherited constructors run too.
  ConstraintLayout layout{*this};
};

class ConstraintLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The origin (20, 40) must not show in any expected frame, as those are in the container's own
    // coordinates; only the 200 by 100 size counts.
    container = ui.root().addSubview(std::make_unique<Container>(QRectF(20, 40, 200, 100)));
    child = container->addSubview(std::make_unique<View>(QRectF(1, 2, 3, 4)));
  }
  // Replaces the child's rules, lets a layout pass apply them through layoutSubviews() and returns
  // the resulting frame.
  QRectF placed(const std::function<void(ConstraintMaker&)>& make) {
    container->layout.remakeConstraints(child, make);
    ui.layout();
    return child->frame();
  }

  test::UiTestDriver ui;
  Container* container = nullptr;
  View* child = nullptr;
};

TEST_F(ConstraintLayoutTest, EachAxisSettlesFromTheRulesItHas) {
  struct Case {
    const char* what;
    std::function<void(ConstraintMaker&)> make;
    QRectF frame;
  };
  const Case cases[] = {
      {"edges inset",
       [&](ConstraintMaker& m) {
         // The insets run top, left, bottom, right: x 10, y 5, width 200 - 10 - 20 = 170, height
         // 100 - 5 - 15 = 80.
         m.edges(container, {5, 10, 15, 20});
       },
       QRectF(10, 5, 170, 80)},
      {"size and centre",
       [&](ConstraintMaker& m) {
         m.size(QSizeF(40, 20));
         // The container's centre (100, 50) moved by the offset is (110, 45); less half of 40 by
         // 20 that gives (90, 35).
         m.center(container, QPointF(10, -5));
       },
       QRectF(90, 35, 40, 20)},
      {"right and bottom with size",
       [&](ConstraintMaker& m) {
         m.size(QSizeF(30, 10));
         // The right edge is 200 - 4 = 196, so x is 196 - 30 = 166; the bottom at 100 gives y 90.
         m.right().equalTo(container).offset(-4);
         m.bottom().equalTo(container);
       },
       QRectF(166, 90, 30, 10)},
      {"left and centre give the width",
       [&](ConstraintMaker& m) {
         m.left().equalTo(10);
         // From the left edge at 10 to the centre at 100 is half the width, hence 180.
         m.centerX().equalTo(container);
         m.top().equalTo(0);
         m.height().equalTo(container).multipliedBy(0.5);
       },
       QRectF(10, 0, 180, 50)},
      {"no rule on an axis keeps the frame", [&](ConstraintMaker& m) { m.left().equalTo(7); },
       QRectF(7, 2, 3, 4)},
      {"a later rule of an attribute wins",
       [&](ConstraintMaker& m) {
         // Sets both width and height; the width rule after it replaces only the 10 of the width,
         // so the height stays 10.
         m.size(QSizeF(10, 10));
         m.width().equalTo(60);
         m.left().equalTo(0);
         m.top().equalTo(0);
       },
       QRectF(0, 0, 60, 10)},
  };
  for (const auto& c : cases) {
    // Whatever the rules leave open comes from the current frame, so each case needs the same
    // start. With only left set to 7, the rest of (1, 2, 3, 4) stays and the result is (7, 2, 3,
    // 4).
    child->setFrame(QRectF(1, 2, 3, 4));
    EXPECT_EQ(placed(c.make), c.frame) << c.what;
  }
}

TEST_F(ConstraintLayoutTest, RulesMayLeanOnASiblingPlacedBefore) {
  auto* second = container->addSubview(std::make_unique<View>());
  container->layout.remakeConstraints(child, [&](ConstraintMaker& m) {
    m.size(QSizeF(20, 20));
    // Gives x 8 and, centred on 50 with a height of 20, y 40. The right edge is then at 28.
    m.left().equalTo(container).offset(8);
    m.centerY().equalTo(container);
  });
  container->layout.remakeConstraints(second, [&](ConstraintMaker& m) {
    // Must read the child's new frame: 28 + 4 = 32, where the old frame would give 1 + 3 + 4 = 8.
    // With the right edge at 200 - 8 = 192 the width is 160.
    m.left().equalTo(child, LayoutAttribute::Right).offset(4);
    m.right().equalTo(container).offset(-8);
    m.top().equalTo(child);
    m.height().equalTo(child);
  });
  ui.layout();
  EXPECT_EQ(child->frame(), QRectF(8, 40, 20, 20));
  EXPECT_EQ(second->frame(), QRectF(32, 40, 160, 20));
}

TEST_F(ConstraintLayoutTest, ASinglePositionKeepsTheFittingSize) {
  auto* label = container->addSubview(std::make_unique<Label>());
  label->setText("按住说话");
  const QSizeF fits = label->sizeThatFits(QSizeF(0, 0));
  // With an empty fitting size the comparison below would also pass for a label that was never
  // sized.
  ASSERT_GT(fits.width(), 0);
  // Only the centre is given, so the size has to come from the label itself, which was created
  // without a frame.
  container->layout.remakeConstraints(label, [&](ConstraintMaker& m) { m.center(container); });
  ui.layout();
  EXPECT_EQ(label->frame().size(), fits);
  EXPECT_DOUBLE_EQ(label->frame().center().x(), 100);
  EXPECT_DOUBLE_EQ(label->frame().center().y(), 50);
}

TEST_F(ConstraintLayoutTest, RemakingReplacesEveryEarlierRule) {
  // The returned frame is not needed; this leaves the child 10 by 10 at the origin, with rules
  // that the next call must drop.
  placed([&](ConstraintMaker& m) {
    m.size(QSizeF(10, 10));
    m.left().equalTo(0);
    m.top().equalTo(0);
  });
  // Only the right edge is left: a plain view fits its own size, and y keeps the frame's.
  EXPECT_EQ(placed([&](ConstraintMaker& m) { m.right().equalTo(container); }),
            QRectF(190, 0, 10, 10));
  EXPECT_EQ(container->layout.constraintsOf(child).size(), 1u);
  container->layout.removeConstraints(child);
  // A right rule still in force would move this frame to x 200 - 1 = 199.
  child->setFrame(QRectF(1, 1, 1, 1));
  ui.layout();
  EXPECT_EQ(child->frame(), QRectF(1, 1, 1, 1));
}

TEST_F(ConstraintLayoutTest, ViewsThatWentAwayAreForgotten) {
  auto* anchor = container->addSubview(std::make_unique<View>(QRectF(50, 0, 10, 10)));
  container->layout.remakeConstraints(child, [&](ConstraintMaker& m) {
    // The anchor's right edge is 50 + 10 = 60.
    m.left().equalTo(anchor, LayoutAttribute::Right);
    m.width().equalTo(5);
  });
  ui.layout();
  EXPECT_EQ(child->frame().x(), 60);
  anchor->removeFromSuperview();  // owned: destroyed
  child->removeFromSuperview();
  // Asks for a new pass, so that the rules are applied again after both views are gone.
  container->setNeedsLayout();
  ui.layout();  // neither the vanished anchor nor the vanished view may be touched
  EXPECT_TRUE(container->subviews().empty());
}

}  // namespace
}  // namespace ovra::platform

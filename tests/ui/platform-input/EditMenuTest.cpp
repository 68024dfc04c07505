/*
 * Shows the shared edit menu over a chat bubble and checks its placement, what choosing an item
 * does and what makes it go away. Chat builds the scene and installs the items, show() opens the
 * menu, and tests then act through the driver and drain it before expecting the menu's view to be
 * gone. The menu is one object for the whole process, so each test has to leave it hidden and
 * without items.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/EditMenu.h"
#include "platform/ui/EditMenuView.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {

using namespace std::chrono_literals;

EditMenu& menu() { return EditMenu::shared(); }

// A chat row with a bubble inside a scroll view, and a two-item menu.
struct Chat {
  Chat() {
    scroll = ui.root().addSubview(std::make_unique<ScrollView>(QRectF(0, 0, 375, 812)));
    scroll->setContentSize({375, 2000});
    row = scroll->addSubview(std::make_unique<View>(QRectF(0, 300, 375, 80)));
    // With the scroll view at offset 0 the bubble covers x 60 to 260 and y 310 to 370 of the
    // window, leaving plenty of room above it.
    bubble = row->addSubview(std::make_unique<View>(QRectF(60, 10, 200, 60)));
    bubble->setBackgroundColor(QColor(149, 236, 105));
    bubble->setCornerRadius(6);
    // The handlers capture this Chat, so they must not stay in the shared menu after it is
    // destroyed.
    menu().setMenuItems({{"复制", [this] { chosen.push_back("copy"); }},
                         {"转发", [this] { chosen.push_back("forward"); }}});
  }
  ~Chat() {
    // Runs before the members are destroyed, so the driver and its window still exist while the
    // menu is taken down.
    menu().hideMenu();
    menu().setMenuItems({});
  }
  void show() {
    // The bubble's frame is in the row's coordinates, so the row is the view to pass with it.
    menu().showMenu(*row, bubble->frame(), /*animated=*/false);
    ui.layout();
  }
  QPointF itemCenter(std::size_t i) const {
    // Needs a shown menu: menuView() is null once a hidden one has been drained.
    Button* b = menu().menuView()->itemButtons().at(i);
    return test::rectInWindow(b).center();
  }
  test::UiTestDriver ui;
  ScrollView* scroll = nullptr;
  View* row = nullptr;
  View* bubble = nullptr;
  std::vector<std::string> chosen;
};

// Inheriting Chat gives every test a fresh scene and puts its members directly in reach.
class EditMenuTest : public ::testing::Test, public Chat {};

TEST_F(EditMenuTest, FloatsAboveTheTargetCentredOnIt) {
  show();
  ASSERT_TRUE(menu().isMenuVisible());
  const QRectF target = test::rectInWindow(bubble);
  const QRectF frame = menu().menuFrame();
  EXPECT_DOUBLE_EQ(frame.bottom(), target.top());
  EXPECT_NEAR(frame.center().x(), target.center().x(), 0.5);
  EXPECT_NE(ui.dump(menu().menuView()).find("items=\"复制\",\"转发\" above"), std::string::npos);
  EXPECT_EQ(ui.root().subviews().back(), menu().menuView()) << "on top of everything";
}

TEST_F(EditMenuTest, GoesBelowWhenThereIsNoRoomAboveAndStaysOnScreen) {
  // The bubble's top lands at 300 + 10 - 290 = 20 in the window.
  scroll->setContentOffset({0, 290});  // the bubble's top under the status bar
  row->setFrame(QRectF(0, 300, 375, 80));
  bubble->setFrame(QRectF(300, 10, 70, 60));
  show();
  const QRectF target = test::rectInWindow(bubble);
  const QRectF frame = menu().menuFrame();
  EXPECT_DOUBLE_EQ(frame.top(), target.bottom());
  // The bubble's centre is now at x 335, so a centred menu wider than 64 would pass the limit of
  // 367 and has to be shifted left.
  EXPECT_LE(frame.right(), 375 - 8);
  EXPECT_NE(ui.dump(menu().menuView()).find(" below"), std::string::npos);
}

TEST_F(EditMenuTest, ChoosingAnItemHidesTheMenuThenRunsIt) {
  // The handler records whether the menu is still visible at the moment it runs, which is how the
  // order is proved.
  menu().setMenuItems(
      {{"复制", [this] { chosen.push_back(menu().isMenuVisible() ? "while shown" : "copy"); }}});
  show();
  ui.tap(itemCenter(0));
  EXPECT_EQ(chosen, (std::vector<std::string>{"copy"}));
  EXPECT_FALSE(menu().isMenuVisible());
  ui.drain();
  // Visibility ends with the tap, but the view is expected to be gone only after draining.
  EXPECT_EQ(menu().menuView(), nullptr);
}

TEST(EditMenuDismissal, HidesWithoutRunningAnything) {
  struct Case {
    const char* name;
    std::function<void(Chat&)> dismiss;
  };
  // The point (30, 700) lies in the scroll view but well below the row, so the gestures never
  // touch the target.
  const Case cases[] = {
      {"a tap elsewhere",
       [](Chat& c) {
         c.ui.tap({30, 700});
       }},
      {"a drag of the content",
       [](Chat& c) {
         c.ui.drag({30, 700}, {30, 600}, 5);
       }},
      {"the wheel",
       [](Chat& c) {
         c.ui.wheel({30, 700}, {0, -120});
       }},
      {"a scroll from code",
       [](Chat& c) {
         c.scroll->setContentOffset({0, 40});
       }},
      {"the target removed", [](Chat& c) { c.row->removeFromSuperview(); }},
      {"the target's scroll view taken away", [](Chat& c) { (void)c.scroll->takeFromSuperview(); }},
  };
  for (const Case& c : cases) {
    // A new scene per case, because some of the dismissals take parts of it away.
    Chat chat;
    chat.show();
    ASSERT_TRUE(menu().isMenuVisible()) << c.name;
    c.dismiss(chat);
    chat.ui.drain();
    EXPECT_FALSE(menu().isMenuVisible()) << c.name;
    EXPECT_EQ(menu().menuView(), nullptr) << c.name;
    EXPECT_TRUE(chat.chosen.empty()) << c.name;
  }
}

TEST(EditMenuDismissal, HidesWhenItsWindowGoes) {
  // There is no driver in this test, since the window itself must be destroyed halfway, so the
  // application is set up by hand.
  test::UiTestDriver::ensureApplication();
  auto window = std::make_unique<Window>(QRectF(0, 0, 375, 812));
  auto* target = window->rootView().addSubview(std::make_unique<View>(QRectF(50, 400, 100, 40)));
  menu().setMenuItems({{"复制", {}}});
  menu().showMenu(*target, target->bounds(), false);
  ASSERT_TRUE(menu().isMenuVisible());
  window.reset();
  // Checked without draining: the menu must let go of the window as it is destroyed.
  EXPECT_FALSE(menu().isMenuVisible());
  menu().setMenuItems({});
}

TEST_F(EditMenuTest, TheTapThatDismissesStillReachesItsView) {
  int taps = 0;
  auto* button = ui.root().addSubview(std::make_unique<Button>(QRectF(20, 700, 100, 44)));
  button->addTarget(kControlEventTouchUpInside, [&](Control&) { ++taps; });
  show();
  // This is the centre of the button. The one tap has to close the menu and also press the button.
  ui.tap({70, 722});
  EXPECT_FALSE(menu().isMenuVisible());
  EXPECT_EQ(taps, 1);
}

TEST_F(EditMenuTest, NothingWithoutItemsOrAWindow) {
  menu().setMenuItems({});
  show();
  EXPECT_FALSE(menu().isMenuVisible());
  menu().setMenuItems({{"复制", {}}});
  // The menu has an item again, so the missing window is the only reason left for it not to show.
  View loose(QRectF(0, 0, 100, 100));
  menu().showMenu(loose, loose.bounds());
  EXPECT_FALSE(menu().isMenuVisible());
}

TEST_F(EditMenuTest, Screenshot) {
  ui.root().setBackgroundColor(QColor(237, 237, 237));
  scroll->setBackgroundColor(QColor(237, 237, 237));
  // Insets of 12 and 8 on each side of the 200 by 60 bubble leave 176 by 44 for the text.
  auto* text = bubble->addSubview(std::make_unique<Label>(QRectF(12, 8, 176, 44)));
  text->setFont(FontAliases::shared().systemFont(16));
  text->setNumberOfLines(2);
  text->setText("您好，请问有什么可以帮您？");
  menu().setMenuItems({{"复制", {}}});
  menu().showMenu(*row, bubble->frame(), /*animated=*/true);
  // The menu is shown animated here, so time must pass before the picture is taken.
  ui.advance(200ms);
  ASSERT_TRUE(ui.saveScreenshot("platform", "edit-menu"));
}

}  // namespace
}  // namespace ovra::platform

// Keyboard notifications are posted synchronously, in order, when the first responder changes;
// hide notifications arrive while the resigning responder is still first responder.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/KeyboardService.h"
#include "platform/ui/View.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {

// Moves first responder status between views in a window and checks the keyboard notifications
// this causes. The fixture observes six notification names and records, for each one posted, its
// name, whether the field was first responder at that moment, and the keyboard's end frame if
// there is one. Posting is synchronous, so tests read these records right after the call, without
// a drain, and clear them first when only the next change matters. The field pointer is shared
// with the observers and must be set to null once its view is destroyed.
class EditableView : public View {
 public:
  using View::View;
  bool canBecomeFirstResponder() const override { return true; }
  bool insertText(const QString& text) override {
    typed += text;
    return true;
  }
  QString typed;
};

// Can become first responder but asks for no keyboard, so taking over from an editable view makes
// the keyboard leave.
class NoKeyboardResponder : public EditableView {
 public:
  using EditableView::EditableView;
  bool wantsKeyboard() const override { return false; }
};

class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fixed height makes the end frames computable: the shown keyboard starts at 812 - 291 =
    // 521.
    KeyboardService::shared().setHeight(291);
    field = ui.root().addSubview(std::make_unique<EditableView>(QRectF(0, 700, 375, 40)));
    const std::string_view names[] = {
        kUIKeyboardWillShowNotification,        kUIKeyboardDidShowNotification,
        kUIKeyboardWillHideNotification,        kUIKeyboardDidHideNotification,
        kUIKeyboardWillChangeFrameNotification, kUIKeyboardDidChangeFrameNotification};
    for (auto name : names) {
      tokens.push_back(
          NotificationCenter::defaultCenter().observe(name, [this](const Notification& n) {
            log.push_back(n.name);
            // The null check covers tests that have destroyed the field; the entry is then false.
            firstResponderDuring.push_back(field && field->isFirstResponder());
            auto it = n.userInfo.find(std::string(kUIKeyboardFrameEndUserInfoKey));
            // A value of another type is recorded as an empty rectangle.
            if (it != n.userInfo.end()) endFrames.push_back(it->second.valueOr<QRectF>({}));
          }));
    }
  }

  test::UiTestDriver ui;
  EditableView* field = nullptr;
  // Declared after the driver and so destroyed before it: the observers are gone when the driver
  // takes its views down.
  std::vector<ObserverToken> tokens;
  std::vector<std::string> log;
  std::vector<bool> firstResponderDuring;
  std::vector<QRectF> endFrames;
};

TEST_F(KeyboardTest, BecomingFirstResponderPostsShowSynchronouslyInOrder) {
  ASSERT_TRUE(field->becomeFirstResponder());
  EXPECT_EQ(log, (std::vector<std::string>{
                     "UIKeyboardWillChangeFrameNotification", "UIKeyboardWillShowNotification",
                     "UIKeyboardDidChangeFrameNotification", "UIKeyboardDidShowNotification"}));
  EXPECT_EQ(endFrames.back(), QRectF(0, 812 - 291, 375, 291));
  EXPECT_TRUE(KeyboardService::shared().isVisible());
  EXPECT_EQ(ui.window().firstResponder(), field);
}

TEST_F(KeyboardTest, ResigningPostsHideWhileStillFirstResponder) {
  ASSERT_TRUE(field->becomeFirstResponder());
  log.clear();
  // Leaves only the hide entries, so the result can be compared with exactly four.
  firstResponderDuring.clear();
  ASSERT_TRUE(field->resignFirstResponder());
  EXPECT_EQ(log, (std::vector<std::string>{
                     "UIKeyboardWillChangeFrameNotification", "UIKeyboardWillHideNotification",
                     "UIKeyboardDidChangeFrameNotification", "UIKeyboardDidHideNotification"}));
  // True in all four entries: the status is given up only after the last hide notification.
  EXPECT_EQ(firstResponderDuring, std::vector<bool>(4, true));
  EXPECT_FALSE(field->isFirstResponder());
  // The hidden keyboard keeps its size and lies just below the window's bottom edge at 812.
  EXPECT_EQ(endFrames.back(), QRectF(0, 812, 375, 291));
}

TEST_F(KeyboardTest, SwitchingBetweenEditableViewsKeepsTheKeyboardUp) {
  auto* other = ui.root().addSubview(std::make_unique<EditableView>(QRectF(0, 600, 375, 40)));
  ASSERT_TRUE(field->becomeFirstResponder());
  log.clear();
  ASSERT_TRUE(other->becomeFirstResponder());
  // Both views want the keyboard, so it is neither hidden nor shown again while the status moves.
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(field->isFirstResponder());
  EXPECT_TRUE(other->isFirstResponder());
}

TEST_F(KeyboardTest, MovingToAResponderWithoutKeyboardHidesIt) {
  auto* plain = ui.root().addSubview(std::make_unique<NoKeyboardResponder>());
  ASSERT_TRUE(field->becomeFirstResponder());
  log.clear();
  ASSERT_TRUE(plain->becomeFirstResponder());
  // Index 0 is the frame change that comes before the hide notification.
  EXPECT_EQ(log[1], "UIKeyboardWillHideNotification");
  // The field was still first responder at the last notification, so the new view takes over only
  // afterwards.
  EXPECT_TRUE(firstResponderDuring.back());
  EXPECT_FALSE(KeyboardService::shared().isVisible());
}

TEST_F(KeyboardTest, RemovingTheFirstResponderFromTheWindowHidesTheKeyboard) {
  ASSERT_TRUE(field->becomeFirstResponder());
  log.clear();
  auto taken = field->takeFromSuperview();
  // Leaving the window posts the same number of notifications as resigning.
  EXPECT_EQ(log.size(), 4u);
  EXPECT_EQ(ui.window().firstResponder(), nullptr);
  EXPECT_FALSE(taken->isFirstResponder());
}

TEST_F(KeyboardTest, DestroyingTheFirstResponderClearsIt) {
  ASSERT_TRUE(field->becomeFirstResponder());
  // The returned owner is reset at once, which destroys the view here and not at the end of the
  // event.
  field->takeFromSuperview().reset();
  field = nullptr;  // the observers must not look at it any more
  auto* holder = ui.root().addSubview(std::make_unique<View>());
  auto* inner = holder->addSubview(std::make_unique<EditableView>());
  ASSERT_TRUE(inner->becomeFirstResponder());
  // The first responder is inside the removed view, so the removal must also act on descendants.
  holder->removeFromSuperview();
  ui.drain();  // the removed subtree is destroyed after the event
  EXPECT_EQ(ui.window().firstResponder(), nullptr);
  EXPECT_FALSE(KeyboardService::shared().isVisible());
}

TEST_F(KeyboardTest, TypedTextGoesToTheFirstResponderOnly) {
  // Without a first responder the text is refused and the driver reports false.
  EXPECT_FALSE(ui.typeText("lost"));
  ASSERT_TRUE(field->becomeFirstResponder());
  EXPECT_TRUE(ui.typeText("hi"));
  EXPECT_EQ(field->typed, "hi");
  // Makes the field give up its status, so later text has no receiver again.
  ui.window().endEditing();
  EXPECT_FALSE(ui.typeText("more"));
}

TEST_F(KeyboardTest, ViewOutsideAWindowCannotBecomeFirstResponder) {
  EditableView loose;
  EXPECT_FALSE(loose.becomeFirstResponder());
  EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace ovra::platform

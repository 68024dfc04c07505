// A text field's left view and clear button: each shown by its mode and the editing state
// (the clear button only with text), the text kept clear of them, and a clear tap emptying
// the field as a user edit the delegate may refuse.
#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextFieldDelegate.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {

class Refusing : public TextFieldDelegate {
 public:
  bool allow = true;
  int asked = 0;
  bool shouldChangeCharactersInRange(TextField&, TextRange, const QString& r) override {
    ++asked;
    return allow || !r.isEmpty();
  }
};

using Mode = TextFieldViewMode;

TEST(TextFieldAccessoryTest, EachAccessoryShowsByItsModeAndTheEditingState) {
  struct Case {
    Mode mode;
    bool editing;
    bool shown;
  } cases[] = {
      {Mode::Never, false, false},        {Mode::Never, true, false},
      {Mode::WhileEditing, false, false}, {Mode::WhileEditing, true, true},
      {Mode::UnlessEditing, false, true}, {Mode::UnlessEditing, true, false},
      {Mode::Always, false, true},        {Mode::Always, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.mode) << " editing " << c.editing);
    test::UiTestDriver ui;
    auto* field = ui.root().addSubview(std::make_unique<TextField>(QRectF(20, 100, 300, 36)));
    field->setLeftView(std::make_unique<View>(QRectF(0, 0, 30, 30)));
    field->setLeftViewMode(c.mode);
    field->setClearButtonMode(c.mode);
    field->setText(QStringLiteral("退款进度"));
    if (c.editing) {
      ASSERT_TRUE(field->becomeFirstResponder());
    }
    ui.layout();
    EXPECT_EQ(field->leftView()->isHidden(), !c.shown);
    EXPECT_EQ(field->leftView()->frame(), QRectF(0, 3, 30, 30));
    ASSERT_EQ(field->clearButton() != nullptr, c.mode != Mode::Never);
    if (field->clearButton()) {
      EXPECT_EQ(field->clearButton()->isHidden(), !c.shown);
    }
    const QRectF text = field->textView().frame();
    EXPECT_EQ(text.left(), c.shown ? 30 : 0);
    EXPECT_EQ(text.right(), c.shown ? 300 - 27 : 300);
  }
}

TEST(TextFieldAccessoryTest, TheClearButtonComesWithTextAndItsTapEmptiesTheField) {
  test::UiTestDriver ui;
  auto* field = ui.root().addSubview(std::make_unique<TextField>(QRectF(20, 100, 300, 36)));
  field->setClearButtonMode(Mode::WhileEditing);
  auto delegate = std::make_shared<Refusing>();
  field->setDelegate(delegate);
  int edits = 0;
  QObject::connect(field, &TextField::editingChanged, [&] { ++edits; });
  ASSERT_TRUE(field->becomeFirstResponder());
  ui.layout();
  EXPECT_TRUE(field->clearButton()->isHidden());  // nothing to clear yet
  ui.typeText(QStringLiteral("订单"));
  ui.layout();
  ASSERT_FALSE(field->clearButton()->isHidden());
  const QPointF clear =
      field->clearButton()->convertPointTo(field->clearButton()->bounds().center(), &ui.root());

  delegate->allow = false;  // a refused clear leaves the text
  ui.tap(clear);
  EXPECT_EQ(field->text(), QStringLiteral("订单"));
  const int before = edits;
  delegate->allow = true;
  ui.tap(clear);
  EXPECT_TRUE(field->text().isEmpty());
  EXPECT_EQ(edits, before + 1);
  EXPECT_TRUE(field->isEditing());
  ui.layout();
  EXPECT_TRUE(field->clearButton()->isHidden());

  // Without accessories the text takes the whole field, as before.
  auto* plain = ui.root().addSubview(std::make_unique<TextField>(QRectF(20, 200, 300, 36)));
  ui.layout();
  EXPECT_EQ(plain->textView().frame(), QRectF(0, 0, 300, 36));
  EXPECT_EQ(plain->clearButton(), nullptr);
}

}  // namespace
}  // namespace ovra::platform

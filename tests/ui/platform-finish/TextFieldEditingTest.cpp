/*
 * Drives a single-line text field with simulated taps, keys and pastes and checks which hooks
 * fire, in what order, and what text is left. The fixture writes the delegate's hooks and the
 * editingChanged signal into one log, so a test can compare the whole sequence as a list of
 * strings. A typical test sets the text from code, makes the field first responder, places the
 * caret, clears the log and only then edits.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <string>
#include <vector>

#include "platform/ui/TextField.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {

// Records every hook in order; can veto edits.
class RecordingFieldDelegate : public TextFieldDelegate {
 public:
  // An insertion has length 0 and a deletion has empty text, so typing "!" at 10 logs should 10,0
  // "!". The entry is written before the veto is returned, which lets tests see refused edits too.
  bool shouldChangeCharactersInRange(TextField&, TextRange range, const QString& text) override {
    calls.push_back("should " + std::to_string(range.location) + "," +
                    std::to_string(range.length) + " \"" + text.toStdString() + "\"");
    return !veto;
  }
  bool textFieldShouldReturn(TextField& field) override {
    calls.push_back("return \"" + field.text().toStdString() + "\"");
    return true;
  }
  void textFieldDidBeginEditing(TextField&) override { calls.push_back("begin"); }
  std::vector<std::string> calls;
  bool veto = false;
};

class TextFieldEditingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    field = ui.root().addSubview(std::make_unique<TextField>(QRectF(10, 100, 300, 36)));
    field->setDelegate(&delegate);
    // Sharing the delegate's log is what proves that the question comes before the change.
    QObject::connect(field, &TextField::editingChanged, [this] {
      delegate.calls.push_back("changed \"" + field->text().toStdString() + "\"");
    });
    ui.layout();
  }
  RecordingFieldDelegate delegate;  // outlives the driver's views
  test::UiTestDriver ui;
  // Not owned here: the root view holds the field, so the pointer is good only while the driver
  // lives.
  TextField* field = nullptr;
};

TEST_F(TextFieldEditingTest, TapMakesTheFieldEditingThroughTheLayersFirstResponder) {
  // The field covers y 100 to 136, so 118 is its vertical middle.
  ui.tap({50, 118});
  EXPECT_TRUE(field->isEditing());
  EXPECT_EQ(delegate.calls, std::vector<std::string>{"begin"});
  EXPECT_TRUE(field->resignFirstResponder());
  EXPECT_FALSE(field->isEditing());
}

TEST_F(TextFieldEditingTest, ProgrammaticSetCallsNoDelegateWhileTypedTextDoes) {
  int changes = 0;
  QObject::connect(field, &TextField::textChanged, [&] { ++changes; });
  field->setText("ab");
  field->setText("line\nbreak");
  // The newline became one space, which makes the text 10 units long and puts its end at 10 for
  // the caret below.
  EXPECT_EQ(field->text(), "line break");
  EXPECT_TRUE(delegate.calls.empty());
  // Setting text from code still emits textChanged, once per call; only the delegate and
  // editingChanged stay silent.
  EXPECT_EQ(changes, 2);

  ASSERT_TRUE(field->becomeFirstResponder());
  field->setSelectedRange({10, 0});
  // Becoming first responder logs "begin", which would otherwise head the expected list.
  delegate.calls.clear();
  EXPECT_TRUE(ui.typeText("!"));
  EXPECT_TRUE(ui.deleteBackward());
  EXPECT_EQ(delegate.calls,
            (std::vector<std::string>{"should 10,0 \"!\"", "changed \"line break!\"",
                                      "should 10,1 \"\"", "changed \"line break\""}));
}

TEST_F(TextFieldEditingTest, RangesCountUtf16Units) {
  field->setText(QString::fromUtf8("a\xF0\x9F\x98\x80"));  // 'a' and one astral emoji
  ASSERT_TRUE(field->becomeFirstResponder());
  // The emoji is a surrogate pair, so the text has 1 + 2 = 3 units and 3 is its end.
  field->setSelectedRange({3, 0});
  delegate.calls.clear();
  EXPECT_TRUE(ui.deleteBackward());
  ASSERT_FALSE(delegate.calls.empty());
  // One backspace takes both halves of the pair; removing a single unit would leave a broken
  // character.
  EXPECT_EQ(delegate.calls.front(), "should 1,2 \"\"");
  EXPECT_EQ(field->text(), "a");
}

TEST_F(TextFieldEditingTest, VetoedEditsChangeNothing) {
  field->setText("keep");
  ASSERT_TRUE(field->becomeFirstResponder());
  field->setSelectedRange({4, 0});
  delegate.veto = true;
  delegate.calls.clear();
  int changes = 0;
  // Connected after setText, so the count covers the refused edits alone.
  QObject::connect(field, &TextField::textChanged, [&] { ++changes; });
  ui.typeText("x");
  ui.deleteBackward();
  QGuiApplication::clipboard()->setText("pasted");
  field->textView().paste();
  EXPECT_EQ(field->text(), "keep");
  EXPECT_EQ(field->selectedRange(), (TextRange{4, 0}));
  EXPECT_EQ(changes, 0);
  // The paste is still offered at 4, which shows that neither refused edit before it moved the
  // caret.
  EXPECT_EQ(delegate.calls, (std::vector<std::string>{"should 4,0 \"x\"", "should 3,1 \"\"",
                                                      "should 4,0 \"pasted\""}));
}

TEST_F(TextFieldEditingTest, LineBreaksNeverEnterTheText) {
  ASSERT_TRUE(field->becomeFirstResponder());
  struct Case {
    const char* pasted;
    const char* offered;
  };
  // A CR LF pair gives one space, while a separate CR and LF give one each. The last case is
  // U+2028, the line separator; its literal is split because the b would otherwise be read as
  // another hex digit of the escape.
  const Case cases[] = {{"a\nb", "a b"},
                        {"a\r\nb", "a b"},
                        {"a\rb\n", "a b "},
                        {"a\xE2\x80\xA8"
                         "b",
                         "a b"}};
  for (const Case& c : cases) {
    // Starting empty is what makes the offered range 0,0 in every case.
    field->setText("");
    delegate.calls.clear();
    QGuiApplication::clipboard()->setText(QString::fromUtf8(c.pasted));
    field->textView().paste();
    EXPECT_EQ(field->text(), QString::fromUtf8(c.offered)) << c.pasted;
    ASSERT_FALSE(delegate.calls.empty());
    // The delegate is offered the cleaned text, not the raw clipboard content.
    EXPECT_EQ(delegate.calls.front(), std::string("should 0,0 \"") + c.offered + "\"");
  }
}

TEST_F(TextFieldEditingTest, ReturnGoesToTheDelegateAndInsertsNothing) {
  field->setText("query");
  ASSERT_TRUE(field->becomeFirstResponder());
  field->setSelectedRange({5, 0});
  delegate.calls.clear();
  ui.pressKey(Qt::Key_Return);
  // Qt reports the keypad's key as Key_Enter, so both codes need to be handled.
  ui.pressKey(Qt::Key_Enter);
  EXPECT_EQ(field->text(), "query");
  EXPECT_EQ(delegate.calls, (std::vector<std::string>{"return \"query\"", "return \"query\""}));
}

TEST_F(TextFieldEditingTest, PlaceholderShowsOnlyWhileEmpty) {
  field->setPlaceholder("Search");
  // The description names the placeholder only while it shows, so a text search stands in for
  // looking at pixels.
  EXPECT_NE(field->debugDescription().find("placeholder=\"Search\""), std::string::npos);
  ASSERT_TRUE(field->becomeFirstResponder());
  ui.typeText("q");
  EXPECT_EQ(field->debugDescription().find("placeholder"), std::string::npos);
  ui.deleteBackward();
  EXPECT_NE(field->debugDescription().find("placeholder"), std::string::npos);
}

TEST_F(TextFieldEditingTest, LeftPaddingMovesTheTextAndItsCaretRight) {
  field->setText("abc");
  ui.layout();
  // Measuring a baseline keeps the test independent of the field's own inner margins.
  const double plainCaret = field->textView().caretRectForPosition(0).left();
  field->setPaddingLeft(10);
  ui.layout();
  EXPECT_NEAR(field->textView().caretRectForPosition(0).left(), plainCaret + 10, 0.5);
  field->setPaddingLeft(-4);
  EXPECT_EQ(field->paddingLeft(), 0) << "a negative padding would push the text out";
}

}  // namespace
}  // namespace ovra::platform

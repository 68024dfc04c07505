/*
 * Sends composition, commit and cancel events to a text view and checks what reaches its text, its
 * marked text and its delegate. Each test starts with the view as first responder, because that is
 * where ui.inputMethod delivers; its arguments are the composition, the caret inside it, the text
 * to commit and the range to replace. Composed letters stay in markedText, and a commit passes the
 * delegate's should hook, enters the text and is then reported by didChange. The later tests send
 * Qt events through the host view, compose in a text field, and check the placeholder and a
 * rendered input bar.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsView>
#include <QInputMethodEvent>
#include <string>
#include <vector>

#include "platform/ui/AttributedString.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "tests/support/ui/EmojiPicture.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {

// Every hook in order, with the text the view held when it was called.
class Hooks : public TextViewDelegate {
 public:
  // Answers true so the edit goes ahead. The range refers to the text before the edit, so a plain
  // insertion at the caret is recorded with length 0.
  bool shouldChangeTextInRange(TextView& tv, TextRange range, const QString& text) override {
    calls.push_back("should " + std::to_string(range.location) + "," +
                    std::to_string(range.length) + " \"" + text.toStdString() + "\"");
    return true;
  }
  void textViewDidChange(TextView& tv) override {
    calls.push_back("didChange \"" + tv.text().toStdString() + "\"");
  }
  std::vector<std::string> calls;
};

// Fixture with one editable view at (20, 100), 300 by 80, in window coordinates; the caret checks
// further down compare against these edges.
class InputMethodTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view = ui.root().addSubview(std::make_unique<TextView>(QRectF(20, 100, 300, 80)));
    view->setFont(FontAliases::shared().systemFont(17));
    view->setDelegate(&hooks);
    // Composition events go to the first responder, so a view that refuses the role ends the test
    // here instead of failing later checks for the wrong reason.
    ASSERT_TRUE(view->becomeFirstResponder());
  }
  Hooks hooks;  // outlives the driver's views
  test::UiTestDriver ui;
  TextView* view = nullptr;
};

TEST_F(InputMethodTest, CompositionStaysOutOfTheTextUntilItsCommitEntersOnce) {
  view->setText("说");
  ASSERT_TRUE(ui.inputMethod("n", 1));
  // The second event replaces the composition of the first: the marked text becomes "ni'hao", not
  // "nni'hao".
  ASSERT_TRUE(ui.inputMethod("ni'hao", 6));
  EXPECT_EQ(view->text(), "说");
  EXPECT_EQ(view->markedText(), "ni'hao");
  EXPECT_EQ(view->selectedRange(), (TextRange{1, 0}));
  // setText ran with the delegate already in place, so this also shows that text set from code
  // calls no hook.
  EXPECT_TRUE(hooks.calls.empty());

  // An empty composition with a commit string ends the composing. The text goes in at the caret
  // after 说, hence the range 1,0, and its two characters move the caret from 1 to 3.
  ASSERT_TRUE(ui.inputMethod("", 0, QString::fromUtf8("你好")));
  EXPECT_EQ(view->text(), QString::fromUtf8("说你好"));
  EXPECT_EQ(view->markedText(), "");
  EXPECT_EQ(view->selectedRange(), (TextRange{3, 0}));
  EXPECT_EQ(hooks.calls, (std::vector<std::string>{"should 1,0 \"你好\"", "didChange \"说你好\""}));
}

TEST_F(InputMethodTest, CancelledCompositionLeavesTextAndSelectionAlone) {
  view->setText("hello");
  view->setSelectedRange({1, 3});
  ASSERT_TRUE(ui.inputMethod("ni", 2));
  EXPECT_EQ(view->markedText(), "ni");
  // Nothing composed and nothing to commit is a cancel. The selected "ell" must still be there,
  // since composing over a selection deletes nothing until a commit arrives.
  ASSERT_TRUE(ui.inputMethod("", 0));
  EXPECT_EQ(view->text(), "hello");
  EXPECT_EQ(view->selectedRange(), (TextRange{1, 3}));
  EXPECT_EQ(view->markedText(), "");
  EXPECT_TRUE(hooks.calls.empty());
}

// The replacement start counts from the caret and may be negative. With the caret at 3 in "hello",
// start -2 and length 2 name the range 1,2, so "el" gives way to 好 and "h好lo" remains. With a
// length of 0 the commit replaces the selection, or is inserted at the caret when nothing is
// selected.
TEST_F(InputMethodTest, CommitReplacesWhatItNames) {
  struct Case {
    const char* name;
    TextRange selection;
    int replacementStart;
    int replacementLength;
    const char* expected;
    TextRange replaced;
  };
  const Case cases[] = {
      {"selection", {1, 3}, 0, 0, "h好o", {1, 3}},
      {"before the caret", {3, 0}, -2, 2, "h好lo", {1, 2}},
      {"at the caret", {2, 0}, 0, 0, "he好llo", {2, 0}},
  };
  for (const Case& c : cases) {
    view->setText("hello");
    view->setSelectedRange(c.selection);
    // Drops the calls of the previous row, so that calls[0] below is the question asked for this
    // row's commit.
    hooks.calls.clear();
    ASSERT_TRUE(
        ui.inputMethod("", 0, QString::fromUtf8("好"), c.replacementStart, c.replacementLength));
    EXPECT_EQ(view->text(), QString::fromUtf8(c.expected)) << c.name;
    ASSERT_FALSE(hooks.calls.empty()) << c.name;
    EXPECT_EQ(hooks.calls[0], "should " + std::to_string(c.replaced.location) + "," +
                                  std::to_string(c.replaced.length) + " \"好\"")
        << c.name;
  }
}

TEST_F(InputMethodTest, AttachmentBeforeTheCaretSurvivesCompositionAndCommit) {
  AttributedString text("a");
  text.append(test::emojiPicture("[微笑]"));
  view->setAttributedText(text);
  // The attachment counts as one character, so "a" plus the picture has length 2 and the caret
  // stands behind both.
  ASSERT_EQ(view->selectedRange(), (TextRange{2, 0}));
  ASSERT_TRUE(ui.inputMethod("ni'hao", 6));
  ASSERT_TRUE(ui.inputMethod("", 0, QString::fromUtf8("你好")));
  EXPECT_EQ(view->text(), QString::fromUtf8("a\uFFFC你好"));
  const auto attachments = view->attributedText().attachments();
  ASSERT_EQ(attachments.size(), 1u);
  // Besides the U+FFFC in the text, the picture itself has to survive at index 1 with its payload,
  // which a commit that rebuilt the text from a plain string would lose.
  EXPECT_EQ(attachments[0].first, 1u);
  EXPECT_EQ(attachments[0].second->payload.valueOr<std::string>(""), "[微笑]");
}

// The commit is applied before the new composition is shown: 你 becomes text while "hao" stays
// marked. The two calls are the should and didChange of that commit; the composition adds none.
TEST_F(InputMethodTest, AnEventCanCommitAndStartTheNextComposition) {
  ASSERT_TRUE(ui.inputMethod("hao", 3, QString::fromUtf8("你")));
  EXPECT_EQ(view->text(), QString::fromUtf8("你"));
  EXPECT_EQ(view->markedText(), "hao");
  EXPECT_EQ(hooks.calls.size(), 2u);
}

TEST_F(InputMethodTest, CompositionEndsWhenTheCaretMovesOrEditingEnds) {
  view->setText("abc");
  ASSERT_TRUE(ui.inputMethod("ni", 2));
  // Moving the caret from code drops the composition instead of committing it: "abc" gains no
  // "ni", here or when the view resigns below.
  view->setSelectedRange({0, 0});
  EXPECT_EQ(view->markedText(), "");
  ASSERT_TRUE(ui.inputMethod("ni", 2));
  ASSERT_TRUE(view->resignFirstResponder());
  EXPECT_EQ(view->markedText(), "");
  EXPECT_EQ(view->text(), "abc");
  EXPECT_FALSE(ui.inputMethod("x", 1)) << "no first responder takes it";
}

TEST_F(InputMethodTest, QueriesDescribeTheCaretInWindowCoordinates) {
  view->setText("hello");
  view->setSelectedRange({1, 3});
  Window& w = ui.window();
  EXPECT_TRUE(w.inputMethodQuery(Qt::ImEnabled).toBool());
  EXPECT_EQ(w.inputMethodQuery(Qt::ImSurroundingText).toString(), "hello");
  // The selection 1,3 covers "ell". Its end, 4, is reported as the cursor and its start, 1, as the
  // anchor.
  EXPECT_EQ(w.inputMethodQuery(Qt::ImCursorPosition).toInt(), 4);
  EXPECT_EQ(w.inputMethodQuery(Qt::ImAnchorPosition).toInt(), 1);
  EXPECT_EQ(w.inputMethodQuery(Qt::ImCurrentSelection).toString(), "ell");
  const QRectF caret = w.inputMethodQuery(Qt::ImCursorRectangle).toRectF();
  // The view spans x from 20 and y from 100 to 180 in the window. A rectangle in the view's own
  // coordinates would start near 0 and fail the top check.
  EXPECT_GT(caret.left(), 20);
  EXPECT_GE(caret.top(), 100);
  EXPECT_LT(caret.bottom(), 180);

  // Inside a composition the caret follows the composition's own caret.
  view->setSelectedRange({5, 0});
  const double before = w.inputMethodQuery(Qt::ImCursorRectangle).toRectF().left();
  // The text caret stays at 5, after "hello". A composition caret of 2 puts the rectangle behind
  // "ni" and one of 5 behind "nihao", so the left edges must grow in that order.
  ui.inputMethod("nihao", 2);
  const double inside = w.inputMethodQuery(Qt::ImCursorRectangle).toRectF().left();
  ui.inputMethod("nihao", 5);
  const double after = w.inputMethodQuery(Qt::ImCursorRectangle).toRectF().left();
  EXPECT_LT(before, inside);
  EXPECT_LT(inside, after);

  // The view is still first responder here, so being read-only is enough to turn the input method
  // off.
  view->setEditable(false);
  EXPECT_FALSE(w.inputMethodQuery(Qt::ImEnabled).toBool());
  ASSERT_TRUE(view->resignFirstResponder());
  EXPECT_FALSE(w.inputMethodQuery(Qt::ImEnabled).toBool());
}

TEST_F(InputMethodTest, HostViewPassesQtEventsAndQueries) {
  QGraphicsView* host = ui.showHost();
  view->setText("ab");
  // In Qt's Cursor attribute the first number is the caret's position in the composition and the
  // second its visibility, where 0 would hide it. Here the caret is visible after the five
  // letters.
  QInputMethodEvent preedit("zhong", {{QInputMethodEvent::Cursor, 5, 1, QVariant()}});
  QApplication::sendEvent(host, &preedit);
  EXPECT_EQ(view->markedText(), "zhong");
  EXPECT_TRUE(host->inputMethodQuery(Qt::ImEnabled).toBool());
  const QRectF inWidget = host->inputMethodQuery(Qt::ImCursorRectangle).toRectF();
  EXPECT_GT(inWidget.left(), 20);
  // A default QInputMethodEvent has an empty composition, so this one event both clears "zhong"
  // and enters 中.
  QInputMethodEvent commit;
  commit.setCommitString(QString::fromUtf8("中"));
  QApplication::sendEvent(host, &commit);
  EXPECT_EQ(view->text(), QString::fromUtf8("ab中"));
}

TEST_F(InputMethodTest, TextFieldCommitsThroughItsDelegate) {
  struct FieldHooks : TextFieldDelegate {
    bool shouldChangeCharactersInRange(TextField&, TextRange range, const QString& s) override {
      replacements.push_back(s.toStdString());
      return true;
    }
    std::vector<std::string> replacements;
  } fieldHooks;
  auto* field = ui.root().addSubview(std::make_unique<TextField>(QRectF(20, 300, 300, 36)));
  field->setDelegate(&fieldHooks);
  field->setPlaceholder("搜索");
  // The field takes over as first responder from the fixture's view, so the events below reach the
  // field.
  ASSERT_TRUE(field->becomeFirstResponder());
  ui.inputMethod("sou", 3);
  EXPECT_EQ(field->debugDescription().find("placeholder"), std::string::npos)
      << "the composition covers the placeholder's place";
  EXPECT_TRUE(fieldHooks.replacements.empty());
  ui.inputMethod("", 0, QString::fromUtf8("搜"));
  EXPECT_EQ(field->text(), QString::fromUtf8("搜"));
  EXPECT_EQ(fieldHooks.replacements, (std::vector<std::string>{"搜"}));
  // fieldHooks is destroyed at the end of this body while the field lives on in the fixture's
  // driver, so the field has to let go of it first.
  field->setDelegate(static_cast<TextFieldDelegate*>(nullptr));
}

// Checks the placeholder through both ways a view can become empty or filled, typing and setText.
// While it shows, text() and length() still report an empty view.
TEST_F(InputMethodTest, PlaceholderShowsOnlyWhileEmptyAndIsNeverText) {
  view->setPlaceholder("说点什么…");
  EXPECT_TRUE(view->isShowingPlaceholder());
  EXPECT_EQ(view->text(), "");
  EXPECT_NE(ui.dump(view).find("placeholder=\"说点什么…\""), std::string::npos);
  ui.typeText("a");
  EXPECT_FALSE(view->isShowingPlaceholder());
  ui.deleteBackward();
  EXPECT_TRUE(view->isShowingPlaceholder());
  view->setText("x");
  EXPECT_FALSE(view->isShowingPlaceholder());
  view->setText("");
  EXPECT_TRUE(view->isShowingPlaceholder());
  EXPECT_EQ(view->length(), 0u);
}

TEST_F(InputMethodTest, Screenshot) {
  ui.root().setBackgroundColor(QColor(237, 237, 237));
  // The input bar along the bottom, above the home indicator's area.
  auto* bar = ui.root().insertSubview(std::make_unique<View>(QRectF(0, 708, 375, 104)), 0);
  // The bar went in at index 0, behind the text view that SetUp had already added; on top it would
  // cover the text.
  bar->setBackgroundColor(QColor(247, 247, 247));
  auto* line = bar->addSubview(std::make_unique<View>(QRectF(0, 0, 375, 0.5)));
  line->setBackgroundColor(QColor(200, 200, 200));
  view->setFrame(QRectF(10, 718, 355, 44));
  view->setCornerRadius(6);
  view->setTextContainerInset({12, 8, 10, 8});
  TextAttributes font;
  font.font = FontAliases::shared().systemFont(17);
  AttributedString text(QString::fromUtf8("好的"), font);
  TextAttachment smile;
  smile.image = Image::filled(QColor(255, 196, 0), {20, 20}, 2);
  smile.bounds = QRectF(0, -4, 20, 20);
  smile.payload = std::string("[微笑]");
  text.append(AttributedString::withAttachment(smile, font));
  view->setAttributedText(text);
  // Caret position 3 lies after "ni'", so the picture shows the caret inside the composition and
  // not at its end.
  ui.inputMethod("ni'hao", 3);
  ASSERT_TRUE(ui.saveScreenshot("platform", "ime-preedit"));
}

}  // namespace
}  // namespace ovra::platform

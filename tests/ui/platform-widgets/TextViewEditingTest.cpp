/*
 * Runs a text view through setter calls and driver input, and checks its text, selection,
 * scrolling and delegate hooks. The fixture gives each test a 300 by 80 view that is already first
 * responder, with a delegate that logs its hooks as strings so that their order can be compared.
 * The log is cleared once focus is taken, and tests clear it again after their own setup, so what
 * is left belongs to the edit under test. Setter calls emit textChanged without reaching the
 * delegate; typing, deleting and Return ask it first and report afterwards.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/TextView.h"
#include "tests/support/ui/InkBox.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {

// Records every hook in order; can veto edits.
class RecordingDelegate : public TextViewDelegate {
 public:
  // Logs the question before answering it, so a refused edit still leaves a "should" entry. The
  // range counts UTF-16 units: deleting an emoji that follows "a" logs 1,2.
  bool shouldChangeTextInRange(TextView& tv, TextRange range, const QString& text) override {
    calls.push_back("should " + std::to_string(range.location) + "," +
                    std::to_string(range.length) + " \"" + text.toStdString() + "\"");
    // Read on every call, so a test can do its setup first and start refusing later.
    return !veto;
  }
  // Logs the text as the hook finds it, which shows that the edit has already been applied by
  // then.
  void textViewDidChange(TextView& tv) override {
    calls.push_back("didChange \"" + tv.text().toStdString() + "\"");
  }
  // Logs only the location; two selections that differ in length alone give the same entry.
  void textViewDidChangeSelection(TextView& tv) override {
    calls.push_back("selection " + std::to_string(tv.selectedRange().location));
  }
  void textViewDidBeginEditing(TextView&) override { calls.push_back("begin"); }
  std::vector<std::string> calls;
  bool veto = false;
};

class TextViewEditingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view = ui.root().addSubview(std::make_unique<TextView>(QRectF(0, 0, 300, 80)));
    view->setDelegate(&delegate);
    // A fatal failure in SetUp makes the test body be skipped, so no test runs on an unfocused
    // view.
    ASSERT_TRUE(view->becomeFirstResponder());
    delegate.calls.clear();
  }
  RecordingDelegate delegate;  // outlives the driver's views
  test::UiTestDriver ui;
  // Borrowed: the unique_ptr went to the root view, which belongs to ui.
  TextView* view = nullptr;
};

TEST_F(TextViewEditingTest, ProgrammaticChangesCallNoDelegate) {
  int changes = 0;
  QObject::connect(view, &TextView::textChanged, [&] { ++changes; });
  view->setText("hello");
  view->setAttributedText(AttributedString("world"));
  // The third change: range {0, 1} covers the "w" of "world", which becomes "World".
  view->replaceProgrammatically({0, 1}, AttributedString("W"));
  EXPECT_EQ(view->text(), "World");
  EXPECT_TRUE(delegate.calls.empty());
  EXPECT_EQ(changes, 3);
}

TEST_F(TextViewEditingTest, TypedTextAsksFirstAndReportsAfter) {
  view->setText("ab");
  // Puts the caret between "a" and "b", so the typed "X" goes in at 1 and the caret ends at 1 + 1
  // = 2.
  view->setSelectedRange({1, 0});
  delegate.calls.clear();
  ASSERT_TRUE(ui.typeText("X"));
  EXPECT_EQ(view->text(), "aXb");
  EXPECT_EQ(view->selectedRange(), (TextRange{2, 0}));
  // The whole log is compared, so an extra hook fails the test as much as a wrong order: question,
  // text change, then selection.
  const std::vector<std::string> expected = {"should 1,0 \"X\"", "didChange \"aXb\"",
                                             "selection 2"};
  EXPECT_EQ(delegate.calls, expected);
}

TEST_F(TextViewEditingTest, DeletionAndReturnGoThroughTheHook) {
  // The test relies on the caret standing at the end after setText: "a" is one unit and the emoji
  // two, so the deletion starts from 3 and covers 1 to 3.
  view->setText("a😀");
  delegate.calls.clear();
  ASSERT_TRUE(ui.deleteBackward());
  EXPECT_EQ(view->text(), "a");
  ASSERT_FALSE(delegate.calls.empty());
  EXPECT_EQ(delegate.calls[0], "should 1,2 \"\"");  // the whole surrogate pair
  delegate.calls.clear();
  ui.pressKey(Qt::Key_Return);
  ASSERT_FALSE(delegate.calls.empty());
  EXPECT_EQ(delegate.calls[0], "should 1,0 \"\n\"");
  EXPECT_EQ(view->text(), "a\n");
}

TEST_F(TextViewEditingTest, ReturnKeyEnabledAutomaticallyOnlyWithText) {
  view->setEnablesReturnKeyAutomatically(true);
  // On an empty text the key is swallowed before the delegate is asked, so not even a "should"
  // entry appears.
  ui.pressKey(Qt::Key_Return);
  EXPECT_TRUE(delegate.calls.empty()) << "an empty text has nothing to return";
  EXPECT_EQ(view->text(), "");
  ui.typeText("a");
  delegate.calls.clear();
  ui.pressKey(Qt::Key_Return);
  ASSERT_FALSE(delegate.calls.empty());
  EXPECT_EQ(delegate.calls[0], "should 1,0 \"\n\"");
}

TEST_F(TextViewEditingTest, VetoedEditChangesNothing) {
  view->setText("keep");
  // Selects the "ee" of "keep", so typing, deleting and cutting all have something they would
  // change.
  view->setSelectedRange({1, 2});
  delegate.veto = true;
  delegate.calls.clear();
  int changes = 0;
  QObject::connect(view, &TextView::textChanged, [&] { ++changes; });
  struct Edit {
    const char* name;
    std::function<void()> run;
  };
  // The edits run one after another on the same view with no reset, so each check below is also
  // the starting condition of the next edit. What paste would insert depends on the clipboard, so
  // no edit is required to have asked the delegate.
  const Edit edits[] = {
      {"type", [&] { ui.typeText("zz"); }},
      {"delete", [&] { ui.deleteBackward(); }},
      {"return", [&] { ui.pressKey(Qt::Key_Return); }},
      {"cut", [&] { view->cut(); }},
      {"paste", [&] { view->paste(); }},
  };
  for (const Edit& e : edits) {
    e.run();
    EXPECT_EQ(view->text(), "keep") << e.name;
    EXPECT_EQ(view->selectedRange(), (TextRange{1, 2})) << e.name;
  }
  EXPECT_EQ(changes, 0);
  // rfind from position 0 can only match at the start, so this is a prefix test: a "didChange" or
  // "selection" entry would give npos.
  for (const std::string& call : delegate.calls) EXPECT_EQ(call.rfind("should", 0), 0u) << call;
}

TEST_F(TextViewEditingTest, TypingWithoutFirstResponderDoesNothing) {
  ASSERT_TRUE(view->resignFirstResponder());
  EXPECT_FALSE(ui.typeText("x"));
  EXPECT_EQ(view->text(), "");
}

TEST_F(TextViewEditingTest, CopyCutPasteUseTheClipboard) {
  view->setText("hello world");
  // Units 6 to 10 are "world"; the cut leaves "hello " with its trailing space.
  view->setSelectedRange({6, 5});
  view->cut();
  EXPECT_EQ(view->text(), "hello ");
  // Moves the caret to the front, so the paste lands somewhere other than where the text was cut.
  view->setSelectedRange({0, 0});
  view->paste();
  EXPECT_EQ(view->text(), "worldhello ");
}

TEST_F(TextViewEditingTest, ClosestPositionFollowsThePoint) {
  view->setText("abcdef");
  // A round trip: the centre of the caret drawn for 3 must map back to 3. The two points after it
  // lie outside the text and are clamped to its start, 0, and its length, 6.
  const QRectF caret = view->caretRectForPosition(3);
  EXPECT_EQ(view->closestPositionToPoint(caret.center()), 3u);
  EXPECT_EQ(view->closestPositionToPoint({0, 0}), 0u);
  EXPECT_EQ(view->closestPositionToPoint({299, 70}), 6u);
}

// A text scrolled to its end that gets shorter, or a view that gets taller, leaves no offset
// past the content's end: the caret and the placeholder show in the visible part at once.
TEST_F(TextViewEditingTest, ShorterTextOrTallerViewLeavesNoOffsetPastTheEnd) {
  QStringList twelve;
  for (int i = 1; i <= 12; ++i) twelve << QString("line %1").arg(i);
  view->setPlaceholder("Type here");
  view->setPlaceholderColor(QColor(90, 90, 90));
  struct Case {
    const char* name;
    std::function<void()> change;
    double height;  // of the view afterwards
  };
  const Case cases[] = {
      {"emptied", [&] { view->setText(QString()); }, 80},
      {"last ten lines removed",
       [&] {
         view->replaceProgrammatically({12, view->length() - 12}, AttributedString());
       },
       80},
      {"made taller than its text", [&] { view->setFrame(QRectF(0, 0, 300, 400)); }, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from the same state. The frame has to shrink back before the scroll, as an
    // earlier case may have left the view at another height.
    view->setFrame(QRectF(0, 0, 300, 80));
    view->setScrollEnabled(true);
    view->setText(twelve.join('\n'));
    view->scrollRangeToVisible({view->length(), 0});
    // Proves the view really is scrolled down; from an offset of 0 the checks below could pass
    // without anything having been corrected.
    ASSERT_GT(view->contentOffset().y(), 100);
    c.change();
    ui.layout();
    EXPECT_GE(view->contentOffset().y(), view->minimumContentOffset().y());
    EXPECT_LE(view->contentOffset().y(), view->maximumContentOffset().y());
    EXPECT_EQ(view->bounds().height(), c.height);
    const QRectF caret = view->caretRectForPosition(view->selectedRange().location);
    EXPECT_TRUE(view->bounds().contains(caret)) << "the caret is in the visible part";
  }
  // The emptied view draws its placeholder in its first line.
  view->setFrame(QRectF(0, 0, 300, 80));
  // The emptied case again, this time rendered straight after the change with no layout call in
  // between.
  view->setText(twelve.join('\n'));
  view->scrollRangeToVisible({view->length(), 0});
  view->setText(QString());
  const QImage shot = ui.render(view, 2);
  EXPECT_FALSE(test::inkIn(shot, QRectF(0, 8, 300, 16)).isEmpty()) << "the placeholder shows";
}

TEST_F(TextViewEditingTest, ContentGrowsWithLines) {
  view->setText("one");
  const double one = view->sizeThatFits({300, 0}).height();
  view->setText("one\ntwo\nthree");
  // Compares growth rather than exact sizes: if one line fitted in 36, three would have to exceed
  // 2.5 * (36 - 16) = 50. The height of 0 passed in does not cap the result.
  EXPECT_GT(view->sizeThatFits({300, 0}).height(), 2.5 * (one - 16));
}

}  // namespace
}  // namespace ovra::platform

// Emoji pictures in a text view: inserted at the caret, restored from codes, read back,
// copied and cut as codes; the emoji delegate may veto an insertion.
#include "OvraClientKit/ThirdLibs/Category/UITextView/TextViewYodEmotion.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "OvraClientKit/Chat/Model/YodEmotion.h"
#include "OvraClientKit/Chat/Tool/SWEmotion/SWEmotionTextViewDelegate.h"
#include "OvraClientKit/Chat/Tool/SWEmotion/SWTextAttachment.h"
#include "OvraClientKit/Chat/View/chatBox/NoxFaceManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/WorkMeter.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/TextView.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra {
namespace {

using platform::TextView;

// One object plays both roles, the text view's own delegate and the emoji delegate, so a test can
// compare the text that was proposed with the changes that were in the end reported.
class CountingDelegate : public platform::TextViewDelegate, public SWEmotionTextViewDelegate {
 public:
  void textViewDidChange(TextView&) override { ++changes; }
  bool sw_emotionTextViewShouldChangeToAttributedText(
      TextView&, const platform::AttributedString& p) override {
    // The proposal is recorded before the answer is given, so a vetoed insertion still leaves its
    // text here for the test to check.
    proposed = p.string();
    return allow;
  }
  int changes = 0;
  bool allow = true;
  QString proposed;
};

// Only the name is filled in; the other fields keep their defaults, so these tests show that the
// name alone is enough to insert a picture.
YodEmotion emotion(const char* name) {
  YodEmotion e;
  e.face_name = name;
  return e;
}

class EmotionTextViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NoxFaceManager::resetForTesting();
    tv = ui.root().addSubview(std::make_unique<TextView>(QRectF(10, 100, 300, 80)));
    tv->setFont(platform::FontAliases::shared().font("PingFangSC-Regular", 16));
    tv->setDelegate(&delegate);
    // The emoji delegate is set through a free function beside the view's ordinary delegate. Both
    // slots point at the same fixture member here, but they are independent.
    setSw_emoticonDelegate(*tv, &delegate);
    token = platform::NotificationCenter::defaultCenter().observe(
        kTextViewTextDidChangeNotification, [this](const platform::Notification&) { ++posted; });
  }
  test::UiTestDriver ui;
  // Borrowed: SetUp hands the unique_ptr to the root view and keeps only the pointer that
  // addSubview returns.
  TextView* tv = nullptr;
  CountingDelegate delegate;
  platform::ObserverToken token;
  int posted = 0;
};

TEST_F(EmotionTextViewTest, InsertingReplacesTheSelectionAndPutsTheCaretAfterThePicture) {
  tv->setText("abcdef");
  // Ranges are start and length, so {2, 2} selects "cd", the part the picture must replace.
  tv->setSelectedRange({2, 2});
  sw_insertEmoticon(*tv, emotion("[微笑]"));
  EXPECT_EQ(tv->text(), QStringLiteral("ab\uFFFCef"));
  // A picture takes one character, U+FFFC, however long its code is. It lands at index 2, so the
  // caret goes to 3 and not to 6, where the four characters of "[微笑]" would have put it.
  EXPECT_EQ(tv->selectedRange(), (platform::TextRange{3, 0}));
  EXPECT_EQ(transalteAllEmoticonsToNormalString(*tv), "ab[微笑]ef");
  // Replacing a selection counts as a single change: one notification and one delegate call, not
  // one pair for the deletion and another for the insertion.
  EXPECT_EQ(posted, 1);
  EXPECT_EQ(delegate.changes, 1);
  const auto pictures = tv->attributedText().attachments();
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_FALSE(pictures[0].second->image.isNull());
  EXPECT_EQ(pictures[0].second->bounds.width(), pictures[0].second->bounds.height());
}

TEST_F(EmotionTextViewTest, AVetoOrAnEmptyNameLeavesTheViewAsItWasAndPostsNothing) {
  tv->setText("abc");
  tv->setSelectedRange({1, 0});
  delegate.allow = false;
  sw_insertEmoticon(*tv, emotion("[微笑]"));
  // The delegate is shown the whole text as it would become, not just the inserted piece: "abc"
  // with the caret at 1 is proposed as "a", the picture, "bc".
  EXPECT_EQ(delegate.proposed, QStringLiteral("a\uFFFCbc"));
  // The veto is lifted so that only the empty name can be what stops the second insertion.
  delegate.allow = true;
  sw_insertEmoticon(*tv, emotion(""));
  EXPECT_EQ(tv->text(), "abc");
  EXPECT_EQ(tv->selectedRange(), (platform::TextRange{1, 0}));
  EXPECT_EQ(posted, 0);
  EXPECT_EQ(delegate.changes, 0);
}

TEST_F(EmotionTextViewTest, RestoringShowsEveryCatalogueCodeAsAPictureAndKeepsUnknownWords) {
  transalteStringEmoticonAttributedWithString(*tv, "[微笑]你好[大笑]x[微笑][不存在的]");
  EXPECT_EQ(tv->text(), QStringLiteral("\uFFFC你好\uFFFCx\uFFFC[不存在的]"));
  const auto pictures = tv->attributedText().attachments();
  ASSERT_EQ(pictures.size(), 3u);
  // Pictures come in text order and each carries the code it stands for, which is how the reading
  // back below can rebuild the draft exactly.
  EXPECT_EQ(SWTextAttachment::chs(*pictures[0].second), "[微笑]");
  EXPECT_EQ(SWTextAttachment::chs(*pictures[1].second), "[大笑]");
  EXPECT_EQ(SWTextAttachment::chs(*pictures[2].second), "[微笑]");
  EXPECT_EQ(transalteAllEmoticonsToNormalString(*tv), "[微笑]你好[大笑]x[微笑][不存在的]");
  // Three pictures are restored in one step, so listeners hear of one change, not of three.
  EXPECT_EQ(posted, 1);
  EXPECT_EQ(delegate.changes, 1);
}

TEST_F(EmotionTextViewTest, RestoringOneCodeTwiceGivesTwoPicturesAndText) {
  transalteStringEmoticonAttributedWithString(*tv, "a[微笑][微笑][朋友]");
  EXPECT_EQ(tv->text(), QStringLiteral("a\uFFFC\uFFFC[朋友]"));
  EXPECT_EQ(tv->attributedText().attachments().size(), 2u);
  // Side by side the two pictures may share one run; both still read back.
  EXPECT_EQ(transalteEmoticonAttributedString(tv->attributedText()), "a[微笑][微笑][朋友]");
  // A picture ending a line reads back once, before its line break.
  transalteStringEmoticonAttributedWithString(*tv, "a[微笑]\n[大笑]\n\nb");
  // The view still held two pictures from the first draft. Finding two and not four shows that
  // restoring replaces the old content instead of adding to it.
  EXPECT_EQ(tv->attributedText().attachments().size(), 2u);
  EXPECT_EQ(transalteEmoticonAttributedString(tv->attributedText()), "a[微笑]\n[大笑]\n\nb");
}

// A code is a bracketed word of the catalogue: brackets around it, inside or beside it leave
// it a code; a word the catalogue lacks stays text.
TEST_F(EmotionTextViewTest, RestoringFindsCodesAmongOtherBrackets) {
  struct Case {
    const char* draft;
    const char* shown;  // "@" for each picture
  };
  // A code runs from the nearest opening bracket to the closing one. In "[微笑[大笑]" the first
  // bracket is never closed, so "[微笑" stays text and only "[大笑]" becomes a picture. In "[微[笑]" the
  // innermost word is "[笑]", which is expected to stay text.
  const Case cases[] = {
      {"[[微笑]", "[@"},
      {"[微笑]]", "@]"},
      {"[微[笑]", "[微[笑]"},
      {"[[微笑]][大笑]", "[@]@"},
      {"][微笑][", "]@["},
      {"[微笑[大笑]", "[微笑@"},
      {"[]", "[]"},
      {"[微笑][大笑][微笑]", "@@@"},
      {"[不存在]", "[不存在]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.draft);
    tv->setText(QString());
    transalteStringEmoticonAttributedWithString(*tv, QString::fromUtf8(c.draft));
    // The "@" in the expected text is turned into U+FFFC here, so no draft in the table may hold
    // an "@" of its own.
    EXPECT_EQ(tv->text(), QString::fromUtf8(c.shown).replace(u'@', QChar(0xFFFC)));
    EXPECT_EQ(transalteAllEmoticonsToNormalString(*tv), QString::fromUtf8(c.draft));
  }
}

// Counted, not timed: a draft holding every code of the catalogue reads its text about as
// often as a draft of one code does, not once for each code.
TEST_F(EmotionTextViewTest, RestoringReadsTheDraftOnceWhateverCodesItHolds) {
  const auto catalogue = NoxFaceManager::customEmotion();
  // The catalogue must be large for the comparison to tell anything: with 20 codes, a pass over
  // the text for each distinct code would cost about twenty times the single-code draft, far
  // beyond the factor of two allowed below.
  ASSERT_TRUE(catalogue && catalogue->size() >= 20);
  // Both drafts hold 200 codes, each followed by one plain character. They differ in variety: one
  // repeats the first code, the other cycles through the catalogue.
  const auto scanned = [&](bool everyCode) {
    QString draft;
    for (std::size_t i = 0; i < 200; ++i) {
      draft +=
          QString::fromStdString((*catalogue)[everyCode ? i % catalogue->size() : 0]->face_name);
      draft += QStringLiteral("好");
    }
    // The view is cleared before the first snapshot, so that the work of clearing is not counted
    // as part of the restore.
    tv->setText(QString());
    const auto before = platform::WorkMeter::snapshot();
    transalteStringEmoticonAttributedWithString(*tv, draft);
    return (platform::WorkMeter::snapshot() - before).textScanned;
  };
  const std::int64_t one = scanned(false);
  const std::int64_t every = scanned(true);
  // Without this check a meter that counted nothing would pass, since 0 is not more than twice 0.
  EXPECT_GT(one, 0);
  EXPECT_LE(every, 2 * one) << catalogue->size() << " codes";
}

TEST_F(EmotionTextViewTest, RestoringAnEmptyTextChangesNothing) {
  tv->setText("keep");
  transalteStringEmoticonAttributedWithString(*tv, "");
  EXPECT_EQ(tv->text(), "keep");
  EXPECT_EQ(posted, 0);
}

TEST_F(EmotionTextViewTest, CopyAndCutOfAMiddleSelectionWriteCodes) {
  transalteStringEmoticonAttributedWithString(*tv, "12[微笑]34[大笑]56");
  // "12☺34☺56": select "2☺34☺5".
  tv->setSelectedRange({1, 6});
  tv->copy();
  EXPECT_EQ(platform::Pasteboard::general().string(), "2[微笑]34[大笑]5");
  // The copied text is wiped so that the string checked after the cut can only have come from the
  // cut.
  platform::Pasteboard::general().setString("");
  tv->becomeFirstResponder();
  // Indices 2 to 4 hold the first picture and "34"; the picture counts as one character of the
  // three.
  tv->setSelectedRange({2, 3});
  tv->cut();
  EXPECT_EQ(platform::Pasteboard::general().string(), "[微笑]34");
  EXPECT_EQ(transalteAllEmoticonsToNormalString(*tv), "12[大笑]56");
}

TEST_F(EmotionTextViewTest, PastedCodesStayTextAndReadBackLikePictures) {
  tv->becomeFirstResponder();
  platform::Pasteboard::general().setString("x[微笑]");
  tv->paste();
  EXPECT_EQ(tv->text(), "x[微笑]");
  EXPECT_TRUE(tv->attributedText().attachments().empty());
  const QString pasted = transalteAllEmoticonsToNormalString(*tv);
  tv->setText("");
  // The same content is now built by typing and inserting: "x" moves the caret from 0 to 1, and
  // the picture goes in after it. Both ways must read back as the same string.
  tv->setSelectedRange({0, 0});
  tv->insertText("x");
  sw_insertEmoticon(*tv, emotion("[微笑]"));
  EXPECT_EQ(transalteAllEmoticonsToNormalString(*tv), pasted);
}

TEST_F(EmotionTextViewTest, TheEmojiDelegateGoesWithItsViewAndIsNotOwned) {
  auto other = std::make_unique<TextView>();
  EXPECT_EQ(sw_emoticonDelegate(*other), nullptr);
  EXPECT_EQ(sw_emoticonDelegate(*tv), &delegate);
  {
    auto temporary = std::make_unique<TextView>();
    setSw_emoticonDelegate(*temporary, &delegate);
  }
  // This view may be given the memory the destroyed one had. If the delegate were remembered by
  // address and not dropped with its view, the old entry could turn up here.
  auto again = std::make_unique<TextView>();
  EXPECT_EQ(sw_emoticonDelegate(*again), nullptr);
}

}  // namespace
}  // namespace ovra

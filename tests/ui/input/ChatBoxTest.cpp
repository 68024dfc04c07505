// The input bar under its controller, driven by real touches and keys: the state switches
// with the boards they bring, texts sent with Return and the board's send key (codes in
// order), the 5000 cut, growth to five lines, font emoji drawn like the pictures beside them,
// mentions, typing hints, keys and input-method commits through the scene, and hold-to-talk on
// the synthetic microphone.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <filesystem>
#include <string>
#include <vector>

#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/Model/YodEmotion.h"
#include "OvraClientKit/Chat/Tool/NoxMediaPaths.h"
#include "OvraClientKit/Chat/Tool/NoxRecordManager.h"
#include "OvraClientKit/Chat/View/chatBox/NoxChatBox.h"
#include "OvraClientKit/Chat/View/chatBox/NoxChatBoxMoreView.h"
#include "OvraClientKit/Chat/View/chatBox/NoxChatBoxMoreViewItem.h"
#include "OvraClientKit/Chat/View/chatBox/NoxFaceManager.h"
#include "OvraClientKit/Chat/ViewController/KoxChatBoxViewController.h"
#include "OvraClientKit/Chat/ViewController/KoxChatBoxViewControllerDelegate.h"
#include "OvraClientKit/ThirdLibs/Category/UITextView/TextViewYodEmotion.h"
#include "OvraClientKit/ThirdLibs/QEmotionBoard/QEmotionBoardView.h"
#include "platform/foundation/AppLifecycle.h"
#include "platform/media/audio/AudioInput.h"
#include "platform/media/audio/SyntheticAudioInput.h"
#include "platform/media/device/MediaAuthorization.h"
#include "platform/ui/Button.h"
#include "platform/ui/Hud.h"
#include "platform/ui/KeyboardService.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/TextView.h"
#include "tests/support/media-video/MediaTestSupport.h"
#include "tests/support/ui/InkBox.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/input/InputAreaHost.h"
#include "tests/unit/foundation/TempDir.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Turns delegate calls into list entries that a test compares after driving the bar. Voice steps
// and board actions share events, so their order relative to each other can be checked, while
// heights, texts and deleted mentions have lists of their own.
class Recorder : public KoxChatBoxViewControllerDelegate {
 public:
  void chatBoxViewControllerDidChangeChatBoxHeight(KoxChatBoxViewController&, double h) override {
    heights.push_back(h);
  }
  void chatBoxViewControllerDidChangeChatBoxTextViewHeight(KoxChatBoxViewController&,
                                                           double h) override {
    textHeights.push_back(h);
  }
  void chatBoxViewControllerSendTextMessage(KoxChatBoxViewController&,
                                            const std::string& text) override {
    texts.push_back(text);
  }
  void chatBoxViewControllerSendVoiceMessage(KoxChatBoxViewController&,
                                             const std::string& path) override {
    // Entered twice: events shows where the send falls among the other steps, voices keeps the
    // path for looking at the file.
    events.push_back("send");
    voices.push_back(path);
  }
  void voiceDidStartRecording() override { events.push_back("start"); }
  void voiceRecordSoShort() override { events.push_back("short"); }
  void voiceWillDragout(bool inside) override {
    // An entry equal to the last one is dropped, so two moves outside in a row leave a single
    // "out" and the list shows only changes of side.
    if (events.empty() || events.back() != (inside ? "in" : "out"))
      events.push_back(inside ? "in" : "out");
  }
  void voiceDidCancelRecording() override { events.push_back("cancel"); }
  void chatBoxViewControllerDeleteATSymbol(KoxChatBoxViewController&, const std::string& text,
                                           platform::TextRange range) override {
    deletedMentions.push_back(text);
  }
  void chatBoxViewControllerSenderFile(KoxChatBoxViewController&, std::int64_t index) override {
    events.push_back("file " + std::to_string(index));
  }
  void chatBoxViewControllerZhuanRenGong(KoxChatBoxViewController&, std::int64_t index) override {
    events.push_back("agent " + std::to_string(index));
  }
  void chatBoxViewControllerCloseChat(KoxChatBoxViewController& box, std::int64_t index) override {
    // The status is read during the call, which shows what state the bar was in when the host
    // heard of the close.
    events.push_back("close " + std::to_string(index) + " status " +
                     std::to_string(box.chatBox()->status()));
  }
  void chatBoxViewControllerItem(KoxChatBoxViewController&, NoxChatBoxMoreViewItem& item) override {
    events.push_back("host " + item.title().toStdString());
  }
  void chatBoxViewControllerSendGifImageMessage(KoxChatBoxViewController&, const platform::Image&,
                                                const std::string& path) override {
    // Only the file name is kept, so expectations do not depend on the folder the resource lies
    // in.
    events.push_back("gif " + fs::path(path).filename().string());
  }
  std::vector<double> heights, textHeights;
  std::vector<std::string> texts, voices, events, deletedMentions;
};

// Records every switch the bar reports, then acts as the controller does.
class RecordingBox : public KoxChatBoxViewController {
 public:
  void chatBoxChangeStatusForm(NoxChatBox& bar, std::int64_t from, std::int64_t to) override {
    // Noted before the base class acts, so any switch the base class causes in turn comes later in
    // the list and front() is the one that started it.
    switches.emplace_back(from, to);
    KoxChatBoxViewController::chatBoxChangeStatusForm(bar, from, to);
  }
  std::vector<std::pair<std::int64_t, std::int64_t>> switches;
  // The picker and the camera are only noted by name. The base class is not called, so nothing
  // opens during a test.
  void presentPhotoPicker() override { opened.push_back("album"); }
  void presentCamera() override { opened.push_back("camera"); }
  std::vector<std::string> opened;
};

// The screen above the input area: the router events that reach it.
class EventHost : public platform::ViewController {
 public:
  void routerEvent(const std::string& name, const platform::AnyMap&) override {
    events.push_back(name);
  }
  std::vector<std::string> events;
};

// Mounts a RecordingBox under an EventHost in a fresh driver, with d as its delegate. Tests act
// through touches, keys or direct calls on the bar, then read d, box->switches, host->events and
// hints.
class ChatBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::KeyboardService::shared().resetForTesting();
    // The sender is a static hook that captures this fixture. TearDown() replaces it with an empty
    // one, so that no later hint calls into a fixture that is gone.
    NoxChatBox::setInputHintSenderForTesting([this](const std::string& t) { hints.push_back(t); });
    host = std::make_shared<EventHost>();
    ui.setRootViewController(host);
    box = std::make_shared<RecordingBox>();
    test::mountInputArea(*host, box, &d);
    box->viewWillAppear(false);
    ui.advance(400ms);
    bar = box->chatBox();
    ui.layout();
  }
  void TearDown() override {
    NoxChatBox::setInputHintSenderForTesting({});
    platform::KeyboardService::shared().resetForTesting();
  }
  // The layout comes first because the centre is computed from current frames. The 400 ms
  // afterwards let boards and keyboard finish moving, so two calls never make a quick double tap;
  // a test that wants one calls ui.tap() itself.
  void tap(platform::View* v) {
    ui.layout();
    ui.tap(test::centreInWindow(v));
    ui.advance(400ms);
  }
  void focus() {
    bar->textView()->becomeFirstResponder();
    ui.drain();
  }
  // A board counts as shown when it sits directly in the controller's view. One that is null or
  // has been taken out counts as not shown.
  bool boardShown(platform::View* board) { return board && board->superview() == box->view(); }

  // Recordings, drafts and media of this process only.
  platform::testing::TempDir sandbox;
  test::UiTestDriver ui;
  std::shared_ptr<EventHost> host;
  std::shared_ptr<RecordingBox> box;
  Recorder d;
  // Borrowed from box: a test that lets go of box and host must not use it afterwards.
  NoxChatBox* bar = nullptr;
  std::vector<std::string> hints;
};

// In the table 0 is hold-to-talk, 1 the emoji board, 2 the more board and 3 typing. A button
// pressed in its own state leads back to typing, as in {1, Face, 3}, except that voice goes from 0
// to 3 and from anywhere else to 0. Switches that end where they began are reported too: {3,
// Switch, 3} expects (3, 3), and state 4 stays at 4.
TEST_F(ChatBoxTest, ButtonsSwitchStatesWithTheirBoardsAndReports) {
  platform::KeyboardService::shared().setHeight(336);
  enum Action { Voice, Face, More, Switch };
  struct Case {
    NoxChatBoxStatus old;
    Action action;
    NoxChatBoxStatus now;
  };
  const std::vector<Case> cases = {
      {0, Voice, 3}, {0, Face, 1}, {0, More, 2}, {0, Switch, 3},  //
      {1, Voice, 0}, {1, Face, 3}, {1, More, 2}, {1, Switch, 3},  //
      {2, Voice, 0}, {2, Face, 1}, {2, More, 3}, {2, Switch, 3},  //
      {3, Voice, 0}, {3, Face, 1}, {3, More, 2}, {3, Switch, 3},  //
      {4, Voice, 0}, {4, Face, 1}, {4, More, 2}, {4, Switch, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("old " + std::to_string(c.old) + " action " + std::to_string(c.action));
    // Start from typing with the keyboard up, then reach the old state as a visitor would.
    if (bar->status() != 3) bar->switchTextEditing();
    focus();
    ui.advance(400ms);
    if (c.old == 0) tap(bar->voiceButton());
    if (c.old == 1) tap(bar->faceButton());
    if (c.old == 2) tap(bar->moreButton());
    if (c.old == 4) {
      // Only the short-video view sets it, with the keyboard down.
      box->resignFirstResponder();
      ui.advance(400ms);
      bar->setStatus(4);
    }
    ASSERT_EQ(bar->status(), c.old);
    // The way to the old state reported switches of its own. They are dropped so that front()
    // belongs to the action under test.
    box->switches.clear();
    if (c.action == Voice) tap(bar->voiceButton());
    if (c.action == Face) tap(bar->faceButton());
    if (c.action == More) tap(bar->moreButton());
    if (c.action == Switch) {
      bar->switchTextEditing();
      ui.advance(400ms);
    }
    EXPECT_EQ(bar->status(), c.now);
    ASSERT_FALSE(box->switches.empty());
    // Only the first report is compared; the action may lead to further ones.
    EXPECT_EQ(box->switches.front(), std::make_pair(c.old, c.now));
    EXPECT_EQ(boardShown(box->chatBoxFaceView()), c.now == 1);
    EXPECT_EQ(boardShown(box->chatBoxMoreView()), c.now == 2);
    // The talk button and the text view take turns: the button shows only in state 0, the text
    // view in all the others.
    EXPECT_EQ(bar->talkButton()->isHidden(), c.now != 0);
    EXPECT_EQ(bar->textView()->isHidden(), c.now == 0);
  }
}

// One long sequence in which each step starts from the state the step before it left, so steps
// can't be moved or removed alone. Heights reported to the delegate are the bar plus whatever
// stands below it.
TEST_F(ChatBoxTest, ControllerEdgeCases) {
  platform::KeyboardService::shared().setHeight(336);
  focus();
  ui.advance(400ms);
  ASSERT_FALSE(d.heights.empty());
  // The bar is 56 high and the keyboard 336, so typing reports 392.
  EXPECT_EQ(d.heights.back(), 56 + 336);
  // Keyboard frames of a board's height or less are ignored while typing.
  d.heights.clear();
  platform::KeyboardService::shared().setHeight(200);
  bar->textView()->resignFirstResponder();
  // Cleared again after the focus is given up, so that only reports caused by the new focus count.
  d.heights.clear();
  focus();
  EXPECT_TRUE(d.heights.empty());
  platform::KeyboardService::shared().setHeight(336);
  bar->textView()->resignFirstResponder();
  focus();
  ui.advance(400ms);
  // Emoji from typing: bar + 258; a double tap ends typing with no board left behind.
  d.heights.clear();
  tap(bar->faceButton());
  EXPECT_EQ(d.heights.back(), 56 + 258);
  // Two taps with no time between them, unlike the tap() helper. By the table of the test above
  // the first goes from 1 to 3 and the second from 3 to 1, so the bar must end in state 1 with the
  // emoji board in place, although the first change had no time to finish.
  ui.tap(test::centreInWindow(bar->faceButton()));
  ui.tap(test::centreInWindow(bar->faceButton()));
  ui.advance(400ms);
  EXPECT_EQ(bar->status(), 1);
  EXPECT_TRUE(boardShown(box->chatBoxFaceView()));
  // More from emoji moves the board in with no report; emoji from more reports 314.
  d.heights.clear();
  tap(bar->moreButton());
  EXPECT_TRUE(boardShown(box->chatBoxMoreView()));
  EXPECT_FALSE(boardShown(box->chatBoxFaceView()));
  // The last height reported on the way from emoji to more is 56 + 258 = 314.
  EXPECT_EQ(d.heights.back(), 56 + 258);
  d.heights.clear();
  tap(bar->faceButton());
  // On the way back to emoji no height is reported; both boards leave the bar at the same place.
  EXPECT_TRUE(d.heights.empty());
  // Lowering in voice state sends nothing.
  tap(bar->voiceButton());
  d.heights.clear();
  box->resignFirstResponder();
  ui.advance(400ms);
  EXPECT_TRUE(d.heights.empty());
  // Router events raised inside the area end at its controller; the screen hears none.
  bar->routerEvent("SomethingElse", {});
  bar->routerEvent(std::string(HuvRouterEventVideoRecordExit), {});
  EXPECT_TRUE(host->events.empty()) << host->events.front();
}

// Return sends the text once and empties the box. A second Return on the empty box sends nothing
// more, yet still reports the height.
TEST_F(ChatBoxTest, ReturnSendsTextUnchangedAndEmptyReturnOnlyResets) {
  focus();
  // Mixes Chinese, a plain emoji, one with a skin tone, a bracketed code typed as letters, and
  // digits. The message has to match byte for byte, so none of these may be converted on the way.
  const QString typed = QString::fromUtf8("你好，客服 😀👍🏽 订单[微笑]12345");
  ASSERT_TRUE(ui.typeText(typed));
  d.heights.clear();
  ui.pressKey(Qt::Key_Return);
  ASSERT_EQ(d.texts.size(), 1u);
  EXPECT_EQ(d.texts[0], typed.toStdString());
  EXPECT_EQ(bar->textView()->text(), QString());
  ASSERT_FALSE(d.heights.empty());
  // The first height after Return is the bar alone, 56, with no keyboard or board added.
  EXPECT_EQ(d.heights.front(), 56);
  d.heights.clear();
  ui.pressKey(Qt::Key_Return);
  EXPECT_EQ(d.texts.size(), 1u);
  ASSERT_FALSE(d.heights.empty());
  EXPECT_EQ(d.heights.front(), 56);
  // One line of text: the text view's 40 and the 16 around it make up the bar's 56.
  EXPECT_EQ(bar->textView()->frame().height(), 40);
}

// Pictures 0, 1 and 2 go in, the delete button takes 2 out, "ok" is typed and picture 3 follows,
// so the message must be code 0, code 1, "ok", code 3. This shows that typing between two visits
// to the board lands after the pictures already there.
TEST_F(ChatBoxTest, BoardPicturesDeleteTypingAndSendGiveCodesInOrder) {
  const auto catalogue = NoxFaceManager::customEmotion();
  // Index 3 is used below, so at least four entries are needed.
  ASSERT_TRUE(catalogue && catalogue->size() > 3);
  bar->addNotification();
  tap(bar->faceButton());
  QEmotionBoardView* board = box->chatBoxFaceView();
  const auto& emotions = board->emotions();
  // Selections are handed straight to the controller, as the board's delegate call, and not made
  // by touch. The expected text takes its codes from the catalogue, so the board's list has to
  // have the same order.
  box->emotionViewDidSelectEmotion(*board, *emotions[0], 0);
  box->emotionViewDidSelectEmotion(*board, *emotions[1], 1);
  box->emotionViewDidSelectEmotion(*board, *emotions[2], 2);
  tap(board->deleteButton());
  focus();
  ui.typeText("ok");
  tap(bar->faceButton());
  box->emotionViewDidSelectEmotion(*board, *emotions[3], 3);
  tap(board->sendButton());
  ASSERT_EQ(d.texts.size(), 1u);
  const std::string expected =
      (*catalogue)[0]->face_name + (*catalogue)[1]->face_name + "ok" + (*catalogue)[3]->face_name;
  EXPECT_EQ(d.texts[0], expected);
  // Sending from the board leaves it up: the last height is still 56 + 258 = 314, not the bare 56.
  EXPECT_EQ(d.heights.back(), 56 + 258);
  // With Return the same text goes out the same way.
  transalteStringEmoticonAttributedWithString(*bar->textView(), QString::fromStdString(expected));
  focus();
  ui.pressKey(Qt::Key_Return);
  ASSERT_EQ(d.texts.size(), 2u);
  EXPECT_EQ(d.texts[1], expected);
  bar->removeNotification();
}

// A picture in the box is one unit of text, but it leaves the box as its code, both when copied
// and when sent.
TEST_F(ChatBoxTest, CopiedPicturesAreCodesAndPastedCodesSendAlike) {
  const auto catalogue = NoxFaceManager::customEmotion();
  ASSERT_TRUE(catalogue && catalogue->size() > 1);
  const QString a = QString::fromStdString((*catalogue)[0]->face_name);
  const QString b = QString::fromStdString((*catalogue)[1]->face_name);
  transalteStringEmoticonAttributedWithString(*bar->textView(), "x" + a + "y" + b + "z");
  focus();
  // The units are x, picture, y, picture, z at 0 to 4, however long the codes are. Three units
  // from 1 therefore take both pictures and the y.
  bar->textView()->setSelectedRange({1, 3});  // picture, letter, picture
  bar->textView()->copy();
  EXPECT_EQ(platform::Pasteboard::general().string(), a + "y" + b);
  // The box is emptied first, so the text sent can come only from the paste.
  bar->textView()->setText(QString());
  bar->textView()->paste();
  ui.pressKey(Qt::Key_Return);
  ASSERT_EQ(d.texts.size(), 1u);
  EXPECT_EQ(QString::fromStdString(d.texts[0]), a + "y" + b);
}

TEST_F(ChatBoxTest, LongTextIsCutAt5000KeepingPicturesAndPairs) {
  const auto catalogue = NoxFaceManager::customEmotion();
  ASSERT_TRUE(catalogue && !catalogue->empty());
  const QString code = QString::fromStdString((*catalogue)[0]->face_name);
  // A picture first, 4997 letters, an emoji pair across the cut at 4999/5000, then more.
  QString text = code + QString(4997, QChar('a')) + QString::fromUtf8("x😀") + QString(1000, 'b');
  transalteStringEmoticonAttributedWithString(*bar->textView(), text);
  const platform::AttributedString kept = bar->textView()->attributedText();
  // The picture counts as one unit, so 1 + 4997 + 1 = 4999 units stand before the emoji pair. The
  // limit of 5000 has room for only half of the pair, so the whole pair goes and 4999 units stay.
  EXPECT_EQ(kept.length(), 4999u);
  EXPECT_EQ(kept.attachments().size(), 1u);
  // Turning the kept text back into codes shows that the picture survived the cut as a picture;
  // the result is longer than 4999 because the code is written out.
  EXPECT_EQ(transalteEmoticonAttributedString(kept), code + QString(4997, 'a') + "x");
}

// Types the same 13 characters 14 times and notes the reported height after each round. The height
// must have grown since the first round and be the same in the last two, which shows that the
// limit was reached.
TEST_F(ChatBoxTest, GrowthStopsAtFiveLines) {
  focus();
  double last = 0;
  std::vector<double> grown;
  for (int i = 0; i < 14; ++i) {
    ui.typeText(QString::fromUtf8("这是一段很长的文字用来换行"));
    // back() relies on at least one height having been reported by now, since a round that doesn't
    // change the height may add no entry.
    grown.push_back(d.textHeights.back());
  }
  last = grown.back();
  EXPECT_GT(last, grown.front());
  EXPECT_EQ(grown[grown.size() - 2], last) << "the bar stops growing";
  // The reported height is that of the bar, 16 more than the text view in it.
  EXPECT_EQ(bar->textView()->frame().height() + 16, last);
  EXPECT_TRUE(bar->textView()->isScrollEnabled());
  // Scrolled to the caret, the box shows five whole lines: no glyph of a line cut in half
  // reaches into the inset above the top one.
  ui.drain();
  platform::TextView& tv = *bar->textView();
  EXPECT_GE(tv.bounds().height() - tv.textContainerInset().top - tv.textContainerInset().bottom,
            5 * tv.lineHeight() - 0.5);
  const QImage box = ui.render(&tv, 2);
  int ink = 0;
  // The picture is rendered at scale 2, so the top inset covers twice as many rows. The last two
  // are left out, as the edge of a whole glyph may touch them: an inset of 8 gives rows 0 to 13.
  for (int y = 0; y < static_cast<int>(tv.textContainerInset().top * 2) - 2; ++y) {
    for (int x = 0; x < box.width(); ++x) {
      const QColor c = box.pixelColor(x, y);
      // Adds one for each pixel that is more than half opaque and dark, which is text. Light or
      // transparent background adds nothing.
      ink += c.alpha() > 128 && c.value() < 128;
    }
  }
  EXPECT_EQ(ink, 0) << "the top line is cut";
  EXPECT_TRUE(ui.saveScreenshot("input", "bar-five-lines"));
}

using test::inkIn;

// Emoji typed, committed by the input method or restored with a draft are drawn from the
// colour font as high as the board's pictures beside them and on their middle, while the
// caret, a composition and the text sent stay as they were.
TEST_F(ChatBoxTest, FontEmojiMatchThePicturesBesideThem) {
  const auto catalogue = NoxFaceManager::customEmotion();
  ASSERT_TRUE(catalogue && !catalogue->empty());
  bar->addNotification();
  platform::TextView& tv = *bar->textView();
  focus();
  ui.typeText(QString::fromUtf8("好😀"));
  // Positions count UTF-16 units: one for the Chinese character and two for the emoji.
  EXPECT_EQ(tv.selectedRange(), (platform::TextRange{3, 0})) << "caret after the emoji";
  tap(bar->faceButton());
  QEmotionBoardView* board = box->chatBoxFaceView();
  box->emotionViewDidSelectEmotion(*board, *board->emotions()[0], 0);
  focus();
  // The picture adds a single unit, so the caret goes from 3 to 4.
  EXPECT_EQ(tv.selectedRange(), (platform::TextRange{4, 0}));
  // A composition goes on across the commit of an emoji and the restyling after it.
  QInputMethodEvent composing(QStringLiteral("zan"), {});
  EXPECT_TRUE(tv.inputMethodEvent(composing));
  // One event both commits the emoji and starts the next composition. The commit moves the caret
  // from 4 to 6, while "de" stays marked and is not counted in the position.
  QInputMethodEvent commit(QStringLiteral("de"), {});
  commit.setCommitString(QString::fromUtf8("👍"));
  EXPECT_TRUE(tv.inputMethodEvent(commit));
  EXPECT_EQ(tv.markedText(), QStringLiteral("de"));
  EXPECT_EQ(tv.selectedRange(), (platform::TextRange{6, 0}));
  // With no composition text in the event, committing one character ends the composition and moves
  // the caret to 7.
  QInputMethodEvent done;
  done.setCommitString(QString::fromUtf8("的"));
  EXPECT_TRUE(tv.inputMethodEvent(done));
  EXPECT_EQ(tv.markedText(), QString());
  EXPECT_EQ(tv.selectedRange(), (platform::TextRange{7, 0}));
  const QString code = QString::fromStdString((*catalogue)[0]->face_name);
  // Neither "zan" nor "de" shows up here: composition text is not part of what would be sent.
  EXPECT_EQ(bar->nowInputText(), QString::fromUtf8("好😀") + code + QString::fromUtf8("👍的"));

  // Measures the drawn pixels of a range. The area runs between the caret positions at its two
  // ends, with 6 added above and below so that a glyph taller than the caret is measured whole.
  // This works only while the range lies on one line.
  const auto inkOf = [&](const QImage& shot, platform::TextRange range) {
    const QRectF from = tv.caretRectForPosition(range.location);
    const QRectF to = tv.caretRectForPosition(range.end());
    // Short of the caret, which stands at the end of the text.
    return inkIn(shot,
                 QRectF(from.x(), from.top() - 6, to.x() - from.x() - 1.5, from.height() + 12));
  };
  // Font emoji against the picture at 3; text typed after an emoji is back in the box's face,
  // as high as the first character and on its baseline.
  const auto expectMatch = [&](const char* when, const std::vector<platform::TextRange>& emoji) {
    ui.layout();
    const QImage shot = ui.render(&tv, 2);
    const QRectF picture = inkOf(shot, {3, 1});
    // Without any picture pixels the comparisons below would mean nothing. A failed assertion
    // leaves only this lambda, so the later calls still run.
    ASSERT_FALSE(picture.isEmpty()) << when;
    for (platform::TextRange range : emoji) {
      const QRectF ink = inkOf(shot, range);
      EXPECT_NEAR(ink.height(), picture.height(), 1.5) << when << " " << range.location;
      EXPECT_NEAR(ink.center().y(), picture.center().y(), 1.5) << when << " " << range.location;
    }
    const QRectF first = inkOf(shot, {0, 1}), after = inkOf(shot, {6, 1});
    EXPECT_NEAR(after.height(), first.height(), 1.5) << when;
    EXPECT_NEAR(after.bottom(), first.bottom(), 1.5) << when;
  };
  // 😀 and 👍 are two units each.
  expectMatch("typed", {{1, 2}, {4, 2}});
  EXPECT_TRUE(ui.saveScreenshot("input", "font-and-picture-emoji"));
  // A draft put back through the codes looks the same.
  const QString draft = bar->nowInputText();
  transalteStringEmoticonAttributedWithString(tv, draft);
  EXPECT_EQ(bar->nowInputText(), draft);
  expectMatch("restored", {{1, 2}, {4, 2}});
  platform::Pasteboard::general().setString(QString::fromUtf8("😀"));
  tv.paste();
  // The restored text ends at 7 and the pasted emoji adds two units.
  EXPECT_EQ(tv.selectedRange(), (platform::TextRange{9, 0})) << "caret after the pasted emoji";
  expectMatch("pasted", {{1, 2}, {4, 2}, {7, 2}});

  ui.pressKey(Qt::Key_Return);
  ASSERT_EQ(d.texts.size(), 1u);
  EXPECT_EQ(QString::fromStdString(d.texts[0]),
            QString::fromUtf8("好😀") + code + QString::fromUtf8("👍的😀"));
  bar->removeNotification();
}

// A mention is deleted as a whole, and the caret never rests inside it. Each case sets the caret,
// sends at most one backspace, and checks the text and where the caret ended up.
TEST_F(ChatBoxTest, MentionsAreSingleTokens) {
  // The space at the end, U+2005, belongs to the mention, so deleting the mention takes it along.
  const QString mention = QString::fromUtf8("@小明\u2005");  // 4 units
  struct Case {
    const char* name;
    std::size_t caret;
    bool backspace;
    QString text;    // after
    std::size_t at;  // caret after
  };
  // The "@" is at 3, the name at 4 and 5, the special space at 6 and "ok" at 7 and 8. Backspace at
  // 7 removes units 3 to 6 and leaves the caret at 3; at 8 it removes only the "o". A caret set to
  // 4 moves on to 7, one set to 5 goes back to 3, and one at 3 stays.
  const QString start = "hi " + mention + "ok";  // mention at 3..7
  const std::vector<Case> cases = {
      {"backspace right after", 7, true, "hi ok", 3},
      {"backspace after its last letter only", 8, true, "hi " + mention + "k", 7},
      {"caret right after @", 4, false, start, 7},
      {"caret in the middle", 5, false, start, 3},
      {"caret before", 3, false, start, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    focus();
    bar->textView()->setText(start);
    // In the cases without backspace this call alone has to move the caret out of the mention.
    bar->textView()->setSelectedRange({c.caret, 0});
    d.deletedMentions.clear();
    if (c.backspace) ui.deleteBackward();
    EXPECT_EQ(bar->textView()->text(), c.text);
    EXPECT_EQ(bar->textView()->selectedRange().location, c.at);
    // "hi ok" is the only result of five units, so one report is expected when the mention goes
    // and none when backspace removes a plain letter.
    EXPECT_EQ(d.deletedMentions.size(), c.backspace && c.text.size() == 5 ? 1u : 0u);
  }
}

// Each key starts the 500 ms wait anew. Keys at 0, 200 and 400 ms give nothing up to 899 ms and a
// single hint with the whole text at 900 ms.
TEST_F(ChatBoxTest, TypingHintsDebounceAndEndWhenLeaving) {
  bar->addNotification();
  focus();
  ui.typeText("a");
  ui.advance(200ms);
  ui.typeText("b");
  ui.advance(200ms);
  ui.typeText("c");
  ui.advance(499ms);
  EXPECT_TRUE(hints.empty());
  ui.advance(1ms);
  EXPECT_EQ(hints, (std::vector<std::string>{"abc"}));
  hints.clear();
  ui.typeText("d");
  ui.advance(100ms);
  // The hint for "d" has waited 100 ms when the bar stops listening. It is replaced by an empty
  // hint with a full 500 ms of its own, so "abcd" never goes out.
  bar->removeNotification();
  box.reset();  // the bar goes with the screen; the empty hint still goes out
  host.reset();
  // The window holds the old host as its root controller, so resetting the two members is not
  // enough; a new root makes the window let go of it.
  ui.setRootViewController(std::make_shared<platform::ViewController>());
  ui.advance(499ms);
  EXPECT_TRUE(hints.empty());
  ui.advance(1ms);
  EXPECT_EQ(hints, (std::vector<std::string>{""}));
}

// Going to the background replaces the waiting hint for "x" with one empty hint. The "y" typed
// there is kept in the box but gives no hint, so the first hint after becoming active again
// carries all of "xyz". The waits of 600 ms are longer than the 500 ms delay.
TEST_F(ChatBoxTest, BackgroundSendsOneEmptyHintAndSilencesTyping) {
  bar->addNotification();
  focus();
  ui.typeText("x");
  platform::NotificationCenter::defaultCenter().post(
      platform::kUIApplicationDidEnterBackgroundNotification);
  ui.advance(600ms);
  EXPECT_EQ(hints, (std::vector<std::string>{""}));
  ui.typeText("y");
  ui.advance(600ms);
  EXPECT_EQ(hints.size(), 1u);
  platform::NotificationCenter::defaultCenter().post(
      platform::kUIApplicationDidBecomeActiveNotification);
  ui.typeText("z");
  ui.advance(600ms);
  EXPECT_EQ(hints.back(), "xyz");
  bar->removeNotification();
}

// Enters through Qt's own events instead of the driver's calls: the letter and the commit go to
// the scene, Return to the view that hosts it, so both ways in are covered. sendEvent() delivers
// before it returns, so the text can be checked at once.
TEST_F(ChatBoxTest, SceneKeyEventsAndInputMethodCommitsReachTheBar) {
  focus();
  QGraphicsView* hostView = ui.showHost();
  QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  QApplication::sendEvent(&ui.window().scene(), &key);
  QInputMethodEvent commit;
  commit.setCommitString(QString::fromUtf8("你好"));
  QApplication::sendEvent(&ui.window().scene(), &commit);
  EXPECT_EQ(bar->textView()->text(), QString::fromUtf8("a你好"));
  EXPECT_EQ(bar->nowInputText(), QString::fromUtf8("a你好"));
  QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
  QApplication::sendEvent(hostView, &ret);
  EXPECT_EQ(d.texts, (std::vector<std::string>{"a你好"}));
}

// Taps the first five items in board order. The first two open something and are noted in
// box->opened, the other three reach the delegate and are noted in d.events, so each list must
// hold exactly its own items in order.
TEST_F(ChatBoxTest, MoreBoardItemsReachTheirActions) {
  tap(bar->moreButton());
  NoxChatBoxMoreView* more = box->chatBoxMoreView();
  ASSERT_GE(more->items().size(), 5u);
  for (int i = 0; i < 5; ++i) {
    // Some actions leave the more state. The button is tapped only then, because a tap while the
    // board is up would close it.
    if (bar->status() != NoxChatBoxStatusMore) tap(bar->moreButton());
    tap(more->items()[static_cast<std::size_t>(i)]->button());
  }
  EXPECT_EQ(box->opened, (std::vector<std::string>{"album", "camera"}));
  // The default items carry index 0; ending the chat starts lowering the area first.
  EXPECT_EQ(d.events, (std::vector<std::string>{"file 0", "agent 0", "close 0 status 2"}));
  // The bar was still in state 2 when the delegate heard of the close; it is back to typing once
  // the tap has run its course.
  EXPECT_EQ(bar->status(), NoxChatBoxStatusKeyboard);
  EXPECT_FALSE(boardShown(more));
  // An item built by the test, not one of the board's five, is passed on to the host by its title.
  auto item = NoxChatBoxMoreViewItem::createChatBoxMoreItemWithTitle("我的服务", "", 5, 9);
  box->chatBoxMoreViewDidSelectItem(*more, item.get(), item->title());
  EXPECT_EQ(d.events.back(), "host 我的服务");
}

// An animated emoji does not go into the text box: it is sent at once as a file named after its
// face_name, so "[动画]" becomes "[动画].gif".
TEST_F(ChatBoxTest, AnAnimatedEmojiGoesOutAsItsGifResource) {
  bar->addNotification();
  YodEmotion gif;
  gif.face_name = "[动画]";
  gif.type = "gif";
  platform::NotificationCenter::defaultCenter().post(HuvEmotionDidSelectNotification, {},
                                                     {{std::string(HuvSelectEmotionKey), gif}});
  // Checked with no drain in between, so the send has to happen within post().
  EXPECT_EQ(bar->textView()->length(), 0u);
  EXPECT_EQ(d.events, (std::vector<std::string>{"gif [动画].gif"}));
  bar->removeNotification();
}

// --- Hold to talk on the synthetic microphone ------------------------------------------------

class HoldToTalkTest : public ChatBoxTest {
 protected:
  // The synthetic microphone and the resets come before the base set-up, so that the bar is never
  // built with a real device behind it. The tap on the voice button comes after, since the talk
  // button shows only in that state.
  void SetUp() override {
    platform::media::MediaAuthorization::shared().resetForTesting();
    platform::media::AudioInput::setDefaultFactory(
        [] { return std::make_unique<platform::media::SyntheticAudioInput>(); });
    NoxRecordManager::shareManager().resetForTesting();
    ChatBoxTest::SetUp();
    tap(bar->voiceButton());
    talk = test::centreInWindow(bar->talkButton());
  }
  // The recorder is reset and its posts are run while the bar still exists. Only then do the
  // factory and the authorization go back to their defaults.
  void TearDown() override {
    NoxRecordManager::shareManager().resetForTesting();
    ui.drain();
    platform::media::AudioInput::setDefaultFactory({});
    platform::media::MediaAuthorization::shared().resetForTesting();
    ChatBoxTest::TearDown();
  }
  // Virtual time in steps; before each the recorder's workers finish what they were given
  // and what they post lands, however busy the machine is (the bound only catches a hang).
  void run(platform::Duration total, platform::Duration step = 20ms) {
    ASSERT_TRUE(ui.advanceWithWorkers(total, step));
  }
  // Built from the name of the current recording, so tests ask for it before they release the
  // button.
  std::string wav() const { return NoxMediaPaths::recorderPathWithFileName(box->recordName()); }
  // Window position of the talk button, taken once the voice state is up. Drags are offsets from
  // it, with negative y going up out of the button.
  QPointF talk;
};

TEST_F(HoldToTalkTest, TwoSecondsHeldSendsATwoSecondWav) {
  ui.touchDown(talk);
  EXPECT_EQ(d.events, (std::vector<std::string>{"start"}));
  run(2s);
  ui.touchUp(talk);
  // The release only ends the recording; the test then waits for the message to arrive through the
  // queue.
  ASSERT_TRUE(test::waitUntil(ui.queue(), [&] { return !d.voices.empty(); }));
  EXPECT_EQ(d.events, (std::vector<std::string>{"start", "send"}));
  const auto bytes = fs::file_size(d.voices[0]);
  // A plain WAV header is 44 bytes, and the rest is 8000 samples a second of two bytes each. Two
  // seconds are 32000 bytes, 32044 with the header, and the tolerance of 0.1 s is 1600 bytes.
  EXPECT_NEAR(static_cast<double>(bytes - 44) / (8000 * 2), 2.0, 0.1);
}

// Held for 500 ms, so the recording is reported as too short and thrown away. The path is taken
// before the release in order to check afterwards that the file is gone.
TEST_F(HoldToTalkTest, UnderASecondIsTooShortAndLeavesNoFile) {
  ui.touchDown(talk);
  run(500ms);
  const std::string path = wav();
  ui.touchUp(talk);
  ui.drain();
  EXPECT_EQ(d.events, (std::vector<std::string>{"start", "short"}));
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(d.voices.empty());
}

// Leaves the button, comes back and leaves again. Releasing outside and losing the touch must both
// cancel and delete the file.
TEST_F(HoldToTalkTest, DragOutAndBackThenReleaseOutsideOrLoseTheTouch) {
  struct Case {
    const char* name;
    bool cancelTouch;
  };
  for (const Case& c : {Case{"release outside", false}, Case{"lost touch", true}}) {
    SCOPED_TRACE(c.name);
    d.events.clear();
    ui.touchDown(talk);
    run(300ms);
    ui.touchMove(talk + QPointF(0, -150));
    // Still outside, so no second "out" is recorded for this move.
    ui.touchMove(talk + QPointF(0, -160));
    ui.touchMove(talk);
    ui.touchMove(talk + QPointF(0, -150));
    // With the 300 ms above this makes 1.8 s, long enough to be sent. The recording is therefore
    // dropped because of where or how the touch ended, not for being too short.
    run(1500ms);
    const std::string path = wav();
    if (c.cancelTouch) {
      ui.touchCancel();
    } else {
      ui.touchUp(talk + QPointF(0, -150));
    }
    run(100ms);
    EXPECT_EQ(d.events, (std::vector<std::string>{"start", "out", "in", "out", "cancel"}));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(bar->recordVoiceTimerActive());
    // Runs past the limit of about a minute at which a recording stops by itself: a timer left
    // over from the cancelled one would show up as a sent voice.
    run(61s, 100ms);
    EXPECT_TRUE(d.voices.empty()) << "nothing is kept";
  }
}

// The limit lies between 60.4 s, where the recording still runs, and 60.6 s, where it has been
// sent. The first part checks that the finger, still down at that moment, can't undo the send; the
// second that each press has a limit of its own.
TEST_F(HoldToTalkTest, TheLimitStopsOnceAndANewPressIsNotCutByAnOldTimer) {
  ui.touchDown(talk);
  // Steps of 100 ms keep a minute of virtual time to about 600 rounds, where the default 20 ms
  // would take 3000.
  run(60400ms, 100ms);
  EXPECT_EQ(d.events, (std::vector<std::string>{"start"}));
  run(200ms);
  ASSERT_TRUE(test::waitUntil(ui.queue(), [&] { return !d.voices.empty(); }));
  // The touch began before the limit and ends outside the button, which would cancel a recording
  // still running. Here it must add no event.
  ui.touchMove(talk + QPointF(0, -150));
  ui.touchUp(talk + QPointF(0, -150));
  run(100ms);
  EXPECT_EQ(d.events, (std::vector<std::string>{"start", "send"}));
  EXPECT_TRUE(fs::exists(d.voices[0])) << "the release outside did not delete what was sent";

  d.events.clear();
  ui.touchDown(talk);
  run(30s, 100ms);
  ui.touchUp(talk);
  // Only events was cleared, so voices still holds the first message and this one is the second.
  ASSERT_TRUE(test::waitUntil(ui.queue(), [&] { return d.voices.size() == 2; }));
  ui.touchDown(talk);
  // Now 70 s have passed since the press before and 40 s since this one. A timer kept from the
  // earlier press would have fired by now and added a "send".
  run(40s, 100ms);
  EXPECT_EQ(d.events, (std::vector<std::string>{"start", "send", "start"}));
  ui.touchUp(talk);
  ASSERT_TRUE(test::waitUntil(ui.queue(), [&] { return d.voices.size() == 3; }));
}

TEST_F(HoldToTalkTest, AFailedStartShowsNoRecordingAndSaysWhy) {
  // Replaces the fixture's factory with one whose input fails when it is started. TearDown()
  // clears it again.
  platform::media::AudioInput::setDefaultFactory([] {
    auto input = std::make_unique<platform::media::SyntheticAudioInput>();
    input->failNextStart(
        platform::media::mediaError(platform::media::MediaErrorKind::DeviceFailure, "none"));
    return input;
  });
  ui.touchDown(talk);
  ui.drain();
  ui.touchUp(talk);
  run(100ms);
  // The first event is the cancel, so no start was reported before it, and the release that
  // followed sent nothing.
  EXPECT_EQ(d.events.front(), "cancel");
  EXPECT_TRUE(d.voices.empty());
  EXPECT_EQ(platform::Hud::visibleCount(&ui.root()), 1) << "the error's text shows";
  // With the 100 ms run above, 2.5 s have gone by since the failure when the message must be gone.
  run(2400ms);  // two seconds, then its fade
  EXPECT_EQ(platform::Hud::visibleCount(&ui.root()), 0);
}

}  // namespace
}  // namespace ovra

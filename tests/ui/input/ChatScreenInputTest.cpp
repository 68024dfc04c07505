// The input area inside the conversation screen: where the area rests and where each height
// report puts it (the 336-point keyboard), what the screen's send receives, quick entries and
// more-board actions reaching the host hooks, and the recording HUD following the synthetic
// microphone; writes screens/input.
#include <gtest/gtest.h>

#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OvraClientKit/Base/OvraBaseTableView.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/Tool/NoxMessageHelper.h"
#include "OvraClientKit/Chat/Tool/NoxRecordManager.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageBaseCell.h"
#include "OvraClientKit/Chat/View/chatBox/NoxChatBarFunctionView.h"
#include "OvraClientKit/Chat/View/chatBox/NoxChatBox.h"
#include "OvraClientKit/Chat/View/chatBox/NoxChatBoxMoreView.h"
#include "OvraClientKit/Chat/View/chatBox/NoxChatBoxMoreViewItem.h"
#include "OvraClientKit/Chat/View/chatBox/NoxFaceManager.h"
#include "OvraClientKit/Chat/View/moreView/NoxVoiceHud.h"
#include "OvraClientKit/Chat/ViewController/KoxChatBoxViewController.h"
#include "OvraClientKit/Chat/ViewController/OvraCustomerChatVC.h"
#include "OvraClientKit/Src/OvraClientKit.h"
#include "OvraClientKit/Src/OvraKitChatBoxExtendBoard.h"
#include "OvraClientKit/Src/OvraKitExtendBoardItemModel.h"
#include "OvraClientKit/ThirdLibs/Category/UITextView/TextViewYodEmotion.h"
#include "OvraClientKit/ThirdLibs/QEmotionBoard/QEmotionBoardView.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "OvraClientLib/Src/KoxClient.h"
#include "platform/foundation/AppLifecycle.h"
#include "platform/foundation/SecretStore.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/audio/AudioInput.h"
#include "platform/media/audio/SyntheticAudioInput.h"
#include "platform/media/device/MediaAuthorization.h"
#include "platform/ui/Button.h"
#include "platform/ui/KeyboardService.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextView.h"
#include "tests/support/ui/InkBox.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/unit/foundation/TempDir.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;
namespace media = platform::media;

// Stands in for an app that subclasses the chat screen. The text hook records and then forwards to
// the base class, so a sent message still goes through the screen's normal path; the other two
// hooks only record, so a tap on a quick entry or a host item ends here and has no further effect.
class HostChat : public OvraCustomerChatVC {
 public:
  void chatBoxViewControllerSendTextMessage(KoxChatBoxViewController& box,
                                            const std::string& text) override {
    sent.push_back(text);
    OvraCustomerChatVC::chatBoxViewControllerSendTextMessage(box, text);
  }
  void quickEntryItemDidTouchIndex(std::int64_t index) override { quickEntries.push_back(index); }
  void didVaskCustomExtendBoardItemAction(
      const std::shared_ptr<OvraKitExtendBoardItemModel>& item) override {
    // Title and type are pushed together, so the same position in hostItems and hostItemTypes
    // describes the same tap.
    hostItems.push_back(item->title);
    hostItemTypes.push_back(item->type);
  }
  std::vector<std::string> sent, hostItems;
  std::vector<std::int64_t> hostItemTypes;
  std::vector<std::int64_t> quickEntries;
};

// Level of the synthetic microphone, read when the factory set in SetUp builds an input. Change it
// before the touch that starts a recording. SetUp does not restore it, so a test that asserts on
// the level must set its own value first.
double amplitude = 0.5;

class ChatScreenInputTest : public ::testing::Test {
 protected:
  // Clears process-wide state but does not open the screen, so a test can still set the keyboard
  // height, a draft or the shared board before it calls open().
  void SetUp() override {
    platform::UserDefaults::resetForTesting();
    platform::SecretStore::setSharedForTesting(platform::SecretStore::makeMemoryBackend());
    KoxClient::resetForTesting();
    platform::AppLifecycle::shared().resetForTesting();
    platform::KeyboardService::shared().resetForTesting();
    OvraClientKit::sharedOvraKit().resetForTesting();
    // Input hints go to an empty function for the length of a test; TearDown hands back an empty
    // sender.
    NoxChatBox::setInputHintSenderForTesting([](const std::string&) {});
    media::MediaAuthorization::shared().resetForTesting();
    // The lambda reads amplitude when it runs, not when it is registered, so one test can record
    // at several levels.
    media::AudioInput::setDefaultFactory([] {
      return std::make_unique<media::SyntheticAudioInput>(
          media::SyntheticAudioInput::Signal{440, amplitude});
    });
    NoxRecordManager::shareManager().resetForTesting();
    // A stored draft is put back into the box when the screen opens, so one left by another test
    // would be mixed into the typed text and break the exact comparisons.
    OnlineDataSave::shareOnlineDataSave().saveUserInputText("");
  }
  // The screen goes first, then work it has posted is drained, and only then are the recorder and
  // the other singletons reset. Resetting them earlier would let a live screen or a queued task
  // touch state that is already gone.
  void TearDown() override {
    // Some tests close the screen themselves and leave nav null. Emptying the stack takes the chat
    // off it before the two references are dropped.
    if (nav) nav->setViewControllers({}, false);
    nav.reset();
    chat.reset();
    ui.drain();
    NoxRecordManager::shareManager().resetForTesting();
    ui.drain();
    media::AudioInput::setDefaultFactory({});
    media::MediaAuthorization::shared().resetForTesting();
    NoxChatBox::setInputHintSenderForTesting({});
    platform::KeyboardService::shared().resetForTesting();
    OvraClientKit::sharedOvraKit().resetForTesting();
    KoxClient::resetForTesting();
    platform::AppLifecycle::shared().resetForTesting();
    platform::UserDefaults::resetForTesting();
  }
  // Title and quick entries are set before the navigation controller becomes the root, so the
  // screen has them when it is built. The second of virtual time lets the opening settle before
  // frames are read. Tests that loop over cases call this again after closing the previous screen.
  void open(std::vector<std::string> quickEntries = {}) {
    chat = std::make_shared<HostChat>();
    chat->titleName = "在线客服";
    chat->quickEntryAllItems = std::move(quickEntries);
    nav = std::make_shared<platform::NavigationController>(chat);
    ui.setRootViewController(nav);
    ui.advance(1s);
    ui.layout();
  }
  // The pointers from bar() and area() belong to the chat, so fetch them again after each open()
  // and do not keep them past chat.reset().
  NoxChatBox* bar() { return chat->chatBoxVC()->chatBox(); }
  platform::View* area() { return chat->chatBoxVC()->view(); }
  double V() { return chat->view()->frame().bottom(); }
  // Layout runs first because the centre is computed from current frames; after an animation or a
  // text change, an old frame would send the tap to the wrong place.
  QPointF centerOf(platform::View* v) {
    ui.layout();
    return test::centreInWindow(v);
  }
  // The 600 ms outlast the input area's 0.3 s animations, so frames are final on return. Where a
  // test needs the moment right after the touch, it calls ui.tap instead.
  void tap(platform::View* v) {
    ui.tap(centerOf(v));
    ui.advance(600ms);
    ui.layout();
  }
  // Virtual time in steps; before each the recorder's workers finish what they were given
  // and what they post lands, however busy the machine is (the bound only catches a hang).
  void run(platform::Duration total, platform::Duration step = 20ms) {
    // A failed ASSERT here returns from run() only; the calling test carries on.
    ASSERT_TRUE(ui.advanceWithWorkers(total, step));
    ui.layout();
  }
  void shoot(const char* state) {
    ui.layout();
    EXPECT_TRUE(ui.saveScreenshot("input", state)) << state;
  }

  // Recordings, drafts and media of this process only.
  platform::testing::TempDir sandbox;
  // Members are destroyed in reverse order, so nav and chat go before the driver they were shown
  // in, and the sandbox directory goes last.
  test::UiTestDriver ui;
  std::shared_ptr<HostChat> chat;
  std::shared_ptr<platform::NavigationController> nav;
};

// At rest the area's top is 812 - 56 - 88 - 34 = 634. The rest of the test mixes typed text, an
// emoji and two picture faces, and expects one message with every piece in the order it was
// entered.
TEST_F(ChatScreenInputTest, RestsAboveTheBottomInsetAndTypesCjkAndEmoji) {
  open();
  EXPECT_EQ(area()->frame().y(), 812 - 56 - 88 - 34);
  // The area is as tall as the screen although only its upper part shows at rest. Its lower edge
  // therefore stays below the screen when it is raised, and no gap opens under it.
  EXPECT_EQ(area()->frame().height(), 812);
  EXPECT_EQ(bar()->status(), NoxChatBoxStatusKeyboard);
  bar()->textView()->resignFirstResponder();
  ui.advance(600ms);
  shoot("placeholder");

  tap(bar()->textView());
  ui.typeText(QString::fromUtf8("您好，我想问一下订单 😀 "));
  const auto catalogue = NoxFaceManager::customEmotion();
  ASSERT_TRUE(catalogue && catalogue->size() > 2);
  tap(bar()->faceButton());
  auto* board = chat->chatBoxVC()->chatBoxFaceView();
  // The delegate method is called directly in place of a touch on a face. Entries 0 and 2 are
  // used, which is why the catalogue must hold more than two.
  chat->chatBoxVC()->emotionViewDidSelectEmotion(*board, *board->emotions()[0], 0);
  chat->chatBoxVC()->emotionViewDidSelectEmotion(*board, *board->emotions()[2], 2);
  tap(bar()->faceButton());
  ui.typeText(QString::fromUtf8("谢谢"));
  shoot("cjk-emoji");
  // Faces are pictures in the box but leave as their face_name codes, at the places where they
  // were inserted. The space typed after the emoji is kept, so the text is not trimmed.
  const std::string expected = std::string("您好，我想问一下订单 😀 ") + (*catalogue)[0]->face_name +
                               (*catalogue)[2]->face_name + "谢谢";
  ui.pressKey(Qt::Key_Return);
  EXPECT_EQ(chat->sent, (std::vector<std::string>{expected}));
  ui.pressKey(Qt::Key_Return);
  EXPECT_EQ(chat->sent.size(), 1u) << "an empty Return sends nothing";
}

// Two known codes around "hi" become two attachments, each a single U+FFFC in the string. The
// bracketed word that is not in the catalogue must stay as plain text and not be dropped or
// replaced.
TEST_F(ChatScreenInputTest, DraftComesBackWithPicturesAndGoesAwayAsCodes) {
  const auto catalogue = NoxFaceManager::customEmotion();
  ASSERT_TRUE(catalogue && !catalogue->empty());
  const std::string code = (*catalogue)[0]->face_name;
  const std::string draft = code + "hi" + code + "[不存在的词]";
  OnlineDataSave::shareOnlineDataSave().saveUserInputText(draft);
  open();
  const platform::AttributedString shown = bar()->textView()->attributedText();
  EXPECT_EQ(shown.attachments().size(), 2u);
  EXPECT_EQ(shown.string(), QString::fromUtf8("\uFFFChi\uFFFC[不存在的词]"));
  // Closing the screen must leave the stored draft in code form; storing the displayed string
  // would lose which face each U+FFFC stood for.
  nav->setViewControllers({}, false);
  nav.reset();
  chat.reset();
  ui.drain();
  EXPECT_EQ(OnlineDataSave::shareOnlineDataSave().getUserInputText(), draft);
}

TEST_F(ChatScreenInputTest, FiveLinesRaiseTheAreaByTheTextOnly) {
  open();
  tap(bar()->textView());
  // Ten copies are more than five lines hold, so the box reaches its tallest state and the bar
  // grows well past its usual 56.
  for (int i = 0; i < 10; ++i) ui.typeText(QString::fromUtf8("请帮我查一下物流信息，谢谢！"));
  ui.advance(600ms);
  const double barHeight = bar()->frame().height();
  EXPECT_GT(barHeight, 100);
  // Only the bar's own height replaces the 56 of the resting position; the 88 and the 34 stay as
  // they were.
  EXPECT_EQ(area()->frame().y(), V() - barHeight - 88 - 34);
  shoot("five-lines");
}

TEST_F(ChatScreenInputTest, ATextThatWrappedRestsAboveTheInsetAfterItIsSent) {
  // A desktop raises no keyboard (height 0); a phone's keyboard keeps the area above it.
  struct Case {
    const char* name;
    double keyboard;
    double restingTop;  // from the screen's bottom V()
  };
  // Without a keyboard the top rests 56 + 88 + 34 = 178 above the bottom. With one it is 336 + 56
  // + 88 = 480: the 34 is not added on top of the keyboard.
  const Case cases[] = {{"no keyboard", 0, 56 + 88 + 34}, {"keyboard of 336", 336, 480}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::KeyboardService::shared().setHeight(c.keyboard);
    open();
    tap(bar()->textView());
    ui.typeText(QString::fromUtf8("请帮我查一下物流信息，谢谢！请帮我查一下物流信息，谢谢！"));
    ui.advance(600ms);
    // A precondition: if the text stayed on one line, the bar would never have grown and the
    // checks after the send would pass without testing anything.
    ASSERT_GT(bar()->textView()->frame().height(), 50) << "the text wraps to two lines";
    ui.pressKey(Qt::Key_Return);
    ui.advance(600ms);
    ui.layout();
    EXPECT_EQ(chat->sent.size(), 1u);
    EXPECT_TRUE(bar()->textView()->isFirstResponder()) << "the box keeps its focus";
    EXPECT_EQ(bar()->frame().height(), 56);
    EXPECT_EQ(area()->frame().y(), V() - c.restingTop);
    // The message list must follow the area down as well, or a strip would be left between the
    // two. Half a point is allowed for rounding.
    EXPECT_NEAR(chat->tableView()->frame().bottom(), area()->frame().top(), 0.5);
    if (c.keyboard == 0) shoot("sent-after-two-lines");
    nav->setViewControllers({}, false);
    nav.reset();
    chat.reset();
    ui.drain();
  }
}

// However the box is emptied after a text taller than its five lines, the very next frame
// shows the placeholder inside the box and, while the visitor types, the caret at its start;
// a key press is not needed for either.
TEST_F(ChatScreenInputTest, ABoxEmptiedAfterTwelveLinesShowsPlaceholderAndCaretAtOnce) {
  open();
  QStringList lines;
  for (int i = 1; i <= 12; ++i) lines << QString::fromUtf8("第%1行：请帮我查一下物流信息").arg(i);
  const QString twelve = lines.join(QChar(u'\n'));
  platform::TextView& tv = *bar()->textView();
  platform::Label* placeholder = bar()->placeholderLable();
  const auto pasteTwelve = [&] {
    // The face button switches between board and typing, so it is tapped only when the bar is not
    // already in the keyboard state; tapping it regardless would open the board.
    if (bar()->status() != NoxChatBoxStatusKeyboard) tap(bar()->faceButton());
    tap(&tv);
    platform::Pasteboard::general().setString(twelve);
    // Pasting is how line breaks get into the box here, since the Return key sends the message.
    ui.pressKey(Qt::Key_V, Qt::ControlModifier);
    ui.advance(600ms);
    ui.layout();
    ASSERT_EQ(tv.text(), twelve);
    ASSERT_TRUE(tv.isScrollEnabled()) << "taller than five lines";
    // The box must really be scrolled before it is emptied: an offset left over from the long text
    // is what would push the placeholder and the caret out of view.
    ASSERT_GT(tv.contentOffset().y(), 100) << "scrolled to the caret at the end";
  };
  // The next frame, nothing else: the placeholder's grey text inside the box and, when typing,
  // the caret's dark bar at the start (its rectangle is left of the placeholder's text).
  const auto expectShown = [&](bool typing) {
    // No virtual time passes here, so a correction that arrives on a later tick counts as a
    // failure.
    ui.layout();
    const QImage shot = ui.render(nullptr, 2);
    const QRectF box = test::rectInWindow(&tv);
    EXPECT_EQ(tv.length(), 0u);
    EXPECT_FALSE(placeholder->isHidden());
    // Cutting the label's rectangle to the box means that a placeholder scrolled partly or wholly
    // outside counts only for what remains visible.
    const QRectF shown = test::rectInWindow(placeholder) & box;
    EXPECT_GT(shown.height(), 20) << "the placeholder is inside the box";
    EXPECT_FALSE(test::inkIn(shot, shown).isEmpty()) << "the placeholder's text is drawn";
    const QRectF caret = tv.convertRectTo(tv.caretRectForPosition(0), nullptr);
    EXPECT_TRUE(box.contains(caret)) << "the caret's place is inside the box";
    EXPECT_EQ(tv.isFirstResponder(), typing);
    EXPECT_EQ(tv.selectedRange(), (platform::TextRange{0, 0}));
    // Ink in the caret's rectangle is required while typing and forbidden otherwise: with typing
    // true, isEmpty() must be false. The rectangle holds none of the placeholder's text, so ink
    // there can only be the caret.
    EXPECT_EQ(test::inkIn(shot, caret & box).isEmpty(), !typing) << "the caret is drawn";
  };
  struct Case {
    const char* name;
    std::function<void()> empty;
    bool typing;  // else the emoji board is up
    bool sends;
    const char* screenshot;
  };
  const Case cases[] = {
      {"Return", [&] { ui.pressKey(Qt::Key_Return); }, true, true, "sent-after-twelve-lines"},
      {"the emoji board's send",
       [&] {
         tap(bar()->faceButton());
         // Uses ui.tap because the helper's 600 ms would hide a box that corrects itself late;
         // expectShown has to see the state straight after the touch.
         ui.tap(centerOf(chat->chatBoxVC()->chatBoxFaceView()->sendButton()));
       },
       false, true, nullptr},
      {"a clear from code", [&] { tv.setText(QString()); }, true, false, nullptr},
      {"a recalled text put back empty", [&] { chat->recalledMessageAgainEditNotification(""); },
       true, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pasteTwelve();
    const std::size_t sentBefore = chat->sent.size();
    c.empty();
    expectShown(c.typing);
    if (c.screenshot) shoot(c.screenshot);
    // Compared with the count before the step because one screen serves all the cases: the total
    // goes 1, 2 and then stays at 2 for the two that only clear the box.
    EXPECT_EQ(chat->sent.size(), sentBefore + (c.sends ? 1 : 0));
    if (c.sends && !chat->sent.empty()) {
      EXPECT_EQ(QString::fromStdString(chat->sent.back()), twelve);
    }
    if (!c.typing) {
      // Back to typing from the board: the caret shows at once too.
      tap(bar()->faceButton());
      expectShown(true);
    }
  }
}

// Each case opens a board, focuses the box, then sends a text long enough to wrap. The area must
// stand at the same height after the focus and after the send, with the board out of the view tree
// both times.
TEST_F(ChatScreenInputTest, FocusInTheBoxClosesABoardAndNothingOfItShowsAfterASend) {
  struct Case {
    const char* name;
    bool more;         // else the emoji board
    double keyboard;   // 0: a desktop's
    double typingTop;  // from the screen's bottom V()
  };
  const Case cases[] = {
      {"more board, no keyboard", true, 0, 56 + 88 + 34},
      {"emoji board, no keyboard", false, 0, 56 + 88 + 34},
      {"more board, keyboard of 336", true, 336, 480},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::KeyboardService::shared().setHeight(c.keyboard);
    open();
    tap(c.more ? bar()->moreButton() : bar()->faceButton());
    // The casts give both branches of the conditional a common type, as the two boards are
    // different classes.
    platform::View* board =
        c.more ? static_cast<platform::View*>(chat->chatBoxVC()->chatBoxMoreView())
               : static_cast<platform::View*>(chat->chatBoxVC()->chatBoxFaceView());
    ASSERT_EQ(bar()->status(), c.more ? NoxChatBoxStatusMore : NoxChatBoxStatusFace);
    ASSERT_NE(board->superview(), nullptr);
    // A click into the box, as a tap on a phone's text field.
    tap(bar()->textView());
    EXPECT_EQ(bar()->status(), NoxChatBoxStatusKeyboard);
    EXPECT_TRUE(bar()->textView()->isFirstResponder());
    EXPECT_EQ(board->superview(), nullptr) << "the board closed";
    EXPECT_EQ(area()->frame().y(), V() - c.typingTop);
    ui.typeText(QString::fromUtf8("请帮我查一下物流信息，谢谢！请帮我查一下物流信息，谢谢！"));
    ui.pressKey(Qt::Key_Return);
    ui.advance(600ms);
    ui.layout();
    // Equal to the height before typing because the bar has shrunk back from two lines to 56.
    EXPECT_EQ(area()->frame().y(), V() - c.typingTop);
    EXPECT_EQ(board->superview(), nullptr) << "nothing of the board in the inset band";
    if (c.more && c.keyboard == 0) shoot("more-board-closed-by-focus");
    nav->setViewControllers({}, false);
    nav.reset();
    chat.reset();
    ui.drain();
  }
}

TEST_F(ChatScreenInputTest, VoiceStateShowsTheTalkButton) {
  open();
  tap(bar()->voiceButton());
  EXPECT_EQ(bar()->status(), NoxChatBoxStatusVoice);
  EXPECT_FALSE(bar()->talkButton()->isHidden());
  EXPECT_EQ(area()->frame().y(), 812 - 56 - 88 - 34);
  shoot("voice");
}

TEST_F(ChatScreenInputTest, KeyboardOf336EndsAtVMinus480) {
  platform::KeyboardService::shared().setHeight(336);
  open();
  EXPECT_EQ(area()->frame().y(), 812 - 56 - 88 - 34) << "the first appearance raises nothing";
  tap(bar()->textView());
  EXPECT_EQ(area()->frame().y(), V() - 480);
  EXPECT_TRUE(chat->isKeyBoardAppear);
  // The list starts at the top of the view, so its height equals the y of the input area's top.
  EXPECT_EQ(chat->tableView()->frame().height(), V() - 480);
  shoot("keyboard-336");
  // Emoji from typing: the board takes the keyboard's place.
  tap(bar()->faceButton());
  // The board gives 56 + 258 + 88 + 34 = 436 above the bottom, against 480 with the keyboard, so
  // the area comes down by 44 when one replaces the other.
  EXPECT_EQ(area()->frame().y(), V() - 56 - 258 - 88 - 34);
  shoot("chat-emoji-board");
}

TEST_F(ChatScreenInputTest, QuickEntriesAndMoreBoardReachTheHostHooks) {
  open({"查订单", "退换货", "联系客服"});
  // The quick-entry row adds 37: the bar grows from 56 to 93 and the area's top moves from 634 to
  // 597.
  EXPECT_EQ(area()->frame().y(), 812 - 56 - 88 - 34 - 37);
  EXPECT_EQ(bar()->frame().height(), 93);
  bar()->textView()->resignFirstResponder();
  ui.advance(600ms);
  shoot("chat-quick-entries");
  auto* row = bar()->barFunctionView();
  platform::View* second = nullptr;
  // The entry is found by its tag, which is the same zero-based index the hook receives: tag 1 is
  // the second entry and reports 1.
  for (platform::View* v : row->scrollView()->subviews()) {
    if (v->tag() == 1) second = v;
  }
  ASSERT_NE(second, nullptr);
  tap(second);
  EXPECT_EQ(chat->quickEntries, (std::vector<std::int64_t>{1}));

  auto host = std::make_shared<OvraKitExtendBoardItemModel>();
  // Type 7 and index 5 differ on purpose, so the later check can tell whether the hook was given
  // the item's type or its position.
  host->type = 7;
  host->index = 5;
  host->title = "我的服务";
  auto board = OvraKitChatBoxExtendBoard::shareChatBoxExtendBoard();
  // The board is shared by the whole process, so its list is copied here and put back at the end
  // of the test.
  const auto saved = board->allItems;
  board->allItems.push_back(host);
  // Called by hand because the item was added after the screen had appeared; the more-board is
  // expected to include it from here on.
  chat->chatBoxVC()->viewWillAppear(false);
  tap(bar()->moreButton());
  shoot("chat-more-page1");
  NoxChatBoxMoreView* more = chat->chatBoxVC()->chatBoxMoreView();
  // The host's item comes last, at position 5 of six. The size is asserted because the next lines
  // index into the list.
  ASSERT_EQ(more->items().size(), 6u);
  tap(more->items()[5]->button());
  EXPECT_EQ(chat->hostItems, (std::vector<std::string>{"我的服务"}));
  EXPECT_EQ(chat->hostItemTypes, (std::vector<std::int64_t>{7})) << "the item's own type";
  // A built-in item, by contrast, acts on the conversation: this one appends a message from the
  // visitor's side.
  tap(more->items()[3]->button());
  ASSERT_FALSE(chat->dataSource().empty());
  EXPECT_EQ(chat->dataSource().back()->model()->message->contentText(), "转人工");
  EXPECT_TRUE(chat->dataSource().back()->model()->isSender);
  board->allItems = saved;
}

TEST_F(ChatScreenInputTest, RecordingHudFollowsTheLevelAndTheFinger) {
  open();
  tap(bar()->voiceButton());
  const QPointF talk = centerOf(bar()->talkButton());
  NoxVoiceHud* hud = chat->voiceHud();

  // Set before the touch so that the recording starts with it. This level must move the meter
  // above 0.3 yet keep it below the loud threshold.
  amplitude = 0.005;
  ui.touchDown(talk);
  run(1s);
  EXPECT_FALSE(hud->isHidden());
  EXPECT_GT(hud->progress(), 0.3);
  EXPECT_LT(hud->progress(), NoxVoiceHud::kLoudLevel);
  shoot("chat-talk-quiet");
  ui.touchMove(talk + QPointF(0, -200));
  ui.touchMove(talk + QPointF(0, -210));
  // Sampled after the finger has left the button. The meter stops there, so the value must be
  // exactly the same a second later, with no tolerance.
  const double frozen = hud->progress();
  run(1s);
  EXPECT_FALSE(chat->meterRunning());
  EXPECT_EQ(hud->progress(), frozen);
  shoot("chat-talk-drag-out");
  // Coming back onto the button restarts the meter, which shows that dragging out only paused it
  // and did not end the recording.
  ui.touchMove(talk);
  EXPECT_TRUE(chat->meterRunning());
  ui.touchUp(talk + QPointF(0, -200));
  run(100ms);
  EXPECT_TRUE(hud->isHidden()) << "released outside: cancelled";

  amplitude = 1.0;
  ui.touchDown(talk);
  run(1200ms);
  EXPECT_GE(hud->progress(), NoxVoiceHud::kLoudLevel);
  shoot("chat-talk-loud");
  ui.touchUp(talk);
  run(300ms);

  // A hold of 400 ms counts as too short: on release the HUD stays up to show a notice instead of
  // closing.
  ui.touchDown(talk);
  run(400ms);
  ui.touchUp(talk);
  run(100ms);
  EXPECT_FALSE(hud->isHidden());
  shoot("chat-too-short");
  // With the 100 ms already run, this is 1.1 s after the release, just past the notice's one
  // second.
  run(1s);
  EXPECT_TRUE(hud->isHidden()) << "the short image stays one second";
  ui.touchDown(talk);
  run(400ms);
  ui.touchUp(talk);
  run(100ms);
  // A new recording within the second keeps its HUD when the old hide comes due.
  ui.touchDown(talk);
  // The new touch comes 100 ms after the short release, so this run ends at 1.3 s, beyond the 1 s
  // at which the old hide was due. A hide not tied to its own recording would close the HUD here.
  run(1200ms);
  EXPECT_FALSE(hud->isHidden());
  ui.touchUp(talk);
  run(300ms);
}

// The send callback is invoked by hand, which places the late finish exactly in the middle of a
// running recording without depending on worker timing.
TEST_F(ChatScreenInputTest, AnEarlierRecordingFinishingLateLeavesTheRunningOnesHud) {
  open();
  tap(bar()->voiceButton());
  const QPointF talk = centerOf(bar()->talkButton());
  ui.touchDown(talk);
  run(500ms);
  ASSERT_TRUE(NoxRecordManager::shareManager().isRecordingNow());
  ASSERT_FALSE(chat->voiceHud()->isHidden());
  // The previous recording's file is written on a worker; its send may land now.
  chat->chatBoxViewControllerSendVoiceMessage(*chat->chatBoxVC(), "/earlier.wav");
  EXPECT_FALSE(chat->voiceHud()->isHidden());
  EXPECT_TRUE(chat->meterRunning());
  // Cancelling the running recording must still hide the HUD, so ignoring the late send has not
  // left it stuck open.
  ui.touchUp(talk + QPointF(0, -200));
  run(100ms);
  EXPECT_TRUE(chat->voiceHud()->isHidden());
}

TEST_F(ChatScreenInputTest, ClosingWhileTheInputAreaStillAnimatesLeavesNothingBehind) {
  platform::KeyboardService::shared().setHeight(336);
  struct Case {
    const char* name;
    std::function<void()> start;  // starts a 0.3 s animation of the input area
  };
  // Each case first settles with tap() and then starts its last change without advancing time, so
  // the animation is still running when c.start() returns.
  const Case cases[] = {
      {"lowered by a scroll",
       [&] {
         tap(bar()->textView());
         chat->scrollViewWillBeginDragging(*chat->tableView());
       }},
      {"lowered from the emoji board",
       [&] {
         tap(bar()->faceButton());
         chat->chatBoxVC()->resignFirstResponder();
       }},
      {"emoji board to more-board",
       [&] {
         tap(bar()->faceButton());
         ui.tap(centerOf(bar()->moreButton()));
       }},
      {"more-board to voice",
       [&] {
         tap(bar()->moreButton());
         ui.tap(centerOf(bar()->voiceButton()));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open();
    c.start();
    // 100 ms into a 0.3 s animation leaves about 200 ms in which its completion is still pending.
    ui.advance(100ms);
    // The screen goes before the animation ends; its completion must not reach the box.
    std::weak_ptr<KoxChatBoxViewController> box =
        std::static_pointer_cast<KoxChatBoxViewController>(chat->chatBoxVC()->shared_from_this());
    nav->setViewControllers({}, false);
    // The driver was given nav as its root, so a blank controller takes its place; otherwise that
    // reference could keep the old screen alive and the expiry check would fail.
    ui.setRootViewController(std::make_shared<platform::ViewController>());
    nav.reset();
    chat.reset();
    ui.drain();
    EXPECT_TRUE(box.expired()) << "the input area went with its screen";
    // Runs past the moment the completion would have fired, so one that still touched the
    // destroyed area would show up inside this case.
    ui.advance(1s);
    ui.drain();
  }
}

TEST_F(ChatScreenInputTest, WithTheMoreBoardOpenTheLastRowCanBeScrolledIntoView) {
  open();
  for (int i = 0; i < 12; ++i) {
    NoxMessageHelper::FrameArgs a;
    a.type = std::string(TypeText);
    a.content = std::string("第") + std::to_string(i) + "条消息";
    a.msgId = "m" + std::to_string(i);
    a.sendTime = 1765800000000.0 + i * 1000;
    chat->addObject(NoxMessageHelper::createMessageFrame(a), false, false);
  }
  ui.advance(1s);
  tap(bar()->moreButton());
  ui.advance(1s);
  ui.layout();
  // The table ends where the input area begins, with the board under the bar.
  EXPECT_NEAR(chat->tableView()->frame().bottom(), area()->frame().top(), 0.5);
  EXPECT_EQ(area()->frame().y(), V() - 56 - 258 - 88 - 34);
  auto* table = chat->tableView();
  const auto last = platform::IndexPath::forRow(static_cast<int>(chat->dataSource().size()) - 1, 0);
  // Scrolled without animation, so the offset read below is already final.
  table->scrollToRowAtIndexPath(last, platform::TableViewScrollPosition::Bottom, false);
  ui.layout();
  const QRectF lastRow = table->rectForRowAtIndexPath(last);
  // The row's rectangle is in content coordinates; subtracting the offset gives its place within
  // the visible table. Were the table to reach behind the input area, this alone could pass, which
  // is why its bottom edge is checked earlier.
  EXPECT_LE(lastRow.bottom() - table->contentOffset().y(), table->frame().height() + 0.5)
      << "the last row shows above the input area";
  shoot("chat-more-board-last-row");
}

TEST_F(ChatScreenInputTest, ASendNeverLeavesAFrameWithoutCellsOrBubbles) {
  open();
  for (int i = 0; i < 4; ++i) {
    NoxMessageHelper::FrameArgs a;
    a.type = std::string(TypeText);
    a.content = std::string("早前的消息") + std::to_string(i);
    a.msgId = "old" + std::to_string(i);
    // Even numbers come from the visitor, so messages 0 and 2 have the sender's bubble and 1 and 3
    // are replies; both kinds of cell are on hand for the checks.
    a.isSender = i % 2 == 0;
    chat->addObject(NoxMessageHelper::createMessageFrame(a), a.isSender, false);
  }
  ui.advance(1s);
  ui.layout();
  auto* table = chat->tableView();
  // What a paint right now would show: every row on screen has its cell, and a visitor's
  // cell has its blue bubble.
  auto expectCellsShown = [&](const char* when) {
    const auto paths = table->indexPathsForVisibleRows();
    // Without this, an empty list of visible rows would skip the loop and pass, although a table
    // with no cells is the very failure being looked for.
    ASSERT_FALSE(paths.empty()) << when;
    for (const auto& path : paths) {
      // The cast yields null both for a row without a cell and for a cell of another class, so one
      // check covers both.
      auto* cell = dynamic_cast<NoxChatMessageBaseCell*>(table->cellForRowAtIndexPath(path));
      ASSERT_TRUE(cell) << when << " row " << path.row;
      EXPECT_FALSE(cell->isHidden()) << when;
      if (chat->dataSource()[static_cast<std::size_t>(path.row)]->model()->isSender) {
        EXPECT_FALSE(cell->bubbleView()->image().isNull()) << when << " row " << path.row;
      }
    }
  };
  tap(bar()->textView());
  ui.typeText(QString::fromUtf8("新的一条"));
  // No time passes between the key and the first check. The later ones look 16 ms on, about one
  // frame at 60 Hz, and after a further 600 ms, when the scroll has ended.
  ui.pressKey(Qt::Key_Return);
  expectCellsShown("right after the send");
  ui.advance(16ms);
  expectCellsShown("a frame later");
  ui.advance(600ms);
  expectCellsShown("after the scroll");
}

}  // namespace
}  // namespace ovra

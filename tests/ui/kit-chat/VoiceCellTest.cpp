// The voice row: the seconds text, each side's colours and speaker pictures, the unread dot
// from the status and the stored read marks, frames from the layout, the tap's userInfo
// through a real touch, reuse and the pictures.
#include "OvraClientKit/Chat/View/cell/NoxChatMessageVoiceCell.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "OvraClientKit/Base/OvraBaseTableView.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "OvraClientKit/Chat/View/cell/NoxHeadImageView.h"
#include "OvraClientKit/Chat/ViewController/OvraCustomerChatVC.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/kit-chat/ChatCellFixtures.h"
#include "tests/ui/kit-chat/MediaCellFixtures.h"
#include "tests/ui/kit-rows/RowFixtures.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra {
namespace {

// Builds the frame for one voice message with the given side, length in milliseconds and heard
// status. Rows built without an id share the default one, so a test that stores read marks has to
// pass ids of its own, or a mark meant for one row would count for the next.
std::shared_ptr<KoxMessageFrame> voiceRow(
    bool isSender, std::int64_t millis, std::int32_t status = 0,
    const std::string& id = "0A1B2C3D-0000-4000-8000-00000000F001") {
  auto a = test::rowArgs(TypeVoice, std::string("[语音]"), isSender);
  a.msgId = id;
  a.voiceDuration = millis;
  a.status = status;
  auto frame = test::row(a);
  // The message counts as delivered, so no row in these tests stands for one that is still being
  // sent.
  frame->model()->message->deliveryState = DeliveryState::Sent;
  return frame;
}

// Reduces pictures to their names in the same order, so that comparing two lists also checks the
// order of the animation.
std::vector<std::string> names(const std::vector<platform::Image>& images) {
  std::vector<std::string> out;
  for (const auto& i : images) out.push_back(i.name().toStdString());
  return out;
}

class VoiceCellTest : public test::ChatCellTest {
 protected:
  // The cell sits inside the recorder and the recorder inside the root view, so an event that the
  // cell sends up its chain of parents ends in the recorder's list.
  void SetUp() override {
    ChatCellTest::SetUp();
    recorder = ui.root().addSubview(std::make_unique<test::FullRouterRecorder>(ui.root().bounds()));
    cell = recorder->addSubview(std::make_unique<NoxChatMessageVoiceCell>());
    cell->setFrame(QRectF(0, 40, test::screenWidth(), 120));
  }
  // Sets the row and then drains the queue, so work that configuring puts off has run before a
  // test looks at the views.
  void configure(const std::shared_ptr<KoxMessageFrame>& frame) {
    cell->setModelFrame(frame);
    ui.drain();
  }
  // Stores a read mark for the message as the settings hold it. The sender is passed separately
  // instead of being taken from the message, so that a test can also write a mark that must not
  // match.
  static void markRead(const KoxNoxMessage& m, const std::string& from) {
    kitUtils::saveNSUserDefaults(
        {{"msgId", m.messageId}, {"from", from}, {"to", m.to}, {"read", "true"}});
  }

  test::UiTestDriver ui;
  test::ScopedSandbox sandbox;
  // Both pointers are borrowed: the view tree under the driver's root owns the views.
  test::FullRouterRecorder* recorder = nullptr;
  NoxChatMessageVoiceCell* cell = nullptr;
};

TEST_F(VoiceCellTest, LengthIsShownInWholeSecondsWithTwoApostrophes) {
  struct Case {
    std::int64_t millis;
    const char* text;
  };
  // Lengths are cut down to whole seconds, not rounded: 1999 gives 1 and 12345 gives 12. The
  // exception is a positive length below one second, which is raised to 1, so 1 and 999 both show
  // 1. Zero and negative lengths show 0.
  const Case cases[] = {{0, "0''"},      {1, "1''"},    {500, "1''"},  {999, "1''"},
                        {1000, "1''"},   {1999, "1''"}, {2000, "2''"}, {12345, "12''"},
                        {60000, "60''"}, {-5, "0''"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.millis);
    // One cell takes all the lengths in turn, so each text also has to replace the one before it.
    configure(voiceRow(false, c.millis));
    EXPECT_EQ(cell->durationLabel()->text().toStdString(), c.text);
  }
}

TEST_F(VoiceCellTest, EachSideHasItsColourPicturesAndTheLayoutsFrames) {
  struct Case {
    bool isSender;
    QColor text;
    const char* still;
    std::vector<std::string> frames;
  };
  // The still picture is the last of the three animation pictures on both sides. The sent row
  // comes first and the received row follows in the same cell, so colour and pictures have to
  // change over completely.
  const Case cases[] = {
      {true, Qt::white, "right-3", {"right-1", "right-2", "right-3"}},
      {false, Qt::black, "left-3", {"left-1", "left-2", "left-3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.still);
    auto frame = voiceRow(c.isSender, 7000);
    configure(frame);
    EXPECT_EQ(cell->durationLabel()->textColor(), c.text);
    EXPECT_EQ(cell->voiceIcon()->image().name().toStdString(), c.still);
    // An image can carry a name without having loaded, so the name and the content are checked
    // apart.
    EXPECT_FALSE(cell->voiceIcon()->image().isNull());
    EXPECT_EQ(names(cell->voiceIcon()->animationImages()), c.frames);
    for (const auto& f : cell->voiceIcon()->animationImages()) EXPECT_FALSE(f.isNull());
    EXPECT_EQ(cell->voiceIcon()->animationDuration(), std::chrono::milliseconds(800));
    EXPECT_FALSE(cell->voiceIcon()->isAnimating()) << "the screen starts the animation";
    EXPECT_EQ(cell->voiceIcon()->frame(), frame->voiceIconF);
    EXPECT_EQ(cell->voiceButton()->frame(), frame->bubbleViewF);
    EXPECT_EQ(cell->redView()->frame(), frame->redViewF);
    EXPECT_EQ(cell->readLabel()->frame(), frame->unReadLabelF);
    // Only the position of this label comes from the layout. Its size is whatever its own text
    // needs, so it differs between short and long lengths.
    EXPECT_EQ(cell->durationLabel()->frame().topLeft(), frame->durationLabelF.topLeft());
    EXPECT_EQ(cell->durationLabel()->frame().size(), cell->durationLabel()->sizeThatFits(QSizeF()));
  }
  // Colour and corner radius of the dot do not depend on the side, so one check after both rows is
  // enough.
  EXPECT_EQ(cell->redView()->backgroundColor(), QColor(240, 94, 75));
  EXPECT_EQ(cell->redView()->cornerRadius(), 4.0);
}

TEST_F(VoiceCellTest, TheDotFollowsTheStatusUntilAReadMarkHidesIt) {
  struct Case {
    const char* name;
    std::int32_t status;
    bool dotBefore;        // the dot's state from the cell's previous row
    const char* markFrom;  // a stored mark with this sender, or none
    bool dotShown;
  };
  // Status 0 shows the dot and 1 hides it, while another value such as 3 leaves the dot as the
  // previous row had it. A stored mark from the row's own sender, agent-7, hides it whatever the
  // status; one from agent-9 changes nothing.
  const Case cases[] = {
      {"unheard", 0, false, nullptr, true},
      {"heard", 1, true, nullptr, false},
      {"unheard but marked", 0, true, "agent-7", false},
      {"mark of another sender", 0, false, "agent-9", true},
      {"other status keeps a shown dot", 3, true, nullptr, true},
      {"other status keeps a hidden dot", 3, false, nullptr, false},
      {"other status marked", 3, true, "agent-7", false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new id, ending in 10 to 16, because marks stay stored through the loop and
    // would otherwise hide the dot of a later case. Starting at 10 keeps the ids equally long.
    const std::string id = "0A1B2C3D-0000-4000-8000-0000000F10" + std::to_string(10 + n++);
    // Brings the dot into the wanted earlier state through an ordinary row, status 0 for shown and
    // 1 for hidden. Its id has an extra letter, so the mark stored for the tested row cannot touch
    // it.
    configure(voiceRow(false, 3000, c.dotBefore ? 0 : 1, id + "p"));
    ASSERT_EQ(!cell->redView()->isHidden(), c.dotBefore);
    auto frame = voiceRow(false, 3000, c.status, id);
    // The mark has to be stored before the row is set, since the dot is decided while the cell is
    // configured.
    if (c.markFrom) markRead(*frame->model()->message, c.markFrom);
    configure(frame);
    EXPECT_EQ(!cell->redView()->isHidden(), c.dotShown);
  }
}

TEST_F(VoiceCellTest, ARealTapFlipsTheButtonAndSendsTheRowIconAndDot) {
  auto frame = voiceRow(false, 5000);
  configure(frame);
  // Positions must be settled before the centre of the button is converted to root coordinates,
  // which is where the touch lands.
  ui.layout();
  const QPointF centre =
      cell->voiceButton()->convertPointTo(cell->voiceButton()->bounds().center(), &ui.root());
  ui.tap(centre);
  ASSERT_EQ(recorder->events.size(), 1u);
  EXPECT_TRUE(cell->voiceButton()->isSelected());
  const auto& e = recorder->events[0];
  EXPECT_EQ(e.name, HuvRouterEventVoiceTapEventName);
  std::set<std::string> keys;
  for (const auto& [k, v] : e.userInfo) keys.insert(k);
  // Comparing the whole set of keys fails on an extra key as well as on a missing one.
  EXPECT_EQ(keys, (std::set<std::string>{"HuvMessageKey", "HuvVoiceIcon", "HuvRedView"}));
  // The event carries the very frame object that the cell was given, not an equal copy.
  EXPECT_EQ(e.userInfo.at("HuvMessageKey").getShared<KoxMessageFrame>(), frame);
  // The views travel as base class pointers. A missing type falls back to null, which then differs
  // from the real view and fails the check.
  EXPECT_EQ(e.userInfo.at("HuvVoiceIcon").valueOr<platform::View*>(nullptr), cell->voiceIcon());
  EXPECT_EQ(e.userInfo.at("HuvRedView").valueOr<platform::View*>(nullptr), cell->redView());
  // Time has to pass for the second touch to count as a tap of its own. It sends another event and
  // turns the button back to unselected.
  ui.advance(test::UiTestDriver::kNextTapDelay);
  ui.tap(centre);
  EXPECT_EQ(recorder->events.size(), 2u);
  EXPECT_FALSE(cell->voiceButton()->isSelected());
}

TEST_F(VoiceCellTest, AReusedCellIsFullyTheNewRow) {
  // The first row differs from the second in side, length and status, so anything left over from
  // it shows up below. Its status 1 hides the dot, which the received row with status 0 must bring
  // back.
  configure(voiceRow(true, 45000, 1, "0A1B2C3D-0000-4000-8000-00000000F201"));
  auto received = voiceRow(false, 2500, 0, "0A1B2C3D-0000-4000-8000-00000000F202");
  configure(received);
  EXPECT_EQ(cell->modelFrame(), received);
  EXPECT_EQ(cell->durationLabel()->text(), QString("2''"));
  EXPECT_EQ(cell->durationLabel()->textColor(), QColor(Qt::black));
  EXPECT_EQ(cell->voiceIcon()->image().name(), QString("left-3"));
  EXPECT_EQ(cell->voiceButton()->frame(), received->bubbleViewF);
  EXPECT_EQ(cell->voiceIcon()->frame(), received->voiceIconF);
  EXPECT_FALSE(cell->redView()->isHidden());
  EXPECT_TRUE(cell->activityView()->isHidden());
}

TEST_F(VoiceCellTest, MediaPathNamesTheLocalWav) {
  // The file name is the last part of the address without its query, and its extension becomes
  // wav: abc.amr?x=1 turns into abc.wav. An address that yields no file name, such as "../", gives
  // an empty path.
  const auto folder = platform::Paths::caches() / "Chat" / "File";
  EXPECT_EQ(std::filesystem::path(NoxChatMessageVoiceCell::mediaPath("https://h/v/abc.amr?x=1")),
            folder / "abc.wav");
  EXPECT_EQ(NoxChatMessageVoiceCell::mediaPath("../"), "");
}

TEST_F(VoiceCellTest, TheScreenDrawsVoiceRowsWithThisCell) {
  auto chat = std::make_shared<OvraCustomerChatVC>();
  auto nav = std::make_shared<platform::NavigationController>(
      std::make_shared<platform::ViewController>());
  ui.setRootViewController(nav);
  nav->pushViewController(chat, false);
  ui.drain();
  auto a = test::rowArgs(TypeVoice, std::string("[语音]"), false);
  a.msgId = "";  // nothing to fetch
  a.voiceDuration = 3000;
  chat->addObject(test::row(a), false, false);
  // The returned handle keeps the cell alive; the typed pointer below only borrows it.
  auto cellForRow =
      chat->cellForRowAtIndexPath(*chat->tableView(), platform::IndexPath::forRow(0, 0));
  auto* voice = dynamic_cast<NoxChatMessageVoiceCell*>(cellForRow.get());
  ASSERT_NE(voice, nullptr);
  EXPECT_EQ(voice->durationLabel()->text(), QString("3''"));
  // The navigation stack lets go of the screen before the test drops its own reference, and the
  // drain then runs whatever that has queued while the fixture still exists.
  nav->setViewControllers({}, false);
  chat.reset();
  ui.drain();
}

TEST_F(VoiceCellTest, Screenshots) {
  // Name and picture are stored under agent-7, the sender of the received rows, before the strips
  // are drawn.
  NoxMediaManager::sharedManager().savaHeadName("小李", "agent-7");
  NoxMediaManager::sharedManager().savaHeadImgUrl("customer_service_default_avatar", "agent-7");
  recorder->setHidden(true);
  EXPECT_TRUE(test::saveRowStrip<NoxChatMessageVoiceCell>(
      {voiceRow(true, 800, 1, "0A1B2C3D-0000-4000-8000-00000000F301"),
       voiceRow(true, 12000, 1, "0A1B2C3D-0000-4000-8000-00000000F302"),
       voiceRow(true, 59000, 1, "0A1B2C3D-0000-4000-8000-00000000F303")},
      "voice-visitor"));
  // The received rows alternate between unheard, heard and unheard, so the picture shows the
  // bubble with and without its dot.
  EXPECT_TRUE(test::saveRowStrip<NoxChatMessageVoiceCell>(
      {voiceRow(false, 3000, 0, "0A1B2C3D-0000-4000-8000-00000000F311"),
       voiceRow(false, 15000, 1, "0A1B2C3D-0000-4000-8000-00000000F312"),
       voiceRow(false, 60000, 0, "0A1B2C3D-0000-4000-8000-00000000F313")},
      "voice-received"));
}

}  // namespace
}  // namespace ovra

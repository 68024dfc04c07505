// The base chat row: send states per side, avatar and name from the settings, the profile
// cache or the service, late answers after reuse, presses, and the plain lined cell.
#include "OvraClientKit/Chat/View/cell/NoxChatMessageBaseCell.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"
#include "OvraClientKit/Chat/View/cell/NoxBaseMessageCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageTextCell.h"
#include "OvraClientKit/Chat/View/cell/NoxHeadImageView.h"
#include "OvraClientKit/Chat/View/cell/NoxMessageTopTimeView.h"
#include "OvraClientKit/Src/OvraKitCustomInfo.h"
#include "OvraClientLib/OnLine/OnlineRequest/Model/OnlineClientInfoModel.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/kit-chat/ChatCellFixtures.h"
#include "tests/ui/kit-rows/RowFixtures.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra {
namespace {

using Success = std::function<void(std::shared_ptr<OnlineClientInfoModel>)>;
using Failure = std::function<void(std::int64_t, const std::string&)>;

// One profile request caught by the hook set in SetUp. The test answers it by calling success or
// failure itself, so it decides when the answer arrives, for example after the cell has already
// moved on to another row.
struct ProfileCall {
  std::string sender;
  std::string type;
  Success success;
  Failure failure;
};

// The shared stores, the settings object and the two static hooks on the cell class outlast a
// single test. SetUp therefore puts them in a known state and TearDown restores the name switches,
// so a test may change these freely.
class BaseCellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NoxMediaManager::sharedManager().resetForTesting();
    OnlineDataSave::shareOnlineDataSave().saveVisitorId("visitor-1");
    OnlineDataSave::shareOnlineDataSave().saveVisitorName("小王");
    // The hook only records the request and never answers it. A row of an unknown sender stays in
    // its asking state until the test calls one of the stored callbacks.
    NoxChatMessageBaseCell::setProfileRequestForTesting(
        [this](const std::string& s, const std::string& t, Success ok, Failure fail) {
          calls.push_back({s, t, std::move(ok), std::move(fail)});
        });
    // The loader hook notes the address and sets the placeholder at once, so no picture is
    // fetched. An empty loads list after a row was shown means the cell did not go through the
    // loader at all.
    NoxChatMessageBaseCell::setAvatarLoaderForTesting(
        [this](platform::ImageView& view, const std::string& url, const platform::Image& ph) {
          loads.push_back(url);
          view.setImage(ph);
        });
    info = OvraKitCustomInfo::shareCustomInfo();
    // The switches live in the shared settings object, so their values are kept here and written
    // back in TearDown. Without that, a test that turns names off would change the tests after it.
    savedRobotName = info->Chat_ovraRobotName_show;
    savedVisitorName = info->Chat_visitorName_show;
  }
  void TearDown() override {
    // The hooks capture this fixture, so they must not be called once it is gone.
    test::clearCellHooks();
    info->Chat_ovraRobotName_show = savedRobotName;
    info->Chat_visitorName_show = savedVisitorName;
  }

  // An empty from keeps the sender that rowArgs chose for that side. The send time is a constant,
  // which the time line test uses as its earlier day.
  std::shared_ptr<KoxMessageFrame> textRow(bool visitor, const std::string& text,
                                           DeliveryState state = DeliveryState::Sent,
                                           const std::string& from = "", bool showTime = false) {
    auto args = test::rowArgs(TypeText, text, visitor);
    args.showTime = showTime;
    args.sendTime = 1765800000000.0;
    if (!from.empty()) args.from = from;
    auto frame = test::row(args);
    // The state is written to the message after the frame has been built, so the cell meets it
    // only when the frame is given to it.
    frame->model()->message->deliveryState = state;
    return frame;
  }
  // The root view owns the cell and the returned pointer only borrows it, so it must not be used
  // after the cell is removed. The height of 80 is provisional: show replaces it with the row's
  // own height.
  NoxChatMessageTextCell* addCell(double y = 100) {
    auto* cell = ui.root().addSubview(std::make_unique<NoxChatMessageTextCell>());
    cell->setFrame(QRectF(0, y, test::screenWidth(), 80));
    return cell;
  }
  // Gives the cell a row and brings it to rest: the height comes from the frame, drain runs the
  // work the cell queued, and layout then places the views. Tests that need two rows in one pass
  // call setModelFrame directly, because the drain here would separate them.
  void show(NoxChatMessageBaseCell* cell, const std::shared_ptr<KoxMessageFrame>& frame) {
    cell->setModelFrame(frame);
    QRectF f = cell->frame();
    f.setHeight(frame->cellHight);
    cell->setFrame(f);
    ui.drain();
    ui.layout();
  }
  static std::shared_ptr<OnlineClientInfoModel> profile(std::string nick, std::string avatar) {
    auto m = std::make_shared<OnlineClientInfoModel>();
    m->nickName = std::move(nick);
    m->avatar = std::move(avatar);
    return m;
  }

  // Members are destroyed in reverse order, so the driver and the cells under its root go last,
  // after the calls and loads lists that the hooks write to. TearDown must have cleared the hooks
  // by then.
  test::UiTestDriver ui;
  test::ScopedSandbox sandbox;
  std::vector<ProfileCall> calls;
  std::vector<std::string> loads;
  std::shared_ptr<OvraKitCustomInfo> info;
  bool savedRobotName = false;
  bool savedVisitorName = false;
};

TEST_F(BaseCellTest, SendStatesShowOnVisitorRowsOnly) {
  struct Case {
    bool visitor;
    DeliveryState state;
    bool spinning;
    bool spinnerShown;
    bool retryShown;
  };
  // The three received rows expect nothing to show in any state. On the visitor's side each state
  // has its own picture: spinner, nothing, retry mark.
  const Case cases[] = {
      {true, DeliveryState::Sending, true, true, false},
      {true, DeliveryState::Sent, false, false, false},
      {true, DeliveryState::Failed, false, false, true},
      {false, DeliveryState::Sending, false, false, false},
      {false, DeliveryState::Sent, false, false, false},
      {false, DeliveryState::Failed, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "visitor " << c.visitor << " state " << static_cast<int>(c.state));
    auto* cell = addCell();
    // The label starts with text so that the check on the failed row proves the cell emptied it. A
    // label that was blank from the start would pass without that.
    cell->readLabel()->setText("已读");
    show(cell, textRow(c.visitor, "你好", c.state));
    EXPECT_EQ(cell->activityView()->isAnimating(), c.spinning);
    EXPECT_EQ(!cell->activityView()->isHidden(), c.spinnerShown);
    EXPECT_EQ(!cell->retryButton()->isHidden(), c.retryShown);
    if (c.visitor && c.state == DeliveryState::Failed) {
      EXPECT_EQ(cell->readLabel()->text(), "");
      EXPECT_EQ(cell->retryButton()->frame(), cell->modelFrame()->retryButtonF);
    }
    // The spinner's place is checked in all three visitor states, also while it is hidden.
    if (c.visitor) {
      EXPECT_EQ(cell->activityView()->frame(), cell->modelFrame()->activityF);
    }
    EXPECT_EQ(cell->bubbleView()->frame(), cell->modelFrame()->bubbleViewF);
    cell->removeFromSuperview();
  }
}

TEST_F(BaseCellTest, ReceivedRowStopsSpinnerLeftByVisitorRowInReusedCell) {
  auto* cell = addCell();
  // Both configured in one pass: the visitor row's queued start must not win.
  cell->setModelFrame(textRow(true, "发送中", DeliveryState::Sending));
  // There is no drain between the two rows, so whatever the first one queued runs only when the
  // cell already holds the received row.
  cell->setModelFrame(textRow(false, "客服回复"));
  ui.drain();
  EXPECT_FALSE(cell->activityView()->isAnimating());
  EXPECT_TRUE(cell->activityView()->isHidden());
  EXPECT_TRUE(cell->retryButton()->isHidden());
}

// A cell that showed today's time ("09:30") shows a row of an earlier day with its whole
// date, and the other way round the short time is centred as the date was.
TEST_F(BaseCellTest, ATimeLineShowsWholeInACellReusedForALongerOne) {
  auto* cell = addCell();
  auto today = textRow(false, "今天", DeliveryState::Sent, "", true);
  // The date is changed on a model the frame has already taken in, so the same model is set again
  // to make the frame work from the new date.
  today->model()->message->msgDate = kit::now();
  today->setModel(today->model());
  const auto earlier = textRow(false, "去年", DeliveryState::Sent, "", true);
  // One cell goes through today, earlier, earlier, today. The checks run after the last row of
  // each order, so the first pass ends on the long text and the second on the short one.
  for (const auto& order : {std::vector{today, earlier}, std::vector{earlier, today}}) {
    for (const auto& row : order) show(cell, row);
    const auto* label = cell->messageTopTimeView()->showTimeLabel();
    // This is the width the text asks for by itself. It must be above zero, or an empty label
    // would pass the comparison below; half a point is allowed for rounding.
    const double whole = label->sizeThatFits(QSizeF()).width();
    EXPECT_GT(whole, 0);
    EXPECT_GE(label->frame().width(), whole - 0.5) << "the time line is cut";
    EXPECT_NEAR(label->frame().center().x(), cell->messageTopTimeView()->bounds().center().x(),
                0.5);
  }
}

TEST_F(BaseCellTest, ASendRefusedAtOnceShowsTheRetryMarkWithoutASpinner) {
  // A retry while disconnected: the row turns sending and, in the same pass, failed again.
  auto* cell = addCell();
  const auto row = textRow(true, "断网时重发", DeliveryState::Sending);
  cell->setModelFrame(row);
  // The same row object is changed and set again before any drain, so a spinner start queued for
  // the sending state would run after the row has failed.
  row->model()->message->deliveryState = DeliveryState::Failed;
  cell->setModelFrame(row);
  ui.drain();
  EXPECT_FALSE(cell->activityView()->isAnimating());
  EXPECT_TRUE(cell->activityView()->isHidden());
  EXPECT_FALSE(cell->retryButton()->isHidden());
}

// The retry mark sits level with its bubble's middle however the row came to fail and
// whatever stands above the bubble (a time line or not, one line of text or several).
TEST_F(BaseCellTest, TheRetryMarkIsCentredOnItsBubbleOnEveryPathToFailed) {
  using namespace std::chrono_literals;
  // The paths differ in what the cell saw before the failure: RefusedAtOnce shows sending without
  // a drain, FailedAfterTheWait lets the spinner run for two seconds, and Restored never shows
  // sending. With two time settings and two texts that makes twelve combinations.
  enum class Path { RefusedAtOnce, FailedAfterTheWait, Restored };
  const Path paths[] = {Path::RefusedAtOnce, Path::FailedAfterTheWait, Path::Restored};
  const std::string texts[] = {"没发出去",
                               "一条很长的消息，没发出去，要换好几行才能放下，"
                               "所以气泡比一行的高得多，重发的标记还得在它中间"};
  // Set before any row is built, so the frames and the cells work from the same setting.
  info->Chat_visitorName_show = false;
  for (const Path path : paths) {
    for (const bool showTime : {false, true}) {
      for (const auto& text : texts) {
        SCOPED_TRACE(testing::Message() << "path " << static_cast<int>(path) << " time " << showTime
                                        << " text " << text.size());
        auto* cell = addCell();
        const auto row = textRow(true, text, DeliveryState::Sending, "", showTime);
        // The row is marked failed before the cell first sees it, as for a message that is already
        // failed when its row appears.
        if (path == Path::Restored) {
          row->model()->message->deliveryState = DeliveryState::Failed;
        } else {
          cell->setModelFrame(row);
          if (path == Path::FailedAfterTheWait) {
            ui.drain();
            ui.advance(2s);
          }
          row->model()->message->deliveryState = DeliveryState::Failed;
        }
        // All paths end here, so the queued work has run and the layout is done before positions
        // are measured.
        show(cell, row);
        ASSERT_FALSE(cell->retryButton()->isHidden());
        // Centres are compared in window coordinates, so the check holds whichever parent view the
        // mark and the bubble are placed in.
        const QPointF mark = test::centreInWindow(cell->retryButton());
        const QPointF bubble = test::centreInWindow(cell->bubbleView());
        EXPECT_DOUBLE_EQ(mark.y(), bubble.y());
        EXPECT_LE(test::rectInWindow(cell->retryButton()).right(),
                  test::rectInWindow(cell->bubbleView()).left())
            << "left of the bubble";
        // The spinner is hidden by now but keeps its frame, so its height can still be compared. A
        // difference would make the mark jump when sending turns into failed.
        EXPECT_DOUBLE_EQ(test::centreInWindow(cell->activityView()).y(), bubble.y())
            << "the spinner in the same place";
        cell->removeFromSuperview();
      }
    }
  }
  // Two failed rows, with and without a time line, as the visitor sees them.
  auto* withTime = addCell(20);
  show(withTime, textRow(true, texts[0], DeliveryState::Failed, "", true));
  // The first cell must have been shown before this line, because only then is its height the
  // row's real height and not the provisional 80.
  auto* below = addCell(20 + withTime->frame().height());
  show(below, textRow(true, texts[1], DeliveryState::Failed));
  EXPECT_TRUE(ui.saveScreenshot("cells", "base-retry-marks"));
}

TEST_F(BaseCellTest, AvatarAndNameBySenderCacheAndSwitches) {
  auto& store = NoxMediaManager::sharedManager();
  struct Case {
    const char* name;
    std::string cachedName, cachedUrl;
    enum { None, Answer, Fail } reply;
    std::shared_ptr<OnlineClientInfoModel> answer;
    bool nameShow;
    int requests;
    QString shownName;
    std::string lastLoad;  // "-" when no load through the loader
  };
  // No request is expected only when both name and address are cached; if either is absent,
  // exactly one is. A failed request keeps what was cached: with only the name known, 小李 stays and
  // the last load is the empty address. With names off the profile is still asked, since the
  // avatar needs it.
  const Case cases[] = {
      {"cached service avatar", "小李", "customer_service_default_avatar", Case::None, nullptr,
       true, 0, "小李", "-"},
      {"cached url", "小李", "https://img.example.com/a.png", Case::None, nullptr, true, 0, "小李",
       "https://img.example.com/a.png"},
      {"nothing cached, full answer", "", "", Case::Answer,
       profile("阿华", "https://img.example.com/h.png"), true, 1, "阿华",
       "https://img.example.com/h.png"},
      {"nothing cached, empty answer", "", "", Case::Answer, profile("", ""), true, 1, "客服", ""},
      {"name cached, request fails", "小李", "", Case::Fail, nullptr, true, 1, "小李", ""},
      {"url cached, request fails", "", "https://img.example.com/c.png", Case::Fail, nullptr, true,
       1, "客服", "https://img.example.com/c.png"},
      {"names off", "", "", Case::Answer, profile("阿华", "https://img.example.com/h.png"), false,
       1, "", "https://img.example.com/h.png"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A sender of its own per case: the cache outlives the store's memory.
    const std::string sender = "agent-case-" + std::to_string(++n);
    // Both lists belong to the fixture and are shared by the cases, so they are emptied before the
    // cell of this case is shown.
    calls.clear();
    loads.clear();
    info->Chat_ovraRobotName_show = c.nameShow;
    // An empty string in the table means the value is not stored at all, rather than stored as
    // empty.
    if (!c.cachedName.empty()) store.savaHeadName(c.cachedName, sender);
    if (!c.cachedUrl.empty()) store.savaHeadImgUrl(c.cachedUrl, sender);
    auto* cell = addCell();
    show(cell, textRow(false, "您好", DeliveryState::Sent, sender));
    // This has to stop the test on a mismatch, because calls[0] is read next.
    ASSERT_EQ(static_cast<int>(calls.size()), c.requests);
    if (c.requests) {
      EXPECT_EQ(calls[0].sender, sender);
      EXPECT_EQ(calls[0].type, "1");
      if (c.reply == Case::Answer) calls[0].success(c.answer);
      if (c.reply == Case::Fail) calls[0].failure(4003, "x");
    }
    EXPECT_EQ(cell->nameLabel()->text(), c.shownName);
    EXPECT_EQ(cell->nameLabel()->textAlignment(), platform::TextAlignment::Left);
    // The cached service avatar must reach the view without the loader, so the view has an image
    // while loads stays empty.
    if (c.lastLoad == "-") {
      EXPECT_TRUE(loads.empty());
      EXPECT_FALSE(cell->headImageView()->imageView()->image().isNull());
    } else {
      ASSERT_FALSE(loads.empty());
      // Only the last load counts. While a profile is being asked the cell may first load the
      // empty address for the default avatar, and the answer's address then follows it.
      EXPECT_EQ(loads.back(), c.lastLoad);
    }
    cell->removeFromSuperview();
  }
}

TEST_F(BaseCellTest, AnsweredProfileIsCachedSoLaterRowsAskNothing) {
  auto* cell = addCell();
  show(cell, textRow(false, "第一条"));
  ASSERT_EQ(calls.size(), 1u);
  calls[0].success(profile("阿华", "https://img.example.com/h.png"));
  // The second row has the same sender and finds the stored answer, so the count stays at 1 and
  // the name is there without another callback.
  show(cell, textRow(false, "第二条"));
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_EQ(cell->nameLabel()->text(), "阿华");
}

TEST_F(BaseCellTest, RowsOfOneSenderShareTheProfileRequestUnderWay) {
  auto* first = addCell(100);
  auto* second = addCell(300);
  show(first, textRow(false, "第一条"));
  show(second, textRow(false, "第二条"));
  show(first, textRow(false, "第三条"));  // shown again while the answer is on its way
  // Three rows were shown but only one request went out. Its single answer must reach both cells,
  // including the first, which has been given a new row since it asked.
  ASSERT_EQ(calls.size(), 1u);
  calls[0].success(profile("阿华", "https://img.example.com/h.png"));
  EXPECT_EQ(first->nameLabel()->text(), "阿华");
  EXPECT_EQ(second->nameLabel()->text(), "阿华");
  // A failed answer lets the next row ask again.
  show(first, textRow(false, "另一位", DeliveryState::Sent, "agent-9"));
  ASSERT_EQ(calls.size(), 2u);
  // The failure has to end the shared request. If the sender still counted as being asked, the
  // next row would wait for an answer that never comes and the count would stay at 2.
  calls[1].failure(4003, "x");
  show(first, textRow(false, "再问", DeliveryState::Sent, "agent-9"));
  EXPECT_EQ(calls.size(), 3u);
}

TEST_F(BaseCellTest, SlowProfileAnswerAfterReuseLeavesNewRowAlone) {
  // Name and avatar of agent-8 are both cached, so its row sends no request and calls[0] remains
  // the one for agent-7.
  NoxMediaManager::sharedManager().savaHeadName("小李", "agent-8");
  NoxMediaManager::sharedManager().savaHeadImgUrl("default_avatar", "agent-8");
  auto* cell = addCell();
  show(cell, textRow(false, "第一条"));  // agent-7, unknown: asks
  ASSERT_EQ(calls.size(), 1u);
  show(cell, textRow(false, "另一位", DeliveryState::Sent, "agent-8"));
  EXPECT_EQ(cell->nameLabel()->text(), "小李");
  // Emptied after the second row is in place, so that any load found later can only come from the
  // late answer.
  loads.clear();
  calls[0].success(profile("阿华", "https://img.example.com/h.png"));
  EXPECT_EQ(cell->nameLabel()->text(), "小李");
  EXPECT_TRUE(loads.empty());
  // The cache still learnt the answer.
  EXPECT_EQ(NoxMediaManager::sharedManager().getHeadNameWithUserId("agent-7"), "阿华");
}

// While an unknown sender's profile is asked, a reused cell shows the default avatar, not the
// avatar and name of the row it showed before.
TEST_F(BaseCellTest, WhileTheProfileIsAskedTheDefaultAvatarShows) {
  NoxMediaManager::sharedManager().savaHeadName("小李", "agent-8");
  // A real address is used so that the first row visibly loads another agent's avatar, which the
  // next row then has to replace.
  NoxMediaManager::sharedManager().savaHeadImgUrl("https://img.example.com/8.png", "agent-8");
  auto* cell = addCell();
  show(cell, textRow(false, "另一位", DeliveryState::Sent, "agent-8"));
  ASSERT_EQ(loads.back(), "https://img.example.com/8.png");
  // From here on loads holds only what the agent-7 row causes: first the empty address while
  // asking, then the answered one.
  loads.clear();
  show(cell, textRow(false, "第一条"));  // agent-7, unknown: asks
  ASSERT_EQ(calls.size(), 1u);
  ASSERT_FALSE(loads.empty());
  EXPECT_EQ(loads.back(), "") << "the default avatar, not agent-8's";
  EXPECT_FALSE(cell->headImageView()->imageView()->image().isNull());
  calls[0].success(profile("阿华", "https://img.example.com/h.png"));
  EXPECT_EQ(loads.back(), "https://img.example.com/h.png");
  EXPECT_EQ(cell->nameLabel()->text(), "阿华");
}

TEST_F(BaseCellTest, VisitorRowShowsSavedVisitorOnTheRight) {
  OnlineDataSave::shareOnlineDataSave().saveVisitorHeaderUrl("https://img.example.com/v.png");
  // The switch affects the name only: the saved avatar is loaded in both rounds, and no profile is
  // asked for the visitor's own row.
  for (bool shown : {true, false}) {
    info->Chat_visitorName_show = shown;
    auto* cell = addCell();
    show(cell, textRow(true, "我"));
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(loads.back(), "https://img.example.com/v.png");
    EXPECT_EQ(cell->nameLabel()->textAlignment(), platform::TextAlignment::Right);
    EXPECT_EQ(cell->nameLabel()->text(), shown ? "小王" : "");
    cell->removeFromSuperview();
  }
}

TEST_F(BaseCellTest, AvatarPressReportsReceivedRowsAfterThreeTenths) {
  NoxMediaManager::sharedManager().savaHeadName("小李", "agent-7");
  NoxMediaManager::sharedManager().savaHeadImgUrl("default_avatar", "agent-7");
  auto delegate = std::make_shared<test::RecordingCellDelegate>();
  struct Case {
    bool visitor;
    int holdMs;
    std::size_t clicks;
  };
  // The holds lie on both sides of 300 ms: 350 reports one click and 200 reports none. The visitor
  // row is held for 350 as well, so its zero comes from the side and not from a short press.
  for (const Case& c : {Case{false, 350, 1}, Case{false, 200, 0}, Case{true, 350, 0}}) {
    SCOPED_TRACE(testing::Message() << c.visitor << " " << c.holdMs);
    delegate->headClicks.clear();
    auto* cell = addCell();
    cell->setLongPressDelegate(delegate);
    show(cell, textRow(c.visitor, "按头像"));
    // The point is taken after show, once layout has placed the avatar, and converted to the root
    // because the driver presses there.
    const QPointF p =
        cell->headImageView()->convertPointTo(cell->headImageView()->bounds().center(), &ui.root());
    ui.longPress(p, std::chrono::milliseconds(c.holdMs));
    EXPECT_EQ(delegate->headClicks.size(), c.clicks);
    cell->removeFromSuperview();
  }
}

TEST_F(BaseCellTest, RetryAsksDelegateFirst) {
  auto delegate = std::make_shared<test::RecordingCellDelegate>();
  auto* cell = addCell();
  cell->setLongPressDelegate(delegate);
  show(cell, textRow(true, "失败", DeliveryState::Failed));
  // With the delegate declining, the handler is called directly and must resend nothing. The
  // second half goes through a real tap, so the final count of 1 also shows that the button is
  // wired to the handler.
  delegate->answersOptional = false;
  cell->retryButtonClick();
  EXPECT_EQ(delegate->resends, 0);
  delegate->answersOptional = true;
  ui.tap(cell->retryButton()->convertPointTo(cell->retryButton()->bounds().center(), &ui.root()));
  EXPECT_EQ(delegate->resends, 1);
}

TEST_F(BaseCellTest, GroupReadStateShowsOnTheVisitorsGroupRowsOnly) {
  struct Case {
    const char* name;
    bool visitor;
    std::string to;
    std::string from;
    DeliveryState state;
    std::int32_t status;
    QString shown;  // "-" : the read label is left as it was
    QColor colour;
  };
  const std::string customer = "customer-customer-customer-customer-9";
  // Each case after the first changes one field of it: status, state, receiver, sender or side. A
  // wrong result therefore points to the one condition that was not applied.
  const Case cases[] = {
      {"read", true, "g-42", customer, DeliveryState::Sent, 1, "客户已读", QColor(153, 153, 153)},
      {"unread", true, "g-42", customer, DeliveryState::Sent, 0, "客户未读", QColor(24, 144, 255)},
      {"failed", true, "g-42", customer, DeliveryState::Failed, 1, "", {}},
      {"not a group", true, "agent-7", customer, DeliveryState::Sent, 1, "-", {}},
      {"not a customer", true, "g-42", "visitor-1", DeliveryState::Sent, 1, "-", {}},
      {"received row", false, "g-42", customer, DeliveryState::Sent, 1, "-", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* cell = addCell();
    auto frame = textRow(c.visitor, "好的", c.state, c.from);
    frame->model()->message->to = c.to;
    frame->model()->message->status = c.status;
    show(cell, frame);
    // The marker is written after show, because showing the row may set the label itself. If it is
    // still there afterwards, the call below left the label alone.
    cell->readLabel()->setText(QStringLiteral("-"));
    cell->DravoCustomerUnreadStatusDisplayWithModel(*frame->model());
    EXPECT_EQ(cell->readLabel()->text(), c.shown);
    // A default QColor is invalid, so the colour is checked only for the two cases that name one.
    if (c.colour.isValid()) {
      EXPECT_EQ(cell->readLabel()->textColor(), c.colour);
    }
    // Taking the cell out hands its ownership back, and the reset destroys it at once, before the
    // next case.
    cell->takeFromSuperview().reset();
  }
}

TEST_F(BaseCellTest, LinedCellInsetsAndFullWidth) {
  auto* cell = ui.root().addSubview(std::make_unique<NoxBaseMessageCell>());
  cell->setFrame(QRectF(0, 0, 320, 44));
  cell->leftFreeSpace = 15;
  cell->rightFreeSpace = 10;
  cell->setTopLineStyle(NoxBaseMessageCell::kLineInset);
  ui.layout();
  // In a 320 by 44 cell the inset top line starts at 15 and runs to the right edge, 320 - 15 = 305
  // wide. The bottom line, inset without a style being set, also keeps the right space: 320 - 15 -
  // 10 = 295, at 44 - 0.5 = 43.5.
  EXPECT_EQ(cell->topLine()->frame(), QRectF(15, 0, 305, 0.5));
  EXPECT_EQ(cell->bottomLine()->frame(), QRectF(15, 43.5, 295, 0.5));
  cell->setBottomLineStyle(NoxBaseMessageCell::kLineFull);
  // There is no layout call since the style changed, so the setter itself must have moved the
  // line.
  EXPECT_EQ(cell->bottomLine()->frame().x(), 0);
  EXPECT_EQ(cell->bottomLine()->frame().width(), 320);
  cell->setTopLineStyle(NoxBaseMessageCell::kLineHidden);
  EXPECT_TRUE(cell->topLine()->isHidden());
  cell->setTopLineStyle(7);  // unknown styles leave the line as it was
  EXPECT_TRUE(cell->topLine()->isHidden());
}

// Places the rows below one another from y = 20 by their own heights, so rows of 60 and 90 would
// start at 20 and 80. The cells stay in the root, so a second stack in the same driver would cover
// the first.
void stackRows(test::UiTestDriver& ui, const std::vector<std::shared_ptr<KoxMessageFrame>>& rows) {
  ui.root().setBackgroundColor(QColor(243, 244, 246));
  double y = 20;
  for (const auto& r : rows) {
    auto* cell = ui.root().addSubview(std::make_unique<NoxChatMessageTextCell>());
    cell->setFrame(QRectF(0, y, test::screenWidth(), r->cellHight));
    cell->setModelFrame(r);
    y += r->cellHight;
  }
  ui.drain();
  ui.layout();
}

TEST_F(BaseCellTest, Screenshots) {
  // With name and avatar cached, the received rows are drawn complete without waiting for a
  // profile answer.
  NoxMediaManager::sharedManager().savaHeadName("小李", "agent-7");
  NoxMediaManager::sharedManager().savaHeadImgUrl("customer_service_default_avatar", "agent-7");
  {
    auto first = textRow(true, "发送中的一条消息", DeliveryState::Sending, "", true);
    stackRows(ui, {first, textRow(true, "已经送达的消息"),
                   textRow(true, "发送失败的消息，可以看到重试按钮", DeliveryState::Failed)});
    EXPECT_TRUE(ui.saveScreenshot("cells", "base-visitor"));
  }
  // The first driver still holds the visitor rows, so the received rows get a root of their own.
  test::UiTestDriver ui2;
  auto a = textRow(false, "您好，请问有什么可以帮您？", DeliveryState::Sent, "", true);
  auto b = textRow(false, "这是一条比较长的客服回复，用来看看气泡换行以后的样子是否整齐。");
  stackRows(ui2, {a, b});
  EXPECT_TRUE(ui2.saveScreenshot("cells", "base-received"));
}

}  // namespace
}  // namespace ovra

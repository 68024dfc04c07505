// The session list base: rows from the subclass's sessions, badge and preview texts, the
// mention prefix, lines, reloads on appearance, pulls and notifications, guarded taps and
// the contact lookup of contact sessions.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "OvraClientKit/Session/OvraSessionBaseCell.h"
#include "OvraClientKit/Session/OvraSessionListViewController.h"
#include "OvraClientKit/Src/OvraClientKit.h"
#include "OvraClientLib/Src/Contact/KoxContactDetail.h"
#include "OvraClientLib/Src/KoxClient.h"
#include "OvraClientLib/Src/Message/KoxTextMessage.h"
#include "OvraClientLib/Src/Session/KoxSession.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/media/image/ImageLoadingService.h"
#include "platform/ui/AttributedString.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/TableView.h"
#include "tests/support/net/HeldHttp.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra {
namespace {

using platform::IndexPath;

// A content whose coder form is given JSON, as a decoded custom payload would be.
class JsonContent : public KoxMessageContent {
 public:
  explicit JsonContent(platform::Json json) : json_(std::move(json)) {}
  platform::Json encodeWithCoder() const override { return json_; }

 private:
  platform::Json json_;
};

// The id is the title with "t-" before it, so a test can tell from a label whether the title or
// the id was shown. Without a third argument the session has no latest message, which the previews
// must cope with.
std::shared_ptr<KoxSession> session(const std::string& title, const std::string& type,
                                    std::shared_ptr<KoxMessageContent> latest = nullptr) {
  auto s = std::make_shared<KoxSession>();
  s->targetId = "t-" + title;
  s->sessionTitle = title;
  s->lastMessageType = type;
  s->latestMessage = std::move(latest);
  return s;
}

// Supplies what the list base leaves to its subclass and records what the base asks of it.
// Changing next shows nothing by itself: the rows change only when the base calls loadDataSource,
// so a new row count proves that a reload took place.
class HostList : public OvraSessionListViewController {
 public:
  std::vector<std::shared_ptr<KoxSession>> next;
  int loads = 0;
  std::vector<std::string> selected;
  std::vector<std::int64_t> types;

  void loadDataSource() override {
    ++loads;
    // The sessions are replaced before reloadData, because the table takes its row count and cells
    // from them.
    sessionListDataSource() = next;
    sessionListTableView()->reloadData();
  }
  void onSelectedTableRow(std::int64_t sessionType, std::shared_ptr<KoxSession> s,
                          const IndexPath&) override {
    types.push_back(sessionType);
    selected.push_back(s->targetId);
  }
  // Both message callbacks stay empty, so they add nothing to loads and the reload test counts
  // only calls of loadDataSource.
  void onReceived(std::shared_ptr<OvraMessage>, std::int32_t) override {}
  void onReceivedWithMessageType(std::shared_ptr<OvraMessage>, std::int32_t) override {}
};

class SessionListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::media::ImageLoadingService::Options options;
    options.diskDirectory = dir.path().toStdString();
    images = std::make_unique<platform::media::ImageLoadingService>(http, options);
    // The shared service is a plain pointer to an object this fixture owns, so TearDown has to
    // clear it before images is destroyed.
    platform::media::ImageLoadingService::setShared(images.get());
  }
  void TearDown() override {
    // The request hook goes first: the tests install lambdas that capture their own locals by
    // reference, and those are gone by the time TearDown runs. The screen is let go while the
    // image service is still set.
    OvraSessionBaseCell::setContactRequestForTesting({});
    screen.reset();
    platform::media::ImageLoadingService::setShared(nullptr);
  }
  void show(std::vector<std::shared_ptr<KoxSession>> sessions) {
    screen = std::make_shared<HostList>();
    // The sessions must be in next before the controller is installed, since putting it on screen
    // is what triggers the first load.
    screen->next = std::move(sessions);
    ui.setRootViewController(screen);
    ui.layout();
  }
  // Gives null when the table returns no cell for the row or one of another type. The tests use
  // the result unchecked, so they ask only for rows they expect on screen.
  OvraSessionBaseCell* row(int i) {
    return dynamic_cast<OvraSessionBaseCell*>(
        screen->sessionListTableView()->cellForRowAtIndexPath(IndexPath{0, i}));
  }

  test::UiTestDriver ui;
  QTemporaryDir dir;
  test::HeldHttp http;
  std::unique_ptr<platform::media::ImageLoadingService> images;
  std::shared_ptr<HostList> screen;
};

TEST_F(SessionListTest, ShowsOneRowPerSessionWithBadgesDatesAndLines) {
  std::vector<std::shared_ptr<KoxSession>> list;
  // The counts lie on both sides of the cap: 99 is shown in full, 100 becomes "99+", and 0 leaves
  // the badge without text.
  const std::vector<std::pair<int, QString>> badges = {{0, ""}, {1, "1"}, {99, "99"}, {100, "99+"}};
  for (const auto& [count, text] : badges) {
    auto s = session("客户" + std::to_string(count), "image");
    s->unreadCount = count;
    list.push_back(s);
  }
  // The send time is in milliseconds while the date helper takes seconds: 1'700'000'000'123 has to
  // show as 1'700'000'000, with the odd 123 dropped. Row 0 has no time set and must show an empty
  // date.
  list[1]->sendTime = 1'700'000'000'123;
  // A title of blanks alone counts as no title, so this row falls back to its target id, "t-客户99".
  list[2]->sessionTitle = "  ";
  show(list);

  auto* table = screen->sessionListTableView();
  EXPECT_EQ(table->numberOfRowsInSection(0), 4);
  EXPECT_EQ(table->rectForRowAtIndexPath(IndexPath{0, 1}).height(), 80);
  EXPECT_EQ(table->frame(), QRectF(0, 0, 375, 812 - 8 - 34 - 49));
  EXPECT_TRUE(screen->refreshHeader()->isRefreshing());
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(row(i)->unreadLabel()->titleForState(platform::kControlStateNormal),
              badges[i].second);
    // With four rows only index 3, the last, hides its line, as there is no row below to set it
    // apart from.
    EXPECT_EQ(row(i)->bottomLine()->isHidden(), i == 3);
    EXPECT_EQ(row(i)->bottomLine()->frame().x(), 0);
    EXPECT_EQ(row(i)->avatarImageView()->frame(), QRectF(16, 20, 40, 40));
  }
  EXPECT_EQ(row(0)->dateLabel()->text(), "");
  EXPECT_EQ(row(1)->dateLabel()->text().toStdString(),
            kitUtils::dateStringFromNumberTimer(1'700'000'000));
  EXPECT_EQ(row(2)->usernameLabel()->text(), "t-客户99");
  EXPECT_EQ(row(3)->usernameLabel()->text(), "客户100");
  EXPECT_EQ(row(0)->messageLabel()->text(), "[图片]");
}

TEST_F(SessionListTest, PreviewFollowsTheLastMessageKind) {
  // Wraps raw JSON as message content, so that the cases can also hold payloads of the wrong
  // shape, such as an array where an object is expected.
  auto custom = [](platform::Json j) { return std::make_shared<JsonContent>(std::move(j)); };
  struct Case {
    std::string type;
    std::shared_ptr<KoxMessageContent> latest;
    QString preview;
  };
  // The type decides first. For "text" the content is read, and content that is absent or not an
  // object gives an empty preview. For "customize" the template decides, and for calls onlyAudio
  // inside body chooses between voice and video; an unknown template or no content falls back to
  // the general custom text. "private" is known but shows nothing, whereas "location" is not a
  // known type and gets the unknown text.
  const std::vector<Case> cases = {
      {"text", std::make_shared<KoxTextMessage>("你好"), "你好"},
      {"text", nullptr, ""},
      {"text", custom(platform::Json::array({1, 2})), ""},
      {"image", nullptr, "[图片]"},
      {"voice", nullptr, "[语音]"},
      {"video", nullptr, "[视频]"},
      {"file", nullptr, "[文件]"},
      {"lbs", nullptr, "[定位]"},
      {"private", nullptr, ""},
      {"location", nullptr, "[未知的消息类型]"},
      {"customize", custom({{"template", "kox-rtcMedia"}, {"body", {{"onlyAudio", true}}}}),
       "[语音通话]"},
      {"customize", custom({{"template", "kox-rtcMedia"}, {"body", {{"onlyAudio", false}}}}),
       "[视频通话]"},
      {"customize", custom({{"template", "kox-dravoReportFile"}}), "[文件]"},
      {"customize", custom({{"template", "kox-other"}}), "[自定义消息]"},
      {"customize", nullptr, "[自定义消息]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type + " " + c.preview.toStdString());
    EXPECT_EQ(OvraSessionBaseCell::previewText(*session("a", c.type, c.latest)), c.preview);
  }
  auto recalled = session("a", "text", std::make_shared<KoxTextMessage>("secret"));
  // Status 4 outranks the type: the message still carries its text, but the preview must give the
  // recall notice and not show "secret".
  recalled->messageStatus = 4;
  EXPECT_EQ(OvraSessionBaseCell::previewText(*recalled), "一条消息被撤回");
}

TEST_F(SessionListTest, MentionPrefixesTheRecallNoticeInRed) {
  auto s = session("群", "image");
  // The recall notice replaces the image preview, and the mention is then put in front of the
  // notice, so both states show at once.
  s->messageStatus = 4;
  s->at = "1";
  show({s});
  const auto text = row(0)->messageLabel()->attributedText();
  EXPECT_EQ(text.string(), "［有人@我］一条消息被撤回");
  // The prefix takes six characters, indexes 0 to 5, so index 0 reads its red and index 7 falls
  // inside the notice, which keeps the ordinary grey.
  EXPECT_EQ(text.attributesAt(0).foregroundColor, QColor(249, 81, 72));
  EXPECT_EQ(text.attributesAt(7).foregroundColor, QColor(102, 102, 102));
}

TEST_F(SessionListTest, ReloadsOnAppearancePullsAndNotifications) {
  show({session("a", "image")});
  // Appearing may load more than once, so the later checks count from this number and not from a
  // fixed one.
  const int afterShow = screen->loads;
  EXPECT_GE(afterShow, 1);
  screen->next = {session("a", "image"), session("b", "voice")};
  auto& center = platform::NotificationCenter::defaultCenter();
  // The row count is checked straight after the post, without advancing time, so the reload has to
  // happen within the post itself.
  center.post(kKoxMessageReceivedNotification);
  EXPECT_EQ(screen->sessionListTableView()->numberOfRowsInSection(0), 2);
  center.post(kKoxMessageRecalledNotification);
  center.post(kKoxIOnDataSynced);
  // One load for each of the three notifications. A second registration for one of them would push
  // the count past afterShow + 3.
  EXPECT_EQ(screen->loads, afterShow + 3);
  // Stands in for a pull by sending the event the refresh control raises, which must cause exactly
  // one more load.
  screen->refreshHeader()->sendActionsForControlEvents(platform::kControlEventValueChanged);
  EXPECT_EQ(screen->loads, afterShow + 4);
  screen->next = {};
  // Called directly, so the reload is tied to appearing again and not only to the first showing;
  // an empty list must also clear the old rows.
  screen->viewWillAppear(false);
  EXPECT_EQ(screen->sessionListTableView()->numberOfRowsInSection(0), 0);
  // Released screens hear nothing more.
  std::weak_ptr<HostList> weak = screen;
  // The driver and the fixture each hold the screen, so both have to let go before weak can
  // expire. An observer that kept the screen alive would fail the check, and one that outlived it
  // would be called by the post that follows.
  ui.setRootViewController(nullptr);
  screen.reset();
  EXPECT_TRUE(weak.expired());
  center.post(kKoxMessageReceivedNotification);
}

// The first tap selects and raises isSelect. The second comes 200 ms later and is ignored although
// it hits another row, so the guard covers the whole list. After 400 ms more, 600 ms from the
// first tap, the guard is down and the same row can be selected.
TEST_F(SessionListTest, TapsWithinHalfASecondSelectOnce) {
  auto a = session("a", "image");
  a->sessionType = 3;
  show({a, session("b", "image")});
  auto centre = [&](int i) { return test::centreInWindow(row(i)); };
  ui.tap(centre(0));
  ui.advance(std::chrono::milliseconds(200));
  ui.tap(centre(1));
  EXPECT_EQ(screen->selected, std::vector<std::string>{"t-a"});
  EXPECT_EQ(screen->types, std::vector<std::int64_t>{3});
  EXPECT_TRUE(screen->isSelect());
  ui.advance(std::chrono::milliseconds(400));
  EXPECT_FALSE(screen->isSelect());
  ui.tap(centre(1));
  EXPECT_EQ(screen->selected, (std::vector<std::string>{"t-a", "t-b"}));
}

TEST_F(SessionListTest, ContactSessionsTakeTheLookedUpAliasOrShowNothing) {
  // The callbacks are kept instead of being answered, so the test decides when and in which order
  // the lookups finish.
  std::vector<std::pair<std::string, std::function<void(std::shared_ptr<KoxContactDetail>)>>> ok;
  std::vector<std::function<void(std::int64_t, const std::string&)>> fail;
  OvraSessionBaseCell::setContactRequestForTesting(
      [&](const std::string& id, auto success, auto error) {
        ok.emplace_back(id, std::move(success));
        fail.push_back(std::move(error));
      });
  auto found = session("old", "image");
  // In these tests -1 is what makes a row look up its contact; sessions left at the default show
  // their title without a request.
  found->isContact = -1;
  auto missing = session("gone", "image");
  missing->isContact = -1;
  show({found, missing});
  ASSERT_GE(ok.size(), 2u);
  auto detail = std::make_shared<KoxContactDetail>();
  detail->userAlias = "王师傅";
  // A row may be asked about more than once while the list is laid out, so the answers go to the
  // latest requests: the last but one belongs to row 0 and the last to row 1, which the id check
  // at the end confirms for row 1.
  ok[ok.size() - 2].second(detail);
  // A failed lookup leaves the name empty. The old title "gone" must not stay on show as if it had
  // been confirmed.
  fail.back()(500, "no user");
  // The alias is written back to the session as well as to the label, so the session keeps it
  // after the row is gone.
  EXPECT_EQ(found->sessionTitle, "王师傅");
  EXPECT_EQ(row(0)->usernameLabel()->text(), "王师傅");
  EXPECT_EQ(row(1)->usernameLabel()->text(), "");
  EXPECT_EQ(ok.back().first, "t-gone");
}

TEST_F(SessionListTest, AnswerForAReusedRowLeavesItsNewSessionAlone) {
  std::function<void(std::shared_ptr<KoxContactDetail>)> late;
  // Holds on to the first lookup's success callback so that it can be called after the cell has
  // moved on.
  OvraSessionBaseCell::setContactRequestForTesting(
      [&](const std::string&, auto success, auto) { late = std::move(success); });
  auto first = session("first", "image");
  first->isContact = -1;
  OvraSessionBaseCell cell;
  cell.setSession(first);
  // Setting a second session on the same cell is what the table does when it reuses a row, here
  // without needing a table.
  cell.setSession(session("second", "image"));
  auto detail = std::make_shared<KoxContactDetail>();
  detail->userAlias = "迟到";
  late(detail);
  // The late answer must change neither the label, which now belongs to the second session, nor
  // the title of the session that asked for it.
  EXPECT_EQ(cell.usernameLabel()->text(), "second");
  EXPECT_EQ(first->sessionTitle, "first");
}

TEST_F(SessionListTest, GroupIdsAndScreenshot) {
  // Only a leading "g-" marks a group; the same letters further into the id do not count.
  EXPECT_TRUE(OvraSessionListViewController::isGroupSession("g-12"));
  EXPECT_FALSE(OvraSessionListViewController::isGroupSession("u-g-12"));
  // The four rows bring the different looks together in one picture: a small badge, a capped badge
  // with a mention, a voice call preview and a recalled message.
  auto a = session("王师傅", "text", std::make_shared<KoxTextMessage>("您的车已经洗好了"));
  a->unreadCount = 3;
  a->sendTime = 1'700'000'000'000;
  auto b = session("售后群", "image");
  b->at = "1";
  b->unreadCount = 120;
  b->sendTime = 1'690'000'000'000;
  auto c = session("李经理", "customize",
                   std::make_shared<JsonContent>(platform::Json{{"template", "kox-rtcMedia"},
                                                                {"body", {{"onlyAudio", true}}}}));
  c->sendTime = 1'680'000'000'000;
  auto d = session("门店", "voice");
  d->messageStatus = 4;
  show({a, b, c, d});
  ui.advance(std::chrono::milliseconds(300));
  EXPECT_TRUE(ui.saveScreenshot("sessions", "list"));
}

}  // namespace
}  // namespace ovra

// The inline survey on the conversation screen as a visitor meets it: the agent ends with a
// survey, the visitor picks a face and a tag and submits, and the row closes on the answer;
// reopened later, the history shows that survey closed on the same answer, and a tap on it
// sends nothing. The card is laid out for the table's width from its first showing, and fast
// taps on 提交 file one answer. Writes
// screens/chat/{survey-first-shown,survey-sending,survey-answered, reopened-after-survey}.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "OvraClientKit/Base/OvraBaseTableView.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/Model/OvraSatisfactionStarModel.h"
#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"
#include "OvraClientKit/Chat/Tool/NoxWelcomeMarkStore.h"
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Event/OSEventSatisfactionCell.h"
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Event/OSEventSatisfactionExpressionView.h"
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Event/OSEventSatisfactionTagView.h"
#include "OvraClientKit/Chat/ViewController/OvraCustomerChatVC.h"
#include "OvraClientKit/Src/OvraClientKit.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/TextMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/EventMessage/ChatInvestigationMessage.h"
#include "OvraClientLib/OnLine/OnlineRequest/Model/OvraGetInvestigationInfoModel.h"
#include "OvraClientLib/Src/Message/OvraMessage.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/net/Http.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "tests/support/net/HeldHttp.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/kit-chat/ChatCellFixtures.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;
using platform::Json;

// Drives the real conversation screen through a survey, with the network held so that a request
// stays pending until a test answers it. open() pushes the chat and feeds it settings, history and
// a session; receiveSurvey() then posts the survey as an incoming message, and surveyCell() finds
// its row in the table. Tests tap faces, tags and the submit button by window position, answer the
// submit request, and read the result back from the cell. The survey's options live in a shared
// model, so the fixture clears them for each test and restores them afterwards.
const std::string kSurveyInfo = "/api/app/chat_record/investigation";
const std::string kSubmit = "/api/app/chat_interact/investigation?";

// Five faces, each with the tags a visitor may add.
std::string surveySettings() {
  // The order carries meaning: index i becomes star i + 1, and the tests reach faces by the same
  // index. Index 4 is star 5, "非常满意", with three tags; indexes 0 and 3 have two tags each.
  // Changing a row here changes the counts the tests expect.
  const std::vector<std::pair<const char*, std::vector<const char*>>> levels = {
      {"非常不满意", {"答非所问", "等待太久"}},
      {"不满意", {"答非所问", "态度冷淡"}},
      {"一般", {"还可以", "回复较慢"}},
      {"满意", {"回复及时", "态度热情"}},
      {"非常满意", {"回复及时", "态度热情", "问题已解决"}},
  };
  Json stars = Json::array();
  Json tags = Json::array();
  // Faces and tags go into separate arrays with nothing but position to pair them, so both must
  // grow in the same pass.
  for (std::size_t i = 0; i < levels.size(); ++i) {
    stars.push_back({{"desc", levels[i].first}, {"star", i + 1}});
    tags.push_back({{"tabBar", levels[i].second}});
  }
  return Json{{"investigation",
               {{"welcome", "感谢您的咨询，请对本次服务进行评价"},
                {"star", stars},
                {"content", {{"options", {{{"name", "满意度"}, {"star", tags}}}}}}}}}
      .dump();
}

// One text line of history in the service's record form. The visitor flag sets both the sender
// type and the sender id, so the two can't disagree; each record belongs to session mu-1.
Json surveyTextRecord(const char* id, const char* text, bool visitor, const char* time) {
  return Json{{"uniqueId", id},
              {"messageType", "1"},
              {"senderType", visitor ? "2" : "1"},
              {"content", text},
              {"createTime", time},
              {"sender", visitor ? "visitor-1" : "agent-7"},
              {"mainUniqueId", "mu-1"},
              {"visitorId", "visitor-1"}};
}

class ChatSurveyScreensTest : public ::testing::Test {
 public:
  // Everything the screen reads on opening has to be stored before open() creates it. The agent's
  // name and picture are saved under "agent-7", the sender id used by the records and by
  // receive(), which lets the tests check that shown rows carry a name.
  void SetUp() override {
    auto& save = test::prepareChatScreen(http);
    save.saveAccessId("access-1");
    save.saveEnterpriseId("ent-1");
    save.saveAppSetting(surveySettings());
    NoxMediaManager::sharedManager().savaHeadName("小欧", "agent-7");
    NoxMediaManager::sharedManager().savaHeadImgUrl("customer_service_default_avatar", "agent-7");
    auto survey = OvraGetInvestigationInfoModel::shareInvestigationInfoModel();
    // The options are kept and then cleared in the shared model, so a survey starts with no choice
    // left by an earlier test.
    savedOptions = survey->options;
    survey->options.clear();
  }
  // The screen goes first and the queue is drained while the http member still exists; the shared
  // client is cleared last. The check on nav covers a test that stopped before open().
  void TearDown() override {
    if (nav) nav->setViewControllers({}, false);
    chat.reset();
    nav.reset();
    ui.drain();
    OvraGetInvestigationInfoModel::shareInvestigationInfoModel()->options = savedOptions;
    test::clearCellHooks();
    NoxWelcomeMarkStore::resetForTesting();
    platform::HttpClient::setShared(nullptr);
  }
  // Opens the conversation on a history page; the survey settings answer with surveyInfo.
  void open(const Json& history, const Json& surveyInfo, const std::string& session) {
    // A second open() in the same test plays the visitor coming back, so the earlier chat is taken
    // off its controller before a new one is made.
    if (nav) nav->setViewControllers({}, false);
    chat = std::make_shared<OvraCustomerChatVC>();
    nav = test::pushChat(ui, chat);
    http.answer(kSurveyInfo, surveyInfo);
    http.answer(test::kHistoryPath, history);
    // The order follows a real start: settings and history are answered, the connection is
    // announced, and after the queue has run the ready request is answered with the session id.
    // That id is "mu-1" on a first opening and "mu-2" on the reopening.
    platform::NotificationCenter::defaultCenter().post(kKoxUpdateConnectStatusNotification,
                                                       Json{{"connectStatus", true}});
    ui.drain();
    http.answer(test::kReadyPath, Json{{"mainUniqueId", session}, {"visitorId", "visitor-1"}});
    ui.advance(1s);
  }
  // Delivers a message from the agent through the notification centre instead of calling the
  // screen, so the screen has to pick it up by itself. The uuid is made from the message id: "s-1"
  // gives "uuid-s-1".
  template <class C>
  void receive(const std::string& type, std::shared_ptr<C> content, const std::string& msgId) {
    auto m = std::make_shared<OvraMessage>("uuid-" + msgId, msgId, type, "agent-7", "visitor-1",
                                           std::move(content), 3, 2, test::kRecordTime);
    platform::NotificationCenter::defaultCenter().post(kKoxMessageReceivedNotification, m);
    ui.drain();
  }
  // Finds the survey nearest the end of the conversation, or returns null if there is none or the
  // row has another kind of cell. The pointer belongs to the table and may be stale once the row
  // is rebuilt, which is why tests ask again after a tap or an answer.
  OSEventSatisfactionCell* surveyCell() {
    const auto& rows = chat->dataSource();
    // The test compares before it decrements, so the body sees size - 1 down to 0, and an empty
    // list gives no pass despite the unsigned index.
    for (std::size_t i = rows.size(); i-- > 0;) {
      if (rows[i]->model()->message->type != TypeInvestigation) continue;
      const auto path = platform::IndexPath::forRow(static_cast<int>(i), 0);
      // A table holds cells for rows in view, so the row is scrolled in and laid out before its
      // cell is asked for.
      chat->tableView()->scrollToRowAtIndexPath(path, platform::TableViewScrollPosition::Bottom,
                                                false);
      ui.layout();
      return dynamic_cast<OSEventSatisfactionCell*>(chat->tableView()->cellForRowAtIndexPath(path));
    }
    return nullptr;
  }
  // Taps a point of the window, the view's centre, not the view itself. Draining runs the work the
  // tap queued, and the layout after it settles the frames the next tap is aimed by.
  void tapView(platform::View* view) {
    ui.tap(test::centreInWindow(view));
    ui.drain();
    ui.layout();
  }
  // Counts submit requests since the test began, answered or not, so the figure grows over a test
  // and doesn't fall when an answer arrives.
  int submits() const { return http.count(kSubmit); }
  void receiveSurvey(const char* msgId) {
    auto survey = std::make_shared<ChatInvestigationMessage>();
    // The session id travels inside the content as JSON text; the first test looks for the same
    // "mu-1" in the request that is sent.
    survey->content = Json{{"mainUniqueId", "mu-1"}, {"event", "chatInvestigation"}}.dump();
    receive("ChatInvestigationMessage", survey, msgId);
  }
  // One flag per face in data order, so comparing the whole list proves both that the right face
  // is chosen and that no other is.
  static std::vector<bool> facesChosen(OSEventSatisfactionCell& cell) {
    std::vector<bool> out;
    for (auto* face : cell.dataSource()) out.push_back(face->icon()->isSelected());
    return out;
  }
  static std::vector<std::string> tagsChosen(OSEventSatisfactionCell& cell) {
    std::vector<std::string> out;
    for (auto* tag : cell.tagViews()) {
      if (tag->isChosen()) {
        out.push_back(tag->content()->titleForState(platform::kControlStateNormal).toStdString());
      }
    }
    return out;
  }

  test::UiTestDriver ui;
  test::ScopedSandbox sandbox;
  test::HeldHttp http;
  std::shared_ptr<platform::NavigationController> nav;
  std::shared_ptr<OvraCustomerChatVC> chat;
  std::vector<std::shared_ptr<OvraGetInvestigationOptionsModel>> savedOptions;
};

// Follows one survey through two openings of the chat. The same checks on face and tag run after
// the live answer and after the reload, so both ways of closing must show the same result.
TEST_F(ChatSurveyScreensTest, AnAnsweredSurveyClosesOnItsAnswerAndStaysClosedAfterReopening) {
  const Json history =
      Json::array({surveyTextRecord("h-1", "请问订单什么时候发货？", true, "1765799000000"),
                   surveyTextRecord("h-2", "您好，您的订单已于今天上午发出，预计明天送达", false,
                                    "1765799040000"),
                   surveyTextRecord("h-3", "好的，谢谢", true, "1765799100000")});
  open(history, Json::object(), "mu-1");
  receiveSurvey("s-1");

  // The visitor picks the happiest face, then one of its tags, and submits.
  auto* cell = surveyCell();
  ASSERT_NE(cell, nullptr);
  ASSERT_EQ(cell->dataSource().size(), 5u);
  tapView(cell->dataSource()[4]);
  // Picking a face brings in its tags and can rebuild the row, so the cell is looked up again
  // before its tags are used.
  cell = surveyCell();
  ASSERT_NE(cell, nullptr);
  ASSERT_EQ(cell->tagViews().size(), 3u) << "the face's tags show";
  tapView(cell->tagViews()[1]);
  tapView(cell->commitBtn());
  // This has to stop the test on failure, since the next line takes the last call to be the submit
  // request.
  ASSERT_EQ(submits(), 1);
  const auto& asked = http.calls.back().request;
  // The body and the form fields are joined into one text, so the check holds whichever of them
  // carries the session id.
  const std::string sent = asked.json + platform::Json(asked.form).dump();
  EXPECT_NE(sent.find("mu-1"), std::string::npos) << "filed under the survey's session";
  // Code 0 closes the survey; the fast-tap test answers with code 1 to see it open again.
  http.answer(kSubmit, Json{{"code", 0}});
  ui.advance(1s);

  cell = surveyCell();
  ASSERT_NE(cell, nullptr);
  EXPECT_TRUE(cell->commitBtn()->isHidden()) << "closed";
  EXPECT_NE(cell->surveyMaskView(), nullptr);
  EXPECT_EQ(facesChosen(*cell), (std::vector<bool>{false, false, false, false, true}));
  EXPECT_EQ(tagsChosen(*cell), std::vector<std::string>{"态度热情"});
  EXPECT_EQ(test::blankNameBands(*chat->tableView()), std::vector<std::string>{})
      << "every shown row has its sender's name";
  EXPECT_TRUE(ui.saveScreenshot("chat", "survey-answered"));

  // Reopened later: a new session, and the history holds the answered survey.
  Json later = history;
  // The survey as history returns it: the same id "s-1" and session "mu-1" as the live one, now
  // marked as answered.
  later.push_back(Json{{"uniqueId", "s-1"},
                       {"messageType", "27"},
                       {"senderType", "1"},
                       {"content", "满意度评价"},
                       {"alreadyInvestigation", "1"},
                       {"mainUniqueId", "mu-1"},
                       {"createTime", "1765800000000"},
                       {"sender", "agent-7"},
                       {"visitorId", "visitor-1"}});
  later.push_back(surveyTextRecord("h-4", "会话已结束", false, "1765800010000"));
  // The helper writes sender type "1" or "2", so the third kind is set on the finished record.
  later.back()["senderType"] = "3";
  const Json answered = {
      {"alreadyInvestigation", "1"},
      {"options",
       Json::array({{{"name", "非常满意"}, {"star", 5}, {"label", Json::array({"态度热情"})}}})}};
  // The chat now runs in session "mu-2" while the survey belongs to "mu-1", so it must show as
  // closed although it isn't from the current session.
  open(later, answered, "mu-2");
  cell = surveyCell();
  ASSERT_NE(cell, nullptr);
  EXPECT_TRUE(cell->commitBtn()->isHidden()) << "the answered survey stays closed";
  EXPECT_EQ(facesChosen(*cell), (std::vector<bool>{false, false, false, false, true}));
  EXPECT_EQ(tagsChosen(*cell), std::vector<std::string>{"态度热情"});
  // Its faces take no second answer.
  const int before = submits();
  tapView(cell->dataSource()[0]);
  cell = surveyCell();
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(facesChosen(*cell), (std::vector<bool>{false, false, false, false, true}));
  EXPECT_EQ(submits(), before);
  EXPECT_EQ(test::blankNameBands(*chat->tableView()), std::vector<std::string>{})
      << "every shown row has its sender's name";
  EXPECT_TRUE(ui.saveScreenshot("chat", "reopened-after-survey"));
}

TEST_F(ChatSurveyScreensTest, TheCardIsAsWideAsTheTableFromItsFirstShowing) {
  open(Json::array({surveyTextRecord("h-1", "好的，谢谢", true, "1765799100000")}), Json::object(),
       "mu-1");
  receiveSurvey("s-1");
  auto* cell = surveyCell();
  ASSERT_NE(cell, nullptr);
  const double table = chat->tableView()->bounds().width();
  // Without this guard the width check could pass by chance: at 320 a card laid out for the first
  // width and one laid out for the table would both be 288 wide.
  ASSERT_GT(table, 320) << "a phone wider than a cell's first width";
  const auto& card = *cell->contentBottomView();
  EXPECT_DOUBLE_EQ(card.frame().width(), table - 32);
  EXPECT_DOUBLE_EQ(cell->expressionBottomView()->frame().width(), table - 32);
  // Every face, "非常不满意" on the right included, lies whole inside the card and shows its
  // whole caption.
  for (auto* face : cell->dataSource()) {
    ASSERT_NE(face->obj, nullptr);
    // Each face is converted to the card's own coordinates, as its frame is relative to its direct
    // parent and can't be compared with the card's bounds.
    const QRectF inCard = face->convertRectTo(face->bounds(), const_cast<platform::View*>(&card));
    EXPECT_TRUE(card.bounds().contains(inCard)) << face->obj->desc;
    // Asked for its size with 1000 points of room, the label gives the width of its uncut caption;
    // a narrower label would shorten the text.
    EXPECT_GE(face->content()->bounds().width(),
              face->content()->sizeThatFits(QSizeF(1000, 100)).width())
        << face->obj->desc;
  }
  EXPECT_EQ(cell->dataSource()[0]->content()->text(), QStringLiteral("非常不满意"));
  EXPECT_EQ(test::blankNameBands(*chat->tableView()), std::vector<std::string>{})
      << "every shown row has its sender's name";
  EXPECT_TRUE(ui.saveScreenshot("chat", "survey-first-shown"));
  // A tap on the rightmost face reaches it.
  tapView(cell->dataSource()[0]);
  cell = surveyCell();
  ASSERT_NE(cell, nullptr);
  EXPECT_TRUE(cell->dataSource()[0]->icon()->isSelected());
  // Two tags are the ones of index 0, so the tap reached that face and not its neighbour.
  EXPECT_EQ(cell->tagViews().size(), 2u);
}

// Tries to submit five times while one request is pending: three taps and two direct calls, with
// the row rebuilt in between. A refusal must then allow exactly one more request, and an
// acceptance none.
TEST_F(ChatSurveyScreensTest, FastTapsOnSubmitFileOneAnswer) {
  open(Json::array({surveyTextRecord("h-1", "好的，谢谢", true, "1765799100000")}), Json::object(),
       "mu-1");
  receiveSurvey("s-1");
  auto* cell = surveyCell();
  ASSERT_NE(cell, nullptr);
  tapView(cell->dataSource()[3]);
  cell = surveyCell();
  ASSERT_NE(cell, nullptr);
  // A burst of taps while the first answer is on its way, and a reload of the row among them.
  tapView(cell->commitBtn());
  tapView(cell->commitBtn());
  // Calling the action directly passes by the button's disabled state, so the action itself has to
  // refuse a second send.
  cell->didClickCommitBtnAction();
  // The reload sets the row up again, so the sending state must come from somewhere that outlasts
  // the cell's setup; otherwise the button would be enabled again.
  chat->tableView()->reloadData();
  ui.layout();
  cell = surveyCell();
  ASSERT_NE(cell, nullptr);
  EXPECT_FALSE(cell->commitBtn()->isEnabled()) << "the button waits for the answer";
  EXPECT_EQ(test::blankNameBands(*chat->tableView()), std::vector<std::string>{})
      << "every shown row has its sender's name";
  EXPECT_TRUE(ui.saveScreenshot("chat", "survey-sending"));
  cell->didClickCommitBtnAction();
  tapView(cell->commitBtn());
  EXPECT_EQ(submits(), 1);

  // The service refuses it: the survey opens again and takes one new answer.
  http.answer(kSubmit, Json{{"code", 1}, {"msg", "提交失败"}});
  ui.advance(1s);
  cell = surveyCell();
  ASSERT_NE(cell, nullptr);
  EXPECT_TRUE(cell->commitBtn()->isEnabled());
  EXPECT_EQ(cell->surveyMaskView(), nullptr);
  tapView(cell->dataSource()[4]);
  cell = surveyCell();
  ASSERT_NE(cell, nullptr);
  tapView(cell->commitBtn());
  tapView(cell->commitBtn());
  // One request from the refused round and one from this round, though the button was tapped
  // twice.
  EXPECT_EQ(submits(), 2);
  http.answer(kSubmit, Json{{"code", 0}});
  ui.advance(3s);
  cell = surveyCell();
  ASSERT_NE(cell, nullptr);
  EXPECT_TRUE(cell->commitBtn()->isHidden()) << "closed on the answer";
  tapView(cell->commitBtn());
  cell->didClickCommitBtnAction();
  EXPECT_EQ(submits(), 2) << "an answered survey takes no other";
}

}  // namespace
}  // namespace ovra

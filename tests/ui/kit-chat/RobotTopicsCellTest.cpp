// The robot topic row: title, tab strip and topics placed from the layout model, real taps on
// tabs and topics, the content it refuses, and how the conversation screen hands out topic
// cells: one configured once while it shows its row, a fresh one configured, never blank.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "OvraClientKit/Base/OvraBaseTableView.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Robot/OSRobotSelectCombinationCell.h"
#include "OvraClientKit/Chat/ViewController/OvraCustomerChatVC.h"
#include "platform/net/Http.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RecordingWebView.h"
#include "platform/ui/RichLabel.h"
#include "platform/ui/TableView.h"
#include "tests/support/net/HeldHttp.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/kit-chat/ChatCellFixtures.h"
#include "tests/ui/kit-rows/RowFixtures.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra {
namespace {

using platform::Json;

// Keeps the title of each tapped topic in the order the taps arrive, so comparing the whole list
// also catches a message sent twice or in the wrong order.
class TopicRecorder : public test::RecordingCellDelegate {
 public:
  std::vector<std::string> sent;
  void sendCombinaMessage(const std::string& title) override { sent.push_back(title); }
};

const QColor kTopicBlue(24, 144, 255);

// Builds the data array of a type 20 element. The list's order is kept, and the tests expect the
// tabs in that order with the first one selected. A category without topics stays in as an empty
// array, which the tab rules below rely on.
Json categories(std::vector<std::pair<std::string, std::vector<std::string>>> list) {
  Json data = Json::array();
  for (auto& [name, topics] : list) data.push_back({{"name", name}, {"topics", topics}});
  return data;
}

// A topic row as the screen lays it out for `topics` rows under `title`.
std::shared_ptr<KoxMessageFrame> topicRow(const std::string& content, int topics,
                                          const std::string& title = "请选择您要咨询的问题") {
  // The title and topic count go onto the model after row() has built the frame, so the model is
  // set on the frame again to hand over both. The count isn't read from the content here: the
  // caller must match it to the topics shown at first, such as 2 for a first category with a1 and
  // a2.
  auto frame = test::row(test::rowArgs(TypeRobotSelectCombination, content, false));
  auto model = frame->model();
  model->combinationTitle = title;
  model->combinationNum = topics;
  frame->setModel(model);
  return frame;
}

// The type 5 element carries the title, the type 20 element the header text and the tabs. A has
// two topics and B one, so changing tabs shows in the text and in the number of rows.
std::string twoCategories() {
  return Json::array({{{"type", 5}, {"text", "请选择您要咨询的问题"}},
                      {{"type", 20},
                       {"text", "热门分类"},
                       {"data", categories({{"A", {"a1", "a2"}}, {"B", {"b1"}}})}}})
      .dump();
}

// There are two ways to a cell: place() puts one straight into the driver's root view, and push()
// runs the whole conversation screen. Tests that use place() alone leave nav and chat null.
class RobotTopicsCellTest : public test::ChatCellTest {
 protected:
  // The navigation controller is emptied before chat and nav are let go, and the drain runs work
  // still queued while the fixture's members exist. The shared HTTP client and the web view
  // factory are reset because push() points both at members of this fixture, which would dangle in
  // the next test.
  void TearDown() override {
    if (nav) nav->setViewControllers({}, false);
    chat.reset();
    nav.reset();
    ui.drain();
    ChatCellTest::TearDown();
    platform::HttpClient::setShared(nullptr);
    platform::WebView::setFactoryForTesting({});
  }
  // The root view owns the cell, so the returned pointer is good until the cell is removed. The
  // drain and the layout pass come last, so that the rows are in place before a test reads or taps
  // them.
  OSRobotSelectCombinationCell* place(const std::shared_ptr<KoxMessageFrame>& frame) {
    auto* c = ui.root().addSubview(std::make_unique<OSRobotSelectCombinationCell>());
    c->setFrame(QRectF(0, 40, test::screenWidth(), frame->cellHight));
    c->setModelFrame(frame);
    c->setLongPressDelegate(delegate);
    ui.drain();
    ui.layout();
    return c;
  }
  void tapView(platform::View& v) { ui.tap(v.convertPointTo(v.bounds().center(), &ui.root())); }
  // Topics are the rows of section 1, so row 0 is the first topic and not the tab strip. The point
  // is converted because the driver taps in the root view's coordinates.
  void tapTopic(OSRobotSelectCombinationCell& c, int row) {
    auto* t = c.tableView();
    const QRectF r = t->rectForRowAtIndexPath(platform::IndexPath::forRow(row, 1));
    ui.tap(t->convertPointTo(QPointF(r.x() + 20, r.center().y()), &ui.root()));
    ui.drain();
  }
  static std::vector<QString> titles(const OSRobotSelectCombinationCell& c) {
    std::vector<QString> out;
    for (auto* b : c.selectBtnArr()) out.push_back(b->titleForState(platform::kControlStateNormal));
    return out;
  }
  // The client and the factory go in before the controller is made, so that what the screen
  // requests or opens goes to the recorders and not to the network.
  void push() {
    platform::HttpClient::setShared(&http);
    platform::WebView::setFactoryForTesting(platform::RecordingWebView::factory(&webViews));
    chat = std::make_shared<OvraCustomerChatVC>();
    nav = test::pushChat(ui, chat);
    ui.layout();
  }

  test::UiTestDriver ui;
  test::ScopedSandbox sandbox;
  test::SilentHttp http;
  std::vector<platform::RecordingWebView*> webViews;
  std::shared_ptr<platform::NavigationController> nav;
  std::shared_ptr<OvraCustomerChatVC> chat;
  std::shared_ptr<TopicRecorder> delegate = std::make_shared<TopicRecorder>();
};

TEST_F(RobotTopicsCellTest, TitleTabsAndTopicsComeFromTheContentAndTheLayout) {
  auto frame = topicRow(twoCategories(), 2);
  auto* cell = place(frame);
  EXPECT_EQ(cell->titleLabel()->frame(), frame->custShareTitleF);
  EXPECT_EQ(cell->titleLabel()->attributedText().string(), QStringLiteral("请选择您要咨询的问题"));
  EXPECT_EQ(cell->tableView()->frame(), frame->custContentF);
  EXPECT_EQ(cell->readLabel()->frame(), frame->unReadLabelF);
  const QRectF t = frame->custShareTitleF;
  EXPECT_EQ(cell->midLine()->frame(), QRectF(t.x(), t.bottom() + 5, t.width(), 1));
  EXPECT_FALSE(cell->midLine()->isHidden());
  EXPECT_EQ(cell->selectTitle(), "热门分类");
  auto header = cell->viewForHeaderInSection(*cell->tableView(), 0);
  auto* headerLabel = dynamic_cast<platform::Label*>(header.get());
  ASSERT_TRUE(headerLabel);
  EXPECT_EQ(headerLabel->text(), QStringLiteral("热门分类"));
  EXPECT_EQ(headerLabel->frame(), QRectF(0, 0, 200, 30));
  EXPECT_EQ(cell->viewForHeaderInSection(*cell->tableView(), 1), nullptr);

  ASSERT_EQ(cell->selectBtnArr().size(), 2u);
  EXPECT_EQ(titles(*cell), (std::vector<QString>{"A", "B"}));
  // Two tabs share 240 equally: 240 / 2 = 120 wide, so the second starts at x = 120.
  EXPECT_EQ(cell->selectBtnArr()[0]->frame(), QRectF(0, 0, 120, 25));
  EXPECT_EQ(cell->selectBtnArr()[1]->frame(), QRectF(120, 0, 120, 25));
  EXPECT_EQ(cell->selectBtnArr()[0]->titleColorForState(platform::kControlStateNormal), kTopicBlue);
  EXPECT_EQ(cell->selectBtnArr()[1]->titleColorForState(platform::kControlStateNormal),
            QColor(Qt::black));
  EXPECT_EQ(cell->selectBtnLine()->frame(), QRectF(0, 26, 120, 1));
  EXPECT_EQ(cell->arrayTitle(), (std::vector<std::string>{"a1", "a2"}));
  EXPECT_EQ(cell->tableView()->numberOfRowsInSection(0), 1);
  EXPECT_EQ(cell->tableView()->numberOfRowsInSection(1), 2);
  auto* topic = cell->tableView()->cellForRowAtIndexPath(platform::IndexPath::forRow(1, 1));
  ASSERT_TRUE(topic);
  EXPECT_EQ(topic->textLabel().text(), QStringLiteral("a2"));
  EXPECT_EQ(topic->textLabel().textColor(), kTopicBlue);
  EXPECT_TRUE(cell->selectView()->isDescendantOfView(cell->tableView()));

  // A real tap on tab B swaps the topics in place and moves the underline.
  const double height = cell->tableView()->frame().height();
  tapView(*cell->selectBtnArr()[1]);
  ui.drain();
  ui.layout();
  EXPECT_EQ(cell->arrayTitle(), std::vector<std::string>{"b1"});
  EXPECT_EQ(cell->selectBtnLine()->frame(), QRectF(120, 26, 120, 1));
  EXPECT_EQ(cell->selectBtnArr()[0]->titleColorForState(platform::kControlStateNormal),
            QColor(Qt::black));
  EXPECT_EQ(cell->selectBtnArr()[1]->titleColorForState(platform::kControlStateNormal), kTopicBlue);
  // B has one topic against A's two, yet the table keeps the height it was laid out with for 2
  // topics.
  EXPECT_EQ(cell->tableView()->frame().height(), height);
  EXPECT_TRUE(delegate->sent.empty());
  // Row 0 now sends b1 and not a1, which shows that taps read the swapped list.
  tapTopic(*cell, 0);
  EXPECT_EQ(delegate->sent, std::vector<std::string>{"b1"});
}

TEST_F(RobotTopicsCellTest, TappingATopicSendsItsTextAndTheStripSendsNothing) {
  auto* cell = place(topicRow(twoCategories(), 2));
  tapTopic(*cell, 1);
  EXPECT_EQ(delegate->sent, std::vector<std::string>{"a2"});
  // The empty right part of the tab strip.
  auto* strip = cell->selectView();
  // The two tabs end at 2 * 120 = 240, so x = 250 misses both, while y = 12 is still within their
  // height of 25. The tap lands on the strip inside the table and must not count as a topic.
  ui.tap(strip->convertPointTo(QPointF(250, 12), &ui.root()));
  ui.drain();
  EXPECT_EQ(delegate->sent, std::vector<std::string>{"a2"});
  // Without a delegate a tap is dropped quietly.
  cell->setLongPressDelegate(nullptr);
  tapTopic(*cell, 0);
  EXPECT_EQ(delegate->sent.size(), 1u);
}

TEST_F(RobotTopicsCellTest, TabWidthsAndTopicListRules) {
  // The widths match 240 split evenly and cut to a whole number: 240 / 3 = 80, and 240 / 7 = 34.28
  // gives 34.
  EXPECT_EQ(OSRobotSelectCombinationCell::tabWidth(3), 80);
  EXPECT_EQ(OSRobotSelectCombinationCell::tabWidth(7), 34);
  struct Case {
    const char* name;
    Json content;
    std::vector<std::string> topics;
    std::size_t tabs;
  };
  // Elements are applied in order. In "later element wins" the type 20 element makes tab A with
  // a1, then the type 6 element replaces the list with c1 and leaves the tab standing. The type
  // may be a number, the string "20" or the float 6.0, and elements that are no objects, such as
  // 3, are passed over.
  const std::vector<Case> cases = {
      {"seven tabs",
       Json::array({{{"type", 20},
                     {"text", "x"},
                     {"data", categories({{"1", {"t"}},
                                          {"2", {}},
                                          {"3", {}},
                                          {"4", {}},
                                          {"5", {}},
                                          {"6", {}},
                                          {"7", {}}})}}}),
       {"t"},
       7},
      {"cards replace", Json::array({{{"type", 6}, {"cards", {"c1", "c2"}}}}), {"c1", "c2"}, 0},
      {"later element wins",
       Json::array({{{"type", "20"}, {"text", "x"}, {"data", categories({{"A", {"a1"}}})}},
                    {{"type", 6.0}, {"cards", {"c1"}}}}),
       {"c1"},
       1},
      {"empty cards ignored",
       Json::array({{{"type", 6}, {"cards", {"c1"}}}, {{"type", 6}, {"cards", Json::array()}}}),
       {"c1"},
       0},
      {"non-array data ignored",
       Json::array({{{"type", 20}, {"text", "x"}, {"data", "A"}}}),
       {},
       0},
      {"other types skipped", Json::array({{{"type", 7}, {"cards", {"c1"}}}, 3, "x"}), {}, 0},
      {"not an array", Json{{"type", 6}, {"cards", {"c1"}}}, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The expected list also gives the topic count for the layout, so the frame and the cell agree
    // on the number of rows.
    auto frame = topicRow(c.content.dump(), static_cast<int>(c.topics.size()));
    auto* cell = place(frame);
    EXPECT_EQ(cell->arrayTitle(), c.topics);
    EXPECT_EQ(cell->selectBtnArr().size(), c.tabs);
    EXPECT_EQ(cell->midLine()->isHidden(), c.topics.empty());
    EXPECT_EQ(cell->tableView()->frame(), frame->custContentF);
    if (c.tabs == 7) {
      // The seventh tab starts at 6 * 34 = 204 and ends at 238, so rounding down keeps the strip
      // within 240.
      EXPECT_EQ(cell->selectBtnArr()[6]->frame(), QRectF(6 * 34, 0, 34, 25));
      // A category without topics keeps the list it finds.
      cell->selectTitleAction(*cell->selectBtnArr()[3]);
      EXPECT_EQ(cell->arrayTitle(), c.topics);
      // The underline moves to the fourth tab, at 3 * 34 = 102, although the list stays at t: a
      // tab can be selected without changing the topics.
      EXPECT_EQ(cell->selectBtnLine()->frame(), QRectF(3 * 34, 26, 34, 1));
    }
    cell->removeFromSuperview();
    ui.drain();
  }
  // Text that is no JSON leaves the row without title and tabs; the table is still placed.
  auto frame = topicRow("not json", 0);
  auto* cell = place(frame);
  // topicRow still sets a title on the model, so the empty label shows that its text comes from
  // the parsed content.
  EXPECT_TRUE(cell->titleLabel()->attributedText().string().isEmpty());
  EXPECT_TRUE(cell->selectBtnArr().empty());
  EXPECT_EQ(cell->tableView()->frame(), frame->custContentF);
}

TEST_F(RobotTopicsCellTest, TheScreenConfiguresATopicCellOnceWhileItShowsItsRow) {
  push();
  chat->addObject(topicRow(twoCategories(), 2), false, false);
  ui.drain();
  ui.layout();
  const auto visibleTopicCell = [&]() -> OSRobotSelectCombinationCell* {
    for (auto* c : chat->tableView()->visibleCells()) {
      if (auto* q = dynamic_cast<OSRobotSelectCombinationCell*>(c)) return q;
    }
    return nullptr;
  };
  auto* cell = visibleTopicCell();
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->reuseIdentifier(), QStringLiteral("SelectCell00"));
  EXPECT_NE(cell->longPressDelegate(), nullptr);
  // The selected tab lives in the cell and serves as a marker: configuring the cell again would
  // bring back a1 and a2 or add a second set of tabs.
  cell->selectTitleAction(*cell->selectBtnArr()[1]);
  // Reloading hands the same cell back, still on tab B and with one set of tabs.
  chat->tableView()->reloadData();
  ui.layout();
  EXPECT_EQ(visibleTopicCell(), cell);
  EXPECT_EQ(cell->arrayTitle(), std::vector<std::string>{"b1"});
  EXPECT_EQ(cell->selectBtnArr().size(), 2u);
  EXPECT_EQ(chat->cellIdList(), std::vector<std::string>{"SelectCell00"});
  // A new cell for the row (none free) is configured and starts at the first tab.
  auto fresh = chat->cellForRowAtIndexPath(*chat->tableView(), platform::IndexPath::forRow(0, 0));
  // The data source is asked directly while the first cell still shows the row, so there is
  // nothing to reuse. The variable fresh owns the new cell and has to stay alive for the checks
  // below.
  auto* freshTopics = dynamic_cast<OSRobotSelectCombinationCell*>(fresh.get());
  ASSERT_TRUE(freshTopics);
  EXPECT_NE(freshTopics, cell);
  EXPECT_EQ(freshTopics->modelFrame(), chat->dataSource()[0]);
  // The first cell was left on b1, so a1 and a2 here show that the new cell takes nothing over
  // from it.
  EXPECT_EQ(freshTopics->arrayTitle(), (std::vector<std::string>{"a1", "a2"}));
  EXPECT_EQ(freshTopics->selectBtnArr().size(), 2u);
}

TEST_F(RobotTopicsCellTest, Screenshot) {
  test::UiTestDriver shot;
  shot.root().setBackgroundColor(QColor(243, 244, 246));
  // The first row has tabs, and its count of 3 is the number of topics in the first category. The
  // second has cards and no tabs, and its count of 2 is the number of cards.
  const std::vector<std::shared_ptr<KoxMessageFrame>> rows = {
      topicRow(Json::array({{{"type", 5}, {"text", "您好，请问您想咨询哪方面的问题？"}},
                            {{"type", 20},
                             {"text", "热门分类"},
                             {"data", categories({{"订单", {"查物流", "申请退款", "修改地址"}},
                                                  {"售后", {"退货流程"}},
                                                  {"账户", {"修改密码"}}})}}})
                   .dump(),
               3, "您好，请问您想咨询哪方面的问题？"),
      topicRow(Json::array({{{"type", 5}, {"text", "猜您想问"}},
                            {{"type", 6}, {"cards", {"如何开发票", "多久发货"}}}})
                   .dump(),
               2, "猜您想问"),
  };
  double y = 20;
  for (const auto& frame : rows) {
    auto* c = shot.root().addSubview(std::make_unique<OSRobotSelectCombinationCell>());
    c->setFrame(QRectF(0, y, test::screenWidth(), frame->cellHight));
    c->setModelFrame(frame);
    y += frame->cellHight + 10;
  }
  shot.drain();
  shot.layout();
  EXPECT_TRUE(shot.saveScreenshot("cells", "robot-topics"));
}

}  // namespace
}  // namespace ovra

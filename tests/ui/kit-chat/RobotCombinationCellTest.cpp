// The robot answer row: element views stacked as the row layout placed them, the rich-text
// group's own stack, the hot-issue panel's title, tabs, pages and taps, media taps, and a
// reused cell showing only its new answer.
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Robot/OSRobotCombinationCell.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QSet>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "OvraClientKit/Base/MirpSegmentControl.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/KoxRowLimits.h"
#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageRichImageCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageRichTextCell.h"
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Robot/OSRobotCombinationFileSubview.h"
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Robot/OSRobotCombinationHotIssueSubview.h"
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Robot/OSRobotCombinationTextSubview.h"
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Robot/OSRobotCombinationVoiceSubview.h"
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Robot/OSRobotHotSubIssueView.h"
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Robot/OSRobotVoiceClips.h"
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Robot/QuinRobotCombinationImageVideoSubview.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/WorkerPool.h"
#include "platform/media/audio/WavFile.h"
#include "platform/media/image/ImageLoadingService.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/RichLabel.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/ScrollView.h"
#include "tests/support/media-video/MediaTestSupport.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/kit-chat/ChatCellFixtures.h"
#include "tests/ui/kit-rows/RowFixtures.h"
#include "tests/unit/kit-values/KitTestSupport.h"
#include "tests/unit/lib/RecordingHttpClient.h"

namespace ovra {
namespace {

using platform::Json;
using Answer = std::vector<std::shared_ptr<CombinationMessage>>;

// Keeps every router event with its whole userInfo.
using test::EventRecorder;

// Builds robot answers from JSON, lays each out as a row, binds it to one cell and checks the
// views, their places and the events their taps raise. The fixture adds an image service over a
// recording HTTP client, so tests queue replies and count requests. The usual order is show, look
// up views by type in stack(), clear the recorder, tap and read the event. When a tap changes the
// layout, the same row goes through showFrame again and its views are looked up afresh. The
// screenshot helper uses a driver of its own, sized to its rows.
Json questions(int n) {
  Json list = Json::array();
  for (int i = 0; i < n; ++i) list.push_back("问题" + std::to_string(i + 1));
  return list;
}

// Looks at direct children in their subview order and not deeper, which is why tests step into a
// group's subContentView before searching again. The cast also accepts types derived from T.
template <class T>
std::vector<T*> viewsOf(const platform::View& parent) {
  std::vector<T*> out;
  for (platform::View* v : parent.subviews()) {
    if (auto* t = dynamic_cast<T*>(v)) out.push_back(t);
  }
  return out;
}

std::vector<std::string> labelTexts(const OSRobotHotSubIssueView& list) {
  std::vector<std::string> out;
  for (const platform::Label* l : list.dataSource()) {
    // The list can hold more labels than the page needs, and the spare ones have no height. With
    // six questions, the second page gives one text.
    if (l->frame().height() > 0) out.push_back(l->text().toStdString());
  }
  return out;
}

// Answers are shared pointers, so a test that keeps its answer reads the measured sizes and the
// chosen category or page from the very elements the cell works on.
class RobotCombinationCellTest : public test::ChatCellTest {
 protected:
  void SetUp() override {
    ChatCellTest::SetUp();
    // Pictures and files are fetched through the fake client, never the network.
    platform::media::ImageLoadingService::Options options;
    // The disk cache lies in the sandbox, so pictures are not picked up from outside the test.
    options.diskDirectory = sandbox.path() / "images";
    images = std::make_unique<platform::media::ImageLoadingService>(http, options);
    platform::media::ImageLoadingService::setShared(images.get());
    // The recorder covers the whole root, and the cell goes inside it so that its events pass
    // through.
    recorder = ui.root().addSubview(std::make_unique<EventRecorder>(ui.root().bounds()));
    cell = recorder->addSubview(std::make_unique<OSRobotCombinationCell>());
  }
  // The shared pointer is cleared first, while images still exists, and the base class then undoes
  // its own part.
  void TearDown() override {
    platform::media::ImageLoadingService::setShared(nullptr);
    ChatCellTest::TearDown();
  }
  // Returns the laid-out row so that a test can compare its rectangles and bind it a second time.
  std::shared_ptr<KoxMessageFrame> show(const Answer& answer) {
    auto frame = test::row(test::rowArgs(TypeRobotCombination, answer, false));
    showFrame(frame);
    return frame;
  }
  // Also stands in for a list reloading the row: after a tap has changed the layout, the new
  // cellHight must be given to the cell before it is bound again.
  void showFrame(const std::shared_ptr<KoxMessageFrame>& frame) {
    cell->setFrame(QRectF(0, 0, test::screenWidth(), frame->cellHight));
    cell->setModelFrame(frame);
    ui.drain();
    ui.layout();
  }
  platform::View& stack() { return *cell->subContentView(); }
  // Returns the first panel or null when the answer has none. Tests call it again after a rebind,
  // because the views may have been replaced.
  OSRobotCombinationHotIssueSubview* panel() {
    auto panels = viewsOf<OSRobotCombinationHotIssueSubview>(stack());
    return panels.empty() ? nullptr : panels.front();
  }
  // Taps are given in the root's coordinates, so a view's own centre has to be converted.
  QPointF centreOf(const platform::View& v) {
    return v.convertPointTo(v.bounds().center(), &ui.root());
  }

  test::UiTestDriver ui;
  test::ScopedSandbox sandbox;
  test::ScopedSwitches switches{{true, false, true, true}};
  // Declared before images, which is built on it, so the client is destroyed after the service.
  testing::RecordingHttpClient http;
  std::unique_ptr<platform::media::ImageLoadingService> images;
  // The view tree under ui owns both; these are plain pointers into it.
  EventRecorder* recorder = nullptr;
  OSRobotCombinationCell* cell = nullptr;
};

TEST_F(RobotCombinationCellTest, ElementsStackWhereTheLayoutPutThem) {
  const Answer answer = test::robotAnswer(Json::array({
      {{"type", "5"}, {"text", "<p>您好，请问有什么可以帮您？</p>"}},
      {{"type", "2"}, {"text", "pic-key"}, {"name", "a.jpg"}},
      {{"type", "3"}, {"text", "file-key"}, {"name", "说明.pdf"}},
      {{"type", "6"}},
      {{"type", "21"}},
      {{"type", "7"}, {"text", "voice-key"}},
      {{"type", "15"}, {"text", "猜你想问"}, {"cards", questions(3)}},
  }));
  // The unknown types 6 and 21 stay in the answer, so element indexes and view indexes differ from
  // here on.
  ASSERT_EQ(answer.size(), 7u);
  auto frame = show(answer);
  EXPECT_EQ(stack().frame(), frame->robotCombinationF);
  const double w = frame->robotCombinationF.width();

  // One view per known kind, at the running offset; unknown kinds add no view and no room.
  const auto& views = stack().subviews();
  // Seven elements give five views: a kind the cell does not know gets no view at all, unlike in
  // the plain rich-text row, where it gets one of height 0.
  ASSERT_EQ(views.size(), 5u);
  double y = 0;
  std::vector<QRectF> expected;
  for (const auto& e : answer) {
    if (e->type != "6" && e->type != "21") {
      expected.emplace_back(0, y, w, e->contentF.height);
    } else {
      EXPECT_EQ(e->contentF.height, 0) << e->type;
    }
    // The offset is raised for unknown kinds too; their height is 0, so they shift nothing.
    y += e->contentF.height;
  }
  // The heights add up to the height of the content area, so nothing is left over below the last
  // view.
  EXPECT_EQ(y, frame->robotCombinationF.height());
  for (std::size_t i = 0; i < views.size(); ++i) EXPECT_EQ(views[i]->frame(), expected[i]) << i;
  EXPECT_NE(dynamic_cast<OSRobotCombinationTextSubview*>(views[0]), nullptr);
  EXPECT_NE(dynamic_cast<QuinRobotCombinationImageVideoSubview*>(views[1]), nullptr);
  EXPECT_NE(dynamic_cast<OSRobotCombinationFileSubview*>(views[2]), nullptr);
  EXPECT_NE(dynamic_cast<OSRobotCombinationVoiceSubview*>(views[3]), nullptr);
  // The panel is the fifth view but the seventh element, hence the row of 6 checked next.
  EXPECT_NE(dynamic_cast<OSRobotCombinationHotIssueSubview*>(views[4]), nullptr);

  // The panel knows its place in the whole list, every kind counted.
  EXPECT_EQ(panel()->indexPath().row, 6);
  EXPECT_EQ(panel()->indexPath().section, 0);

  // The text element shows the answer's text within the rect the layout measured.
  auto* group = dynamic_cast<OSRobotCombinationTextSubview*>(views[0]);
  auto texts = viewsOf<NoxChatMessageRichTextCell>(*group->subContentView());
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->chatLabel()->attributedText().string(),
            QString("您好，请问有什么可以帮您？"));
  const QRectF label = texts[0]->chatLabel()->frame();
  EXPECT_LE(label.height(), answer[0]->contentF.height);
  // The label may be up to one point lower than the measured height but, by the line before, not
  // taller, or its last line would run into the next element.
  EXPECT_NEAR(label.height(), answer[0]->contentF.height, 1.0);
}

// The one cell is bound to each kind in turn, so a panel also has to appear when the row before it
// had one.
TEST_F(RobotCombinationCellTest, EveryHotIssueKindGetsAPanel) {
  for (const char* type : {"15", "16", "17", "18", "19", "20"}) {
    SCOPED_TRACE(type);
    show(test::robotAnswer(Json::array({{{"type", type}, {"cards", questions(2)}}})));
    ASSERT_NE(panel(), nullptr);
    EXPECT_EQ(panel()->indexPath().row, 0);
  }
}

TEST_F(RobotCombinationCellTest, RichTextGroupStacksTextPictureText) {
  // Saved before the row is shown, because the relative src is completed from it.
  OnlineDataSave::shareOnlineDataSave().saveOnlineUrl("https://cs.example.com");
  const Answer answer = test::robotAnswer(Json::array(
      {{{"type", "5"},
        {"text",
         R"(<p>第一段</p><img src="/files/a.png"><p>第二段 <a href="https://h.example.com/x">帮助</a></p>)"}}}));
  auto frame = show(answer);
  auto* group = viewsOf<OSRobotCombinationTextSubview>(stack()).at(0);
  const auto& elements = answer[0]->richTextMessage->elements;
  // At least three, not exactly three: the paragraph with the link can be split into several
  // elements. The picture in the middle is what forces the separate texts.
  ASSERT_GE(elements.size(), 3u);
  const auto& views = group->subContentView()->subviews();
  ASSERT_EQ(views.size(), elements.size());
  // The inner stack starts at the group's own origin; the group itself already stands at its
  // offset in the answer.
  EXPECT_EQ(group->subContentView()->frame(),
            QRectF(0, 0, answer[0]->contentF.width, answer[0]->contentF.height));
  double y = 0;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    SCOPED_TRACE(elements[i]->type);
    // Offsets run from 0 inside the group, and each element spans the full width of the answer.
    EXPECT_EQ(views[i]->frame(),
              QRectF(0, y, frame->robotCombinationF.width(), elements[i]->contentF.height));
    const bool picture = elements[i]->type == "img" || elements[i]->type == "video";
    // Works in both directions: a picture or video gets the image cell, and nothing else does.
    EXPECT_EQ(dynamic_cast<NoxChatMessageRichImageCell*>(views[i]) != nullptr, picture);
    y += elements[i]->contentF.height;
  }
  // The relative picture address is completed once, and the tap carries it unchanged.
  auto pictures = viewsOf<NoxChatMessageRichImageCell>(*group->subContentView());
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(pictures[0]->urlPath(), "https://cs.example.com/files/a.png");
  // The second binding meets an address that is already complete; putting the host in front again
  // would give a doubled one.
  showFrame(frame);
  // Looked up again, since the pointers from before the rebind may no longer be valid.
  pictures = viewsOf<NoxChatMessageRichImageCell>(
      *viewsOf<OSRobotCombinationTextSubview>(stack()).at(0)->subContentView());
  EXPECT_EQ(pictures.at(0)->urlPath(), "https://cs.example.com/files/a.png");
  recorder->events.clear();
  ui.tap(centreOf(*pictures[0]->picView()));
  ASSERT_EQ(recorder->events.size(), 1u);
  EXPECT_EQ(recorder->events[0].first, std::string(HuvRouterEventImageTapEventName));
  auto& info = recorder->events[0].second;
  EXPECT_EQ(info[std::string(kUrlPathKey)].valueOr<std::string>(""),
            "https://cs.example.com/files/a.png");
  auto empty = info[std::string(MessageKey)].getShared<KoxMessageFrame>();
  ASSERT_TRUE(empty);
  // The event carries a new row without a model, not the answer's row.
  EXPECT_FALSE(empty->model());
  EXPECT_TRUE(info[std::string(kSmallRectKey)].is<QRectF>());
}

// A link without an address is still drawn as a link and still answers a tap; what its event then
// carries is an empty string.
TEST_F(RobotCombinationCellTest, LinkElementRaisesItsTargetOrNothing) {
  struct Case {
    std::string html;
    std::string target;
  };
  for (const Case& c :
       {Case{R"(<a href="https://h.example.com/x">帮助中心</a>)", "https://h.example.com/x"},
        Case{R"(<a>没有地址</a>)", ""}}) {
    SCOPED_TRACE(c.html);
    const Answer answer = test::robotAnswer(Json::array({{{"type", "5"}, {"text", c.html}}}));
    show(answer);
    auto* group = viewsOf<OSRobotCombinationTextSubview>(stack()).at(0);
    auto texts = viewsOf<NoxChatMessageRichTextCell>(*group->subContentView());
    NoxChatMessageRichTextCell* link = nullptr;
    // The link is found by its element type, not by position, so the test does not depend on how
    // the HTML is split. The model is checked first because a view may have none.
    for (auto* t : texts) {
      if (t->model() && t->model()->type == "a") link = t;
    }
    ASSERT_NE(link, nullptr);
    recorder->events.clear();
    ui.tap(centreOf(*link->chatLabel()));
    ASSERT_EQ(recorder->events.size(), 1u);
    EXPECT_EQ(recorder->events[0].first, std::string(LumvoRouterClickEventUrl));
    // With "?" as the fallback, a missing value cannot pass for the empty target of the second
    // case.
    EXPECT_EQ(recorder->events[0].second["content"].valueOr<std::string>("?"), c.target);
  }
}

// Covers a missing title, a title of blanks and a title of its own. Five questions fit on one page
// and show no paging button; the sixth brings it out.
TEST_F(RobotCombinationCellTest, PanelTitleQuestionsAndControlsFollowTheLayout) {
  struct Case {
    std::string title;
    int count;
    std::string shownTitle;
    bool paging;
  };
  for (const Case& c : {Case{"", 5, "猜你想问", false}, Case{"  ", 2, "猜你想问", false},
                        Case{"热门问题", 6, "热门问题", true}}) {
    SCOPED_TRACE(c.count);
    const Answer answer = test::robotAnswer(
        Json::array({{{"type", "15"}, {"text", c.title}, {"cards", questions(c.count)}}}));
    auto frame = show(answer);
    auto* p = panel();
    ASSERT_NE(p, nullptr);
    const auto& e = *answer[0];
    EXPECT_EQ(p->title()->text().toStdString(), c.shownTitle);
    EXPECT_EQ(p->title()->frame(), frame->hotIssueTitleF);
    EXPECT_GT(frame->hotIssueTitleF.width(), 0) << "the default title is measured as shown";
    // The icon follows the title, 4 to its right and centred on it, so a title measured too narrow
    // would put the icon on top of the text.
    EXPECT_EQ(p->icon()->frame().x(), frame->hotIssueTitleF.right() + 4);
    EXPECT_EQ(p->icon()->center().y(), frame->hotIssueTitleF.center().y());
    EXPECT_EQ(p->refreshBtn()->isHidden(), !c.paging);
    EXPECT_EQ(p->refreshIcon()->isHidden(), !c.paging);
    // The button is placed from the right edge, 53 in, and so does not move with the title's
    // length. Its place is checked even when it is hidden.
    EXPECT_EQ(p->refreshBtn()->frame().x(), p->bounds().width() - 53);
    EXPECT_TRUE(p->segmentC()->isHidden());
    // Without categories the list starts 12 below the title, taking no room for the hidden
    // category bar.
    EXPECT_EQ(p->subIssueView()->frame(),
              QRectF(0, frame->hotIssueTitleF.bottom() + 12, e.contentF.width, e.tableViewH));
    std::vector<std::string> expected;
    // A page holds five questions: of six, the first page shows five and the last one waits for
    // the next page.
    for (int i = 0; i < std::min(c.count, 5); ++i)
      expected.push_back("问题" + std::to_string(i + 1));
    EXPECT_EQ(labelTexts(*p->subIssueView()), expected);
    double y = 0;
    const auto& labels = p->subIssueView()->dataSource();
    // Goes by the measured heights, not by the labels, because there can be more labels than
    // questions on the page.
    for (std::size_t i = 0; i < e.hotSubIssueH.size(); ++i) {
      EXPECT_EQ(labels[i]->frame(), QRectF(0, y, e.contentF.width, e.hotSubIssueH[i]));
      y += e.hotSubIssueH[i];
    }
    EXPECT_EQ(y, e.tableViewH);
  }
}

// The page lives in the shared element. A tap moves it on, runs the layout again and raises an
// event with the row; the view changes when the row is bound again.
TEST_F(RobotCombinationCellTest, NextBatchCyclesThePagesAndAsksForAReload) {
  struct Case {
    int count;
    std::vector<std::size_t> pageSizes;  // pages shown, tap by tap, then back to the first
  };
  // Twelve questions make pages of 5, 5 and 2, and the next tap returns to the first 5.
  for (const Case& c : {Case{6, {5, 1, 5}}, Case{12, {5, 5, 2, 5}}}) {
    SCOPED_TRACE(c.count);
    const Answer answer = test::robotAnswer(
        Json::array({{{"type", "5"}, {"text", "<p>看看这些</p>"}},
                     {{"type", "16"}, {"text", "猜你想问"}, {"cards", questions(c.count)}}}));
    auto frame = show(answer);
    for (std::size_t step = 0; step < c.pageSizes.size(); ++step) {
      SCOPED_TRACE(step);
      const auto shown = labelTexts(*panel()->subIssueView());
      ASSERT_EQ(shown.size(), c.pageSizes[step]);
      // The page count is rounded up: (12 + 4) / 5 is 3. Step 2 then starts at question 11, and
      // step 3 wraps to page 0 and question 1.
      const std::size_t first = (step % ((c.count + 4) / 5)) * 5 + 1;
      EXPECT_EQ(shown.front(), "问题" + std::to_string(first));
      // The last step checks the page reached and does not tap, as there is no next size to
      // compare with.
      if (step + 1 == c.pageSizes.size()) break;
      recorder->events.clear();
      // Taken before the tap, because the tap itself already changes the row's height.
      const double before = frame->cellHight;
      ui.tap(centreOf(*panel()->refreshBtn()));
      ASSERT_EQ(recorder->events.size(), 1u);
      EXPECT_EQ(recorder->events[0].first,
                std::string(HuvRobotCombinationHotIssueCellRefreshEventName));
      // Compares pointers: the event must carry the very row on screen, so that the receiver can
      // find and reload it.
      EXPECT_EQ(recorder->events[0].second[std::string(MessageKey)].getShared<KoxMessageFrame>(),
                frame);
      EXPECT_EQ(answer[1]->hotSubIssueH.size(), c.pageSizes[step + 1]) << "layout re-run";
      // A one-line question takes 38, so going from five questions to one changes the height by
      // -152, and from five to two by -114.
      EXPECT_EQ(frame->cellHight - before,
                38.0 * (double(c.pageSizes[step + 1]) - double(c.pageSizes[step])));
      // The screen reloads the row: the same cell is configured again.
      showFrame(frame);
    }
  }
}

// Choosing a category writes its index into the element. That is why the tab is still chosen after
// the row has been bound again, although the views know nothing of the earlier tap.
TEST_F(RobotCombinationCellTest, CategoryTapSwitchesTopicsAndKeepsTheTab) {
  const Answer answer = test::robotAnswer(
      Json::array({{{"type", "17"},
                    {"text", "热门问题"},
                    {"data",
                     {{{"name", "订单"}, {"topics", {"修改地址", "取消订单"}}},
                      {{"name", "售后"}, {"topics", {"申请退款", "维修进度", "换货"}}}}}}}));
  auto frame = show(answer);
  auto* p = panel();
  ASSERT_FALSE(p->segmentC()->isHidden());
  ASSERT_EQ(p->segmentC()->storageAllBtn().size(), 2u);
  EXPECT_EQ(p->segmentC()->selectedSegmentIndex(), 0);
  // The bar stands where the list would be without categories, 12 below the title, and is 29 high;
  // the list then follows with no gap.
  EXPECT_EQ(p->segmentC()->frame(),
            QRectF(0, frame->hotIssueTitleF.bottom() + 12, answer[0]->contentF.width, 29));
  EXPECT_EQ(p->subIssueView()->frame().y(), p->segmentC()->frame().bottom());
  EXPECT_EQ(labelTexts(*p->subIssueView()), (std::vector<std::string>{"修改地址", "取消订单"}));

  recorder->events.clear();
  ui.tap(centreOf(*p->segmentC()->storageAllBtn()[1]));
  ASSERT_EQ(recorder->events.size(), 1u);
  EXPECT_EQ(recorder->events[0].first,
            std::string(HuvRobotCombinationHotIssueCellRefreshEventName));
  EXPECT_EQ(answer[0]->selectData, 1);
  EXPECT_EQ(answer[0]->selectPageData, 0);
  // The layout has already run for the new category when the event arrives: three heights for its
  // three topics, before anything is bound again.
  EXPECT_EQ(answer[0]->hotSubIssueH.size(), 3u);
  showFrame(frame);
  // The panel is fetched again, as the pointer from before the rebind may point at a view that is
  // gone.
  p = panel();
  EXPECT_EQ(p->segmentC()->selectedSegmentIndex(), 1);
  EXPECT_EQ(labelTexts(*p->subIssueView()),
            (std::vector<std::string>{"申请退款", "维修进度", "换货"}));
}

// Page index 2 is the third page of the first category, questions 11 and 12. The second category
// has a single page, so the index lies past its end and its first page is shown, while the stored
// index stays 2.
TEST_F(RobotCombinationCellTest, APageBeyondTheChosenCategoryShowsItsFirstPage) {
  Json many = questions(12);
  const Answer answer = test::robotAnswer(Json::array(
      {{{"type", "17"},
        {"data",
         {{{"name", "全部"}, {"topics", many}}, {{"name", "少"}, {"topics", {"甲", "乙"}}}}},
        {"selectPageData", 2}}}));
  auto frame = show(answer);
  EXPECT_EQ(labelTexts(*panel()->subIssueView()), (std::vector<std::string>{"问题11", "问题12"}));
  ui.tap(centreOf(*panel()->segmentC()->storageAllBtn()[1]));
  showFrame(frame);
  EXPECT_EQ(answer[0]->selectPageData, 2) << "the page is one value for the element";
  EXPECT_EQ(labelTexts(*panel()->subIssueView()), (std::vector<std::string>{"甲", "乙"}));
  // Two one-line questions at 38 each make 76, so the height follows the page really shown and not
  // the stored index.
  EXPECT_EQ(panel()->subIssueView()->frame().height(), 2 * 38);
}

// The row keeps one title rectangle, not one per panel, so the panel laid out last sets it for
// both. The titles differ in length to make that visible.
TEST_F(RobotCombinationCellTest, TwoPanelsShareTheLastPanelsTitleRect) {
  const Answer answer = test::robotAnswer(
      Json::array({{{"type", "15"}, {"text", "短"}, {"cards", questions(2)}},
                   {{"type", "16"}, {"text", "一个长得多的标题"}, {"cards", questions(2)}}}));
  auto frame = show(answer);
  auto panels = viewsOf<OSRobotCombinationHotIssueSubview>(stack());
  ASSERT_EQ(panels.size(), 2u);
  for (auto* p : panels) EXPECT_EQ(p->title()->frame(), frame->hotIssueTitleF);
  // The index counts elements of the answer, so the second panel is row 1.
  EXPECT_EQ(panels[1]->indexPath().row, 1);
}

TEST_F(RobotCombinationCellTest, TappingAQuestionSendsItsText) {
  // Holds a tag and an ampersand to show that a question is plain text: it is neither parsed nor
  // escaped on its way to the event.
  const std::string asked = "如何退货？<b>7天</b> & 运费";
  Json list = Json::array({"多久发货？", asked});
  show(test::robotAnswer(Json::array({{{"type", "15"}, {"cards", list}}})));
  recorder->events.clear();
  ui.tap(centreOf(*panel()->subIssueView()->dataSource()[1]));
  ASSERT_EQ(recorder->events.size(), 1u);
  EXPECT_EQ(recorder->events[0].first, std::string(HuvHotIssueSendMessageEventName));
  EXPECT_EQ(
      recorder->events[0].second[std::string(RouterEventGetSendTextMessage)].valueOr<std::string>(
          ""),
      asked);
}

// The label's text is limited to keep its layout small, so a tap must take the question from the
// element; sending the label's text would lose the rest.
TEST_F(RobotCombinationCellTest, AVeryLongQuestionShowsItsBeginningAndATapSendsItWhole) {
  // The four characters take 12 bytes, so the loop runs 25,000 times and makes 300,000 bytes or
  // 100,000 UTF-16 units.
  std::string asked;
  while (asked.size() < 300000) asked += "请问退货";
  show(test::robotAnswer(
      Json::array({{{"type", "15"}, {"cards", Json::array({"短问题", asked})}}})));
  const auto& labels = panel()->subIssueView()->dataSource();
  EXPECT_EQ(labels[0]->text(), QStringLiteral("短问题"));
  // The limit counts UTF-16 units, the same measure as QString::size, and not bytes.
  EXPECT_EQ(labels[1]->text().size(),
            static_cast<qsizetype>(KoxRowLimits::kMaxHotIssueQuestionUnits));
  EXPECT_TRUE(QString::fromStdString(asked).startsWith(labels[1]->text()));
  recorder->events.clear();
  ui.tap(centreOf(*labels[1]));
  ASSERT_EQ(recorder->events.size(), 1u);
  EXPECT_EQ(
      recorder->events[0].second[std::string(RouterEventGetSendTextMessage)].valueOr<std::string>(
          ""),
      asked);
}

// An element without questions still gives a panel, with its title but no shown labels, paging
// button or category buttons.
TEST_F(RobotCombinationCellTest, PanelWithoutQuestionsShowsOnlyItsTitle) {
  show(test::robotAnswer(Json::array({{{"type", "18"}, {"text", "猜你想问"}}})));
  auto* p = panel();
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(labelTexts(*p->subIssueView()).empty());
  EXPECT_TRUE(p->refreshBtn()->isHidden());
  EXPECT_TRUE(p->segmentC()->storageAllBtn().empty());
}

TEST_F(RobotCombinationCellTest, PictureElementTapAsksForTheFullPicture) {
  // Saved before the row is shown, since the media addresses are built on it.
  OnlineDataSave::shareOnlineDataSave().saveOnlineUrl("https://cs.example.com");
  const Answer answer =
      test::robotAnswer(Json::array({{{"type", "2"}, {"text", "key 1"}, {"name", ""}},
                                     {{"type", "4"}, {"text", "vid"}, {"name", "v.mp4"}}}));
  show(answer);
  auto media = viewsOf<QuinRobotCombinationImageVideoSubview>(stack());
  ASSERT_EQ(media.size(), 2u);
  const std::string picture = media[0]->urlPath();
  // A prefix test: the space in the key becomes %20, a blank name is sent as null, and more
  // parameters follow after the last ampersand.
  EXPECT_EQ(picture.rfind("https://cs.example.com/bot_media?fileKey=key%201&fileName=null&", 0), 0u)
      << picture;
  EXPECT_NE(picture.find("&isThumbnail=true"), std::string::npos);
  // A video's address carries no thumbnail flag at all, in contrast to a picture's.
  EXPECT_EQ(media[1]->urlPath().find("isThumbnail"), std::string::npos);
  recorder->events.clear();
  ui.tap(centreOf(*media[0]->picView()));
  // Keeps the two taps 400 ms apart so that each counts as a single tap.
  ui.advance(std::chrono::milliseconds(400));
  ui.tap(centreOf(*media[1]->picView()));
  ASSERT_EQ(recorder->events.size(), 2u);
  EXPECT_EQ(recorder->events[0].first, std::string(HuvRouterEventImageTapEventName));
  const std::string full =
      recorder->events[0].second[std::string(kUrlPathKey)].valueOr<std::string>("");
  // The row loads the thumbnail, but the tap must ask for the full picture: the flag is turned to
  // false, not added a second time beside the true one.
  EXPECT_NE(full.find("isThumbnail=false"), std::string::npos);
  EXPECT_EQ(full.find("isThumbnail=true"), std::string::npos);
  EXPECT_EQ(recorder->events[1].first, std::string(HuvRouterEventVideoTapEventName));
  // The video's event carries a rectangle by value, so the receiver does not need the view to know
  // where it was.
  EXPECT_TRUE(recorder->events[1].second[std::string(kBtnViewKey)].is<QRectF>());
}

// With blank file keys, pictures can be told apart by name alone. One colour per reply makes a
// mix-up visible in the pixels, and the request count shows when a kept picture was used.
TEST_F(RobotCombinationCellTest, PicturesWithBlankFileKeysNeverShareAPicture) {
  OnlineDataSave::shareOnlineDataSave().saveOnlineUrl("https://cs.example.com");
  // Builds a real encoded PNG, because the reply's bytes go through the image service's decoder.
  auto png = [](const QColor& colour) {
    QImage picture(40, 40, QImage::Format_RGB32);
    picture.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    platform::HttpResponse reply;
    reply.status = 200;
    reply.body = bytes.toStdString();
    return reply;
  };
  // What the element's picture view shows at its centre, once its load has landed.
  auto shownColour = [&](const std::string& name) {
    show(test::robotAnswer(Json::array({{{"type", "2"}, {"text", ""}, {"name", name}}})));
    auto* media = viewsOf<QuinRobotCombinationImageVideoSubview>(stack()).at(0);
    // The picture is decoded on worker threads, so both the workers and the queue have to settle
    // before the view is read.
    EXPECT_TRUE(test::settleWorkers(ui.queue()));
    const QImage shown = media->picView()->image().uprightPixels();
    // With no picture an invalid colour comes back, which equals neither red nor blue, so the
    // comparison fails instead of reading a pixel that is not there.
    return shown.isNull() ? QColor() : shown.pixelColor(shown.rect().center());
  };
  // Replies are used up in order: red for the first name, blue for the second. Nothing is queued
  // for the third showing, which has to do without a request.
  http.replies = {png(Qt::red), png(Qt::blue)};
  EXPECT_EQ(shownColour("first.png"), QColor(Qt::red));
  EXPECT_EQ(shownColour("second.png"), QColor(Qt::blue)) << "its own picture, not the first's";
  ASSERT_EQ(http.requests.size(), 2u);
  ui.advance(std::chrono::seconds(2));
  EXPECT_EQ(shownColour("first.png"), QColor(Qt::red)) << "signed anew, the same picture";
  EXPECT_EQ(http.requests.size(), 2u) << "kept by its address before the signature";
}

// The mark is searched in the whole name, not in the extension: pdf-list.doc gets the icon of a
// pdf name, and context.zip gets that of a txt name. A blank name and a name without a mark share
// one icon.
TEST_F(RobotCombinationCellTest, FileIconsFollowTheFirstMarkInTheName) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "file_unknown"},          {"报告.pdf", "Fileppt"},    {"a.docx", "Filedoc"},
      {"b.pptx", "Fileunknown"},     {"c.xlsx", "FileExcel"},    {"d.mp3", "Filemp3"},
      {"e.txt", "Filetxt"},          {"context.zip", "Filetxt"}, {"pdf-list.doc", "Fileppt"},
      {"photo.png", "file_unknown"},
  };
  for (const auto& [name, icon] : cases) {
    EXPECT_EQ(OSRobotCombinationFileSubview::iconNameForFile(name), icon) << name;
  }
}

// Follows one file through a failed download, a good one, a tap on the finished button, a rebind
// and a tap to open. The button's title tells the state at each step.
TEST_F(RobotCombinationCellTest, FileElementDownloadsOnceAndOpensOnTap) {
  OnlineDataSave::shareOnlineDataSave().saveOnlineUrl("https://cs.example.com");
  const Answer answer =
      test::robotAnswer(Json::array({{{"type", "3"}, {"text", "file-key"}, {"name", "说明.pdf"}}}));
  auto frame = show(answer);
  auto* file = viewsOf<OSRobotCombinationFileSubview>(stack()).at(0);
  // A file element has a fixed height of 85, whatever the length of its name.
  EXPECT_EQ(file->frame(), QRectF(0, 0, frame->robotCombinationF.width(), 85));
  EXPECT_EQ(file->custFileTypeDescLabel()->text(), QString("说明.pdf"));
  EXPECT_EQ(file->custFilePictureView()->frame(), QRectF(16, 8, 32, 32));
  EXPECT_EQ(file->lineView()->frame(), QRectF(0, 48, file->bounds().width(), 1));
  EXPECT_EQ(file->downLoadBtn()->currentTitle(), QString("下载"));
  // The path is built from the element's name, so two files of one name would map to the same
  // place.
  const auto saved = platform::Paths::documents() / "File" / "说明.pdf";
  EXPECT_EQ(answer[0]->mediaPath, saved.string());

  // An error page is not the file: nothing is written and the button stays.
  platform::HttpResponse notFound;
  notFound.status = 404;
  notFound.body = "<html>not found</html>";
  http.replies.push_back(notFound);
  // The reply is queued before the tap, as the tap sends the request at once.
  ui.tap(centreOf(*file->downLoadBtn()));
  ui.drain();
  ASSERT_EQ(http.requests.size(), 1u);
  // The request goes to the address the view already holds, so view and download agree on it.
  EXPECT_EQ(http.requests[0].url, file->fileUrl());
  EXPECT_FALSE(platform::isRegularFile(saved));
  EXPECT_EQ(file->downLoadBtn()->currentTitle(), QString("下载"));

  platform::HttpResponse ok;
  ok.status = 200;
  ok.body = "%PDF-1.4 bytes";
  http.replies.push_back(ok);
  // Lets 400 ms pass so that this tap is not taken together with the one before.
  ui.advance(std::chrono::milliseconds(400));
  ui.tap(centreOf(*file->downLoadBtn()));
  ui.drain();
  ASSERT_EQ(http.requests.size(), 2u);
  EXPECT_EQ(platform::readFile(saved).valueOr(""), "%PDF-1.4 bytes");
  EXPECT_EQ(file->downLoadBtn()->currentTitle(), QString("已下载"));
  ui.advance(std::chrono::milliseconds(400));
  ui.tap(centreOf(*file->downLoadBtn()));
  ui.drain();
  EXPECT_EQ(http.requests.size(), 2u) << "a downloaded file is not fetched again";

  // A later configuration finds the file on disk.
  showFrame(frame);
  // The title now comes from the file on disk, not from a view that remembers its download.
  file = viewsOf<OSRobotCombinationFileSubview>(stack()).at(0);
  EXPECT_EQ(file->downLoadBtn()->currentTitle(), QString("已下载"));

  recorder->events.clear();
  ui.advance(std::chrono::milliseconds(400));
  // The tap goes to the icon: the button handles downloading, while the rest of the element raises
  // the open event.
  ui.tap(centreOf(*file->custFilePictureView()));
  ASSERT_EQ(recorder->events.size(), 1u);
  EXPECT_EQ(recorder->events[0].first, std::string(HuvRouterEventCombinationFileTapEventName));
  EXPECT_EQ(recorder->events[0].second[std::string(kUrlPathKey)].valueOr<std::string>(""),
            file->fileUrl());
}

// A name with a directory part gives no save path, so mediaPath stays empty. The button still
// offers the download, but a tap sends no request.
TEST_F(RobotCombinationCellTest, FileNameThatIsNoFileNameIsNeverWritten) {
  for (const char* name : {"../../escape.pdf", "a/b.txt"}) {
    SCOPED_TRACE(name);
    const Answer answer =
        test::robotAnswer(Json::array({{{"type", "3"}, {"text", "k"}, {"name", name}}}));
    show(answer);
    auto* file = viewsOf<OSRobotCombinationFileSubview>(stack()).at(0);
    EXPECT_TRUE(answer[0]->mediaPath.empty());
    EXPECT_EQ(file->downLoadBtn()->currentTitle(), QString("下载"));
    // Counted just before the tap, so requests made while the row was shown do not matter.
    const auto before = http.requests.size();
    ui.advance(std::chrono::milliseconds(400));
    ui.tap(centreOf(*file->downLoadBtn()));
    ui.drain();
    EXPECT_EQ(http.requests.size(), before);
  }
}

TEST_F(RobotCombinationCellTest, VoiceElementShowsTheClipLengthAndAsksToPlay) {
  OnlineDataSave::shareOnlineDataSave().saveOnlineUrl("https://cs.example.com");
  // 3.6 s of silence shows 3''; a reply that is no clip, or none, shows 1''.
  const std::vector<std::int16_t> pcm(8000 * 36 / 10, 0);
  platform::HttpResponse clip;
  clip.status = 200;
  // 28,800 samples at 8,000 a second on one channel last 3.6 s, and the row must show 3: the
  // length is cut down, not rounded to 4.
  clip.body = platform::media::WavFile::encode({8000, 1}, pcm);
  platform::HttpResponse junk;
  junk.status = 200;
  junk.body = "not audio";
  platform::HttpResponse missing;
  missing.status = 404;
  struct Case {
    platform::HttpResponse reply;
    QString shown;
    const char* key;
  };
  // Each case has its own key, because a clip already kept would be served without using up the
  // queued reply.
  const Case cases[] = {
      {clip, "3''", "v-key"}, {junk, "1''", "junk-key"}, {missing, "1''", "gone"}};
  // The clips are shared by the whole process, so one left by an earlier test would spare the
  // request that this test waits for.
  OSRobotVoiceClips::shared().clear();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown.toStdString());
    // Queued before the row is shown, because configuring the voice element is what sends the
    // request.
    http.replies.push_back(c.reply);
    const Answer answer =
        test::robotAnswer(Json::array({{{"type", "7"}, {"text", c.key}, {"name", "v.amr"}}}));
    show(answer);
    auto* voice = viewsOf<OSRobotCombinationVoiceSubview>(stack()).at(0);
    ASSERT_FALSE(http.requests.empty());
    EXPECT_EQ(http.requests.back().url, voice->fileUrl());
    // Until the clip is read, off the queue, the row says 1''; a fast worker may have landed
    // its answer already.
    const QString early = voice->durationLabel()->text();
    EXPECT_TRUE(early == "1''" || early == c.shown) << early.toStdString();
    // The clip is read on a worker: its read ends and its answer lands, however busy the
    // machine (the bound only catches a hang).
    ui.advance(std::chrono::milliseconds(200));
    // Worker and queue are waited for in turn: a finished read posts its answer to the queue, and
    // that may start more work, so a single pass might stop too early.
    for (int round = 0; round < 3; ++round) {
      ASSERT_TRUE(platform::WorkerPool::shared().waitIdle(std::chrono::seconds(60)));
      ui.drain();
    }
    EXPECT_EQ(voice->durationLabel()->text(), c.shown);
    EXPECT_EQ(voice->bottomView()->frame(), QRectF(5, 5, voice->bounds().width() - 10, 30));
    EXPECT_EQ(voice->voiceIcon()->frame(), QRectF(20, 10, 13, 20));
    EXPECT_EQ(voice->voiceIcon()->animationImages().size(), 3u);
  }
  // A clip once fetched is kept by its address: configuring its row again, signed anew,
  // asks nothing and shows its length at once.
  const std::size_t asked = http.requests.size();
  ui.advance(std::chrono::seconds(2));
  show(test::robotAnswer(Json::array({{{"type", "7"}, {"text", "v-key"}, {"name", "v.amr"}}})));
  EXPECT_EQ(http.requests.size(), asked);
  EXPECT_EQ(viewsOf<OSRobotCombinationVoiceSubview>(stack()).at(0)->durationLabel()->text(), "3''");

  auto* voice = viewsOf<OSRobotCombinationVoiceSubview>(stack()).at(0);
  recorder->events.clear();
  ui.tap(centreOf(*voice));
  ASSERT_EQ(recorder->events.size(), 1u);
  EXPECT_EQ(recorder->events[0].first, std::string(HuvRouterEventCombinationVoiceTapEventName));
  auto& info = recorder->events[0].second;
  // Under MessageKey this event carries the clip's address as a string, where the hot-issue event
  // carries the row.
  EXPECT_EQ(info[std::string(MessageKey)].valueOr<std::string>(""), voice->fileUrl());
  // The icon is passed as a plain View pointer and must be read back as that type. The receiver
  // does not own it, so it is good only as long as the view lives.
  EXPECT_EQ(info[std::string(VoiceIcon)].valueOr<platform::View*>(nullptr), voice->voiceIcon());
  EXPECT_TRUE(voice->voiceButton()->isSelected());
}

// The first answer has three kinds of view and the second just a text, so a view left behind would
// show in the count or as a panel that is still found.
TEST_F(RobotCombinationCellTest, ReusedCellShowsOnlyTheNewAnswer) {
  show(test::robotAnswer(Json::array({{{"type", "5"}, {"text", "<p>一</p>"}},
                                      {{"type", "2"}, {"text", "k"}},
                                      {{"type", "15"}, {"cards", questions(7)}}})));
  ASSERT_EQ(stack().subviews().size(), 3u);
  auto frame = show(test::robotAnswer(Json::array({{{"type", "5"}, {"text", "<p>二</p>"}}})));
  ui.drain();
  ASSERT_EQ(stack().subviews().size(), 1u);
  EXPECT_EQ(stack().frame(), frame->robotCombinationF);
  auto* group = viewsOf<OSRobotCombinationTextSubview>(stack()).at(0);
  auto texts = viewsOf<NoxChatMessageRichTextCell>(*group->subContentView());
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->chatLabel()->attributedText().string(), QString("二"));
  EXPECT_EQ(panel(), nullptr);
}

// What a row area of a shot shows: more colours than the background alone (bubble, text).
bool robotRowPainted(const QImage& shot, const QRectF& area) {
  const double scale = platform::ScreenProfile::main().scale();
  // The area is in points and the picture in pixels: at scale 2, a row at y 20 with height 100
  // covers pixel rows 40 to 239. The result is clipped to the picture, so pixel() stays in range.
  const QRect px = QRectF(area.topLeft() * scale, area.size() * scale).toRect() & shot.rect();
  QSet<QRgb> colours;
  // Looks at every second pixel and stops at the third colour, which keeps the scan short for a
  // painted row.
  for (int y = px.top(); y <= px.bottom() && colours.size() < 3; y += 2) {
    for (int x = px.left(); x <= px.right() && colours.size() < 3; x += 2) {
      colours.insert(shot.pixel(x, y));
    }
  }
  return colours.size() >= 3;
}

// Rows on one picture as tall as they need (the screen's height at least).
void screenshotAnswers(const std::vector<Answer>& answers, const char* state) {
  std::vector<std::shared_ptr<KoxMessageFrame>> frames;
  // Room for a margin of 20 above the first row, where y starts below, and 20 under the last.
  double height = 40;
  for (const auto& answer : answers) {
    frames.push_back(test::row(test::rowArgs(TypeRobotCombination, answer, false)));
    frames.back()->model()->message->deliveryState = DeliveryState::Sent;
    height += frames.back()->cellHight;
  }
  const QSizeF screen = platform::ScreenProfile::main().size();
  // The height is known only after the rows have been laid out, so they are built first and the
  // driver is made to fit them.
  test::UiTestDriver shot(QSizeF(screen.width(), std::max(screen.height(), height)));
  shot.root().setBackgroundColor(QColor(243, 244, 246));
  double y = 20;
  std::vector<QRectF> areas;
  for (const auto& frame : frames) {
    auto* c = shot.root().addSubview(std::make_unique<OSRobotCombinationCell>());
    c->setFrame(QRectF(0, y, test::screenWidth(), frame->cellHight));
    c->setModelFrame(frame);
    // Remembered so that each row's own part of the picture can be checked; a blank row would not
    // show in a test of the whole.
    areas.push_back(c->frame());
    y += frame->cellHight;
  }
  shot.drain();
  shot.layout();
  EXPECT_TRUE(shot.saveScreenshot("cells", state));
  // Rendered again in memory for the pixel check, which therefore does not depend on the saved
  // file.
  const QImage picture = shot.render();
  for (const QRectF& area : areas) EXPECT_TRUE(robotRowPainted(picture, area)) << state;
}

TEST_F(RobotCombinationCellTest, Screenshots) {
  // Name and picture are stored for agent-7 before any row is built, so the rows can show them.
  NoxMediaManager::sharedManager().savaHeadName("智能助手小欧", "agent-7");
  NoxMediaManager::sharedManager().savaHeadImgUrl("customer_service_default_avatar", "agent-7");
  recorder->setHidden(true);
  // The first shot takes the element kinds in three rows: text with a picture, a file with a long
  // name and a voice clip, and a video.
  screenshotAnswers(
      {test::robotAnswer(Json::array(
           {{{"type", "5"},
             {"text",
              R"(<p>您好，我是智能助手小欧。</p><p>退货请在订单页申请，详见<a href="https://help.example.com">帮助中心</a>，或拨打 0755-1234567。</p>)"}},
            {{"type", "2"}, {"text", "fixture-jpeg"}, {"name", "picture.jpg"}}})),
       test::robotAnswer(Json::array(
           {{{"type", "5"}, {"text", "<p>这是说明文件和语音说明：</p>"}},
            {{"type", "3"}, {"text", "k"}, {"name", "退换货政策说明_2026版_最终确认稿.pdf"}},
            {{"type", "7"}, {"text", "v"}, {"name", "v.amr"}}})),
       test::robotAnswer(Json::array({{{"type", "5"}, {"text", "<p>操作演示视频：</p>"}},
                                      {{"type", "4"}, {"text", "vk"}, {"name", "demo.mp4"}}}))},
      "robot-combination");
  // Seven questions need a second page. The long one is fifth, so it is on the first page, and its
  // second line makes the list taller than five times 38.
  Json many = Json::array({"如何退货？", "多久发货？", "怎么开发票？", "转人工",
                           "退款多久到账？这个问题比较长，需要两行才能放得下，看看换行的效果",
                           "会员积分怎么用？", "修改收货地址"});
  // Three panels: one page with a title, two pages with a blank title that falls back to the
  // default, and one with categories.
  screenshotAnswers(
      {test::robotAnswer(
           Json::array({{{"type", "5"}, {"text", "<p>请问有什么可以帮您？</p>"}},
                        {{"type", "15"},
                         {"text", "猜你想问"},
                         {"cards", {"如何退货？", "多久发货？", "怎么开发票？", "转人工"}}}})),
       test::robotAnswer(Json::array({{{"type", "15"}, {"text", ""}, {"cards", many}}})),
       test::robotAnswer(
           Json::array({{{"type", "16"},
                         {"text", "热门问题"},
                         {"data",
                          {{{"name", "订单"}, {"topics", {"修改地址", "取消订单"}}},
                           {{"name", "售后"}, {"topics", {"申请退款", "维修进度"}}}}}}}))},
      "robot-hot-issues");
}

}  // namespace
}  // namespace ovra

// The inline satisfaction survey row: faces laid out right to left for any number of levels,
// a face tap that lays the row out again for its tags, tag choices, the submit answer on a fake
// request (one per survey however fast the taps; success locks the row, failure shows the text
// and reopens it, also when the cell has gone meanwhile), a row rated before shown locked with
// the service's choice, a reused cell, a cell configured before the table sizes it, and a level
// with far too many tags.
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Event/OSEventSatisfactionCell.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxRowLimits.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/Model/OvraSatisfactionStarModel.h"
#include "OvraClientKit/Chat/Model/OvraSatisfactionTabBarFrameModel.h"
#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageInvestigationCell.h"
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Event/OSEventSatisfactionExpressionView.h"
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Event/OSEventSatisfactionTagView.h"
#include "OvraClientLib/OnLine/OnlineRequest/Model/OvraGetInvestigationInfoModel.h"
#include "OvraClientLib/OnLine/OnlineRequest/Model/OvraGetInvestigationOptionsModel.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/WorkMeter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Hud.h"
#include "platform/ui/Label.h"
#include "platform/ui/RichLabel.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/kit-chat/ChatCellFixtures.h"
#include "tests/ui/kit-rows/RowFixtures.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra {
namespace {

using platform::Json;

using test::EventRecorder;

// Drives the satisfaction survey cell by taps on its real views, with a fake request that stores
// each answer and its callbacks until the test replies. The choice, the heights and the waiting
// flag live in the row's KoxMessageFrame and the answered state in its message, so they outlast
// the cell. A face tap or a reply changes that row and raises a refresh event; the test then calls
// show, standing in for the screen that reloads the row, before it looks for tags, cover or
// button. The earlier rating comes from a process-wide model that the fixture saves and restores.
// The invitation cell, which only asks for the survey page, is tested with the same recorder.
struct Submit {
  std::string uniqueId;
  Json options;
  // Kept and not called at once, so a test can look at the waiting row or destroy the cell before
  // the reply lands.
  std::function<void()> success;
  std::function<void(std::int64_t, const std::string&)> error;
};

// Indexed by level minus one, so settings can be asked for seven levels at most.
const char* const kCaptions[] = {"非常不满意", "不满意", "一般", "满意", "非常满意", "六", "七"};

// Levels 1..n with captions, and for level v the tags "v-1" .. "v-<count>".
std::string settings(int levels, int tags = 3, const std::string& welcome = "感谢咨询，请评价") {
  // Two parallel arrays: entry v - 1 of stars names level v, and entry v - 1 of info holds its
  // tags. settings(5, 3) gives level 4 the tags 4-1, 4-2 and 4-3.
  Json stars = Json::array();
  Json info = Json::array();
  for (int v = 1; v <= levels; ++v) {
    stars.push_back({{"desc", kCaptions[v - 1]}, {"star", v}});
    Json texts = Json::array();
    for (int j = 1; j <= tags; ++j) texts.push_back(std::to_string(v) + "-" + std::to_string(j));
    info.push_back({{"tabBar", texts}});
  }
  return Json{{"investigation",
               {{"welcome", welcome},
                {"star", stars},
                {"content", {{"options", {{{"name", "o"}, {"star", info}}}}}}}}}
      .dump();
}

class SurveyCellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NoxMediaManager::sharedManager().resetForTesting();
    OnlineDataSave::shareOnlineDataSave().saveVisitorId("visitor-1");
    // The hook is static and the lambda captures this fixture, so TearDown has to clear it before
    // the fixture is destroyed.
    OSEventSatisfactionCell::setSubmitRequestForTesting(
        [this](const std::string& id, const Json& options, auto ok, auto fail) {
          submits.push_back({id, options, std::move(ok), std::move(fail)});
        });
    shared = OvraGetInvestigationInfoModel::shareInvestigationInfoModel();
    // The shared model outlives the test; its options are put back in TearDown so that one test's
    // rating does not lock another's rows.
    saved = shared->options;
    recorder = ui.root().addSubview(
        std::make_unique<EventRecorder>(QRectF(0, 0, test::screenWidth(), 812)));
    cell = recorder->addSubview(std::make_unique<OSEventSatisfactionCell>());
  }
  void TearDown() override {
    OSEventSatisfactionCell::setSubmitRequestForTesting({});
    shared->options = saved;
  }
  // State "0" is an open survey and "1" one rated before. The id is the same for every row and
  // comes back in the captured answer.
  static std::shared_ptr<KoxMessageFrame> surveyRow(const std::string& content,
                                                    const std::string& state = "0") {
    auto a = test::rowArgs(TypeInvestigation, content, false);
    a.extra = Json{{"alreadyInvestigation", state}, {"uniqueId", "u-1"}}.dump();
    return test::row(a);
  }
  // Takes the height from the frame as it is now, so it must be called again after whatever
  // changes the row's layout. It also serves for giving the same cell another row.
  void show(const std::shared_ptr<KoxMessageFrame>& frame) {
    cell->setFrame(QRectF(0, 20, test::screenWidth(), frame->cellHight));
    cell->setModelFrame(frame);
    ui.drain();
    ui.layout();
  }
  // Taps a point, not the view itself: whatever lies on top there gets the touch. The tests of the
  // locked row depend on this.
  void tapView(platform::View* view) {
    ui.tap(view->convertPointTo(view->bounds().center(), &ui.root()));
  }
  // Reads the state from the message's own JSON, which is where a reply writes it. Extra data that
  // is missing or no object gives an empty string.
  std::string stateOf(const KoxMessageFrame& frame) const {
    const auto extra = frame.model()->message->extraJson();
    return extra && extra->is_object() ? extra->value("alreadyInvestigation", "") : "";
  }

  test::UiTestDriver ui;
  test::ScopedSandbox sandbox;
  EventRecorder* recorder = nullptr;
  // Owned by the recorder's view tree. A test that destroys the cell must point this at a new one
  // before calling show.
  OSEventSatisfactionCell* cell = nullptr;
  std::vector<Submit> submits;
  std::shared_ptr<OvraGetInvestigationInfoModel> shared;
  std::vector<std::shared_ptr<OvraGetInvestigationOptionsModel>> saved;
};

TEST_F(SurveyCellTest, LevelsAreShownRightToLeftInAtMostFiveFaces) {
  // A full row, one with faces to spare, and one with more levels than the cell has faces.
  for (int levels : {5, 3, 7}) {
    SCOPED_TRACE(levels);
    auto frame = surveyRow(settings(levels));
    show(frame);
    const auto& views = cell->dataSource();
    ASSERT_EQ(views.size(), 5u);
    const double w = frame->satisfactionStarWidth;
    // The width is shared among all levels, not among the faces shown, so seven levels give
    // narrower faces even though five appear.
    EXPECT_DOUBLE_EQ(w, (test::screenWidth() - 32) / levels);
    for (int k = 0; k < 5; ++k) {
      auto* v = views[static_cast<std::size_t>(k)];
      // A face without a level has no model object; it stays in dataSource, whose size is always
      // five here.
      if (k >= levels) {
        EXPECT_EQ(v->obj, nullptr) << k;
        continue;
      }
      ASSERT_NE(v->obj, nullptr) << k;
      EXPECT_EQ(v->obj->star, k + 1);
      // Level 1 is rightmost. With five levels it sits at 4w and level 5 at 0; with seven, level 1
      // sits at 6w and level 5 at 2w, so the two leftmost places stay empty.
      EXPECT_EQ(v->frame(), QRectF((levels - 1 - k) * w, 26, w, 60)) << k;
      EXPECT_EQ(v->content()->text().toStdString(), kCaptions[k]);
      EXPECT_EQ(v->icon()->imageForState(platform::kControlStateNormal).name().toStdString(),
                "OvraSatisfaction_expression_gray_" + std::to_string(k + 1));
      EXPECT_FALSE(v->icon()->imageForState(platform::kControlStateSelected).isNull());
      EXPECT_FALSE(v->icon()->isSelected());
    }
    EXPECT_FALSE(cell->commitBtn()->isHidden());
    EXPECT_EQ(cell->surveyMaskView(), nullptr);
    EXPECT_TRUE(cell->tagViews().empty());
    EXPECT_EQ(cell->titleLabel()->text(), QStringLiteral("感谢咨询，请评价"));
  }
}

TEST_F(SurveyCellTest, AFaceTapLaysTheRowOutForItsTagsAndTagTapsToggle) {
  auto frame = surveyRow(settings(5, 3));
  show(frame);
  const double before = frame->cellHight;
  // Planted to show that choosing a level drops tags picked for another one.
  frame->tabBarSelect = {"stale"};
  tapView(cell->dataSource()[3]);  // level 4, second from the left
  EXPECT_EQ(frame->satisfactionSelectStar, 4);
  EXPECT_TRUE(frame->tabBarSelect.empty());
  EXPECT_EQ(frame->satisfactionSelectStarTagHeight, 84) << "three tags: two rows";
  // No level was chosen before, so the old height held no tags and the row grows by exactly the
  // tag block. The cell itself keeps its old frame until the next show.
  EXPECT_DOUBLE_EQ(frame->cellHight, before + 84);
  ASSERT_EQ(recorder->events.size(), 1u);
  EXPECT_EQ(recorder->events[0].first, HuvRobotCombinationHotIssueCellRefreshEventName);
  EXPECT_EQ(recorder->events[0].second.at(std::string(MessageKey)).getShared<KoxMessageFrame>(),
            frame);
  // The face is marked at the tap itself, before any reload.
  for (std::size_t k = 0; k < 5; ++k) {
    EXPECT_EQ(cell->dataSource()[k]->icon()->isSelected(), k == 3) << k;
  }

  show(frame);  // the screen reloads the row
  const auto tags = cell->tagViews();
  ASSERT_EQ(tags.size(), 3u);
  for (std::size_t j = 0; j < 3; ++j) {
    // The model computes each tag's place and the cell only applies it.
    const auto& f = *frame->tabBarFrame[j];
    EXPECT_EQ(tags[j]->frame(), QRectF(f.x, f.y, f.w, f.h));
    EXPECT_EQ(tags[j]->content()->titleForState(platform::kControlStateNormal).toStdString(),
              "4-" + std::to_string(j + 1));
    EXPECT_FALSE(tags[j]->isChosen());
  }
  EXPECT_EQ(cell->tagBottomView()->frame().height(), 84);
  EXPECT_TRUE(cell->dataSource()[3]->icon()->isSelected());

  tapView(tags[1]);
  tapView(tags[2]);
  // Tags are kept in the order they were tapped, and a second tap on one takes out that one alone.
  EXPECT_EQ(frame->tabBarSelect, (std::vector<std::string>{"4-2", "4-3"}));
  EXPECT_TRUE(tags[1]->isChosen());
  EXPECT_EQ(tags[1]->content()->titleColorForState(platform::kControlStateNormal),
            QColor(250, 173, 20));
  tapView(tags[1]);
  EXPECT_EQ(frame->tabBarSelect, (std::vector<std::string>{"4-3"}));
  EXPECT_FALSE(tags[1]->isChosen());
  EXPECT_EQ(recorder->events.size(), 1u) << "tags change no layout";
  show(frame);
  // Asked from the cell again, since the reload may have replaced the tag views.
  EXPECT_TRUE(cell->tagViews()[2]->isChosen()) << "the choice lives in the row";
}

TEST_F(SurveyCellTest, ASuccessfulSubmitLocksTheRowWithItsChoice) {
  auto frame = surveyRow(settings(5, 2));
  show(frame);
  tapView(cell->dataSource()[4]);
  // The tag views exist only after the reload that follows the face tap.
  show(frame);
  tapView(cell->tagViews()[0]);
  tapView(cell->commitBtn());
  tapView(cell->commitBtn());
  ASSERT_EQ(submits.size(), 1u) << "one answer, however many taps";
  EXPECT_FALSE(cell->commitBtn()->isEnabled()) << "the button waits for the answer";
  ASSERT_NE(cell->surveyMaskView(), nullptr) << "the row is covered while it waits";
  // The cover must swallow this tap; otherwise the row would show level 1 while the answer under
  // way says level 5.
  tapView(cell->dataSource()[0]);
  EXPECT_EQ(frame->satisfactionSelectStar, 5) << "the answer on its way keeps its face";
  EXPECT_EQ(submits[0].uniqueId, "u-1");
  // One object with the level's caption, its number and the chosen tags.
  EXPECT_EQ(submits[0].options,
            Json::array({{{"name", "非常满意"}, {"star", 5}, {"label", {"5-1"}}}}));
  // Forgets the face tap's refresh, so the count below belongs to the reply alone.
  recorder->events.clear();
  submits[0].success();
  // Success writes "-1", unlike the "1" of a row that arrives already rated; both lock the row.
  EXPECT_EQ(stateOf(*frame), "-1");
  ASSERT_EQ(recorder->events.size(), 1u);
  EXPECT_EQ(recorder->events[0].first, HuvRobotCombinationHotIssueCellRefreshEventName);
  show(frame);
  EXPECT_TRUE(cell->commitBtn()->isHidden());
  ASSERT_NE(cell->surveyMaskView(), nullptr);
  EXPECT_TRUE(cell->dataSource()[4]->icon()->isSelected());
  EXPECT_TRUE(cell->tagViews()[0]->isChosen());
  // Locked: the cover takes every tap.
  tapView(cell->dataSource()[1]);
  tapView(cell->tagViews()[1]);
  EXPECT_EQ(frame->satisfactionSelectStar, 5);
  EXPECT_EQ(frame->tabBarSelect, std::vector<std::string>{"5-1"});
  // Called directly, past the hidden button and the cover, so the action itself has to refuse a
  // second answer.
  cell->didClickCommitBtnAction();
  EXPECT_EQ(submits.size(), 1u) << "an answered survey takes no other";
  // The cover is what a touch finds at the button's place.
  EXPECT_EQ(ui.viewAt(cell->commitBtn()->convertPointTo(cell->commitBtn()->bounds().center(),
                                                        &ui.root())),
            cell->surveyMaskView());
}

TEST_F(SurveyCellTest, AFailedSubmitShowsTheTextAndOpensTheRowAgain) {
  auto frame = surveyRow(settings(5, 2));
  show(frame);
  tapView(cell->dataSource()[0]);
  show(frame);
  tapView(cell->tagViews()[1]);
  tapView(cell->commitBtn());
  ASSERT_EQ(submits.size(), 1u);
  recorder->events.clear();
  submits[0].error(4003, "提交失败");
  EXPECT_EQ(platform::Hud::visibleCount(&ui.root()), 1);
  EXPECT_NE(ui.dump().find("提交失败"), std::string::npos);
  // Failure takes back the choice as well: star 0 means no level, and without a level the row has
  // no tags after the next show.
  EXPECT_EQ(frame->satisfactionSelectStar, 0);
  EXPECT_TRUE(frame->tabBarSelect.empty());
  // The state stays "0", which is what lets the reload below bring the button back.
  EXPECT_EQ(stateOf(*frame), "0");
  ASSERT_EQ(recorder->events.size(), 1u);
  show(frame);
  EXPECT_FALSE(cell->commitBtn()->isHidden());
  EXPECT_EQ(cell->surveyMaskView(), nullptr);
  EXPECT_TRUE(cell->tagViews().empty());
  // Without a chosen level the answer holds only the tags.
  tapView(cell->commitBtn());
  ASSERT_EQ(submits.size(), 2u);
  // Name and star are left out altogether, not sent as empty or zero, while label is there as an
  // empty array.
  EXPECT_EQ(submits[1].options, Json::array({{{"label", Json::array()}}}));
  ui.advance(std::chrono::seconds(3));
}

TEST_F(SurveyCellTest, AnAnswerThatLandsAfterItsCellWentStillClosesTheRow) {
  struct Case {
    bool succeeds;
    std::string state;  // of the row afterwards
    // Whether the row takes another answer once it is shown again.
    bool open;
  };
  for (const Case& c : {Case{true, "-1", false}, Case{false, "0", true}}) {
    SCOPED_TRACE(c.succeeds ? "success" : "failure");
    // The first case leaves its answer behind, and the counts below are per case.
    submits.clear();
    auto frame = surveyRow(settings(5, 2));
    show(frame);
    tapView(cell->dataSource()[2]);
    show(frame);
    tapView(cell->commitBtn());
    ASSERT_EQ(submits.size(), 1u);
    // Removal hands back ownership and reset destroys the cell here, with the request still open.
    // The callbacks must then work on the row alone, and the member pointer is stale until a new
    // cell is made below.
    cell->takeFromSuperview().reset();
    if (c.succeeds) {
      submits[0].success();
    } else {
      submits[0].error(4003, "提交失败");
    }
    EXPECT_EQ(stateOf(*frame), c.state);
    // A flag left set would keep the row waiting for good, in whatever cell it is shown.
    EXPECT_FALSE(frame->satisfactionSubmitting);
    // Level 3 was tapped: success keeps it for the locked row, failure goes back to no choice.
    EXPECT_EQ(frame->satisfactionSelectStar, c.succeeds ? 3 : 0);
    // The row shown again in a new cell.
    cell = recorder->addSubview(std::make_unique<OSEventSatisfactionCell>());
    show(frame);
    EXPECT_EQ(cell->commitBtn()->isHidden(), !c.open);
    if (c.open) {
      EXPECT_TRUE(cell->commitBtn()->isEnabled());
    }
    tapView(cell->commitBtn());
    // An open row sends a second answer; a locked one leaves the count at one.
    EXPECT_EQ(submits.size(), c.open ? 2u : 1u);
  }
}

TEST_F(SurveyCellTest, ACellConfiguredBeforeTheTableSizesItIsLaidOutForTheRowsWidth) {
  for (double width : {375.0, 500.0}) {
    SCOPED_TRACE(width);
    auto frame = surveyRow(settings(5));
    frame->layoutForWidth(width);
    // A cell the table has just made: still its first, narrower width.
    auto* fresh = recorder->addSubview(std::make_unique<OSEventSatisfactionCell>());
    // A precondition of the test: a cell that already had the row's width would prove nothing
    // about resizing.
    ASSERT_LT(fresh->bounds().width(), width);
    // The model comes before the frame here, the reverse of show, so the first configuration
    // happens at the wrong width and must not stick.
    fresh->setModelFrame(frame);
    fresh->setFrame(QRectF(0, 20, width, frame->cellHight));
    ui.drain();
    ui.layout();
    const auto& card = *fresh->contentBottomView();
    // For 375 the card is 343 wide and the button 293; for 500 they are 468 and 418. The button is
    // 50 narrower than the card at both widths.
    EXPECT_DOUBLE_EQ(card.frame().width(), width - 32);
    EXPECT_DOUBLE_EQ(fresh->commitBtn()->frame().width(), width - 82);
    for (auto* face : fresh->dataSource()) {
      // Faces placed for another width would stick out of the card, so each one's bounds are
      // converted to the card and must lie within it.
      const QRectF inCard = face->convertRectTo(face->bounds(), const_cast<platform::View*>(&card));
      EXPECT_TRUE(card.bounds().contains(inCard)) << face->content()->text().toStdString();
    }
    fresh->takeFromSuperview().reset();
  }
}

TEST_F(SurveyCellTest, ALevelWithFarTooManyTagsCostsBoundedWork) {
  // 100,000 tags on the second level: the row shows the first ones and says it was cut.
  const std::size_t many = 100000;
  Json stars = Json::array();
  Json info = Json::array();
  for (int v = 1; v <= 5; ++v) {
    stars.push_back({{"desc", kCaptions[v - 1]}, {"star", v}});
    Json texts = Json::array();
    // Only level 2 is oversized, so the first show, with no level chosen, has no tags to lay out.
    const std::size_t count = v == 2 ? many : 2;
    for (std::size_t j = 0; j < count; ++j) texts.push_back("标签" + std::to_string(j));
    info.push_back({{"tabBar", texts}});
  }
  const std::string content =
      Json{{"investigation",
            {{"welcome", "请评价"},
             {"star", stars},
             {"content", {{"options", {{{"name", "o"}, {"star", info}}}}}}}}}
          .dump();
  auto frame = surveyRow(content);
  show(frame);
  // The counter is static and keeps growing, so only the difference between two readings says
  // anything.
  const auto before = KoxMessageFrame::layoutWork();
  tapView(cell->dataSource()[1]);
  show(frame);
  const auto after = KoxMessageFrame::layoutWork();
  // The tap and the reload may each lay out the capped number once, hence the factor two. Work
  // that followed the 100,000 tags supplied would go far beyond it.
  EXPECT_LE(after.elements - before.elements, 2 * KoxRowLimits::kMaxSurveyTags)
      << "tags laid out by the tap and the reload";
  EXPECT_EQ(frame->tabBarFrame.size(), KoxRowLimits::kMaxSurveyTags);
  EXPECT_EQ(cell->tagViews().size(), KoxRowLimits::kMaxSurveyTags);
  EXPECT_TRUE(frame->isCut());
  EXPECT_NE(ui.dump().find(KoxRowLimits::kCutNotice), std::string::npos);
  // The notice sits under the last tag, inside the card and above the button.
  const QRectF notice = frame->cutNoticeF;
  // The notice's rectangle is in the content view's coordinates, so tag and button are converted
  // to them before comparing.
  const QRectF lastTag = cell->tagViews().back()->convertRectTo(cell->tagViews().back()->bounds(),
                                                                &cell->contentView());
  const QRectF button =
      cell->commitBtn()->convertRectTo(cell->commitBtn()->bounds(), &cell->contentView());
  EXPECT_GE(notice.top(), lastTag.bottom());
  EXPECT_LE(notice.bottom(), button.top());
  EXPECT_LE(button.bottom(), frame->cellHight);
  // The answer carries what was chosen among the shown tags (the button is below the window).
  tapView(cell->tagViews()[1]);
  cell->didClickCommitBtnAction();
  ASSERT_EQ(submits.size(), 1u);
  // Tag texts count from 0 in this test, so the second view carries 标签1.
  EXPECT_EQ(submits[0].options[0]["label"], Json::array({"标签1"}));
  // The card's end in the window, for the eye.
  ui.root().setBackgroundColor(QColor(243, 244, 246));
  // Moves the cell up until its lower edge meets the window's at 812; y goes negative when the row
  // is taller than the window.
  cell->setFrame(QRectF(0, 812 - frame->cellHight, test::screenWidth(), frame->cellHight));
  ui.layout();
  EXPECT_TRUE(ui.saveScreenshot("cells", "survey-cut"));
}

TEST_F(SurveyCellTest, ARowRatedBeforeShowsTheServicesChoiceLocked) {
  auto option = std::make_shared<OvraGetInvestigationOptionsModel>();
  option->star = 2;
  option->label = {"2-1", "2-3"};
  // In place before the row is built and shown. The level and tags checked below come from here,
  // as nothing is tapped.
  shared->options = {option};
  auto frame = surveyRow(settings(5, 3), "1");
  show(frame);
  EXPECT_EQ(frame->satisfactionSelectStar, 2);
  EXPECT_TRUE(cell->commitBtn()->isHidden());
  ASSERT_NE(cell->surveyMaskView(), nullptr);
  EXPECT_TRUE(cell->dataSource()[1]->icon()->isSelected());
  const auto tags = cell->tagViews();
  ASSERT_EQ(tags.size(), 3u);
  EXPECT_TRUE(tags[0]->isChosen());
  EXPECT_FALSE(tags[1]->isChosen());
  EXPECT_TRUE(tags[2]->isChosen());

  // The same cell given an open row of another survey shows that one, open.
  shared->options.clear();
  auto open = surveyRow(settings(3, 1, "null"));
  show(open);
  EXPECT_FALSE(cell->commitBtn()->isHidden());
  EXPECT_EQ(cell->surveyMaskView(), nullptr);
  EXPECT_TRUE(cell->tagViews().empty());
  EXPECT_EQ(cell->titleLabel()->text(), QString()) << "\"null\" counts as blank";
  // The earlier row filled all five faces; the fourth has to let go of its level now that there
  // are only three.
  EXPECT_EQ(cell->dataSource()[3]->obj, nullptr);
  for (auto* v : cell->dataSource()) EXPECT_FALSE(v->icon()->isSelected());
}

TEST_F(SurveyCellTest, TheInvitationRowAsksForThePageUnlessRatedBefore) {
  NoxChatMessageBaseCell::setProfileRequestForTesting(
      [](const std::string&, const std::string&, auto, auto) {});
  struct Case {
    std::string state;
    QString title;
    bool enabled;
    // The state has to be read alike in both JSON types, so each state is tried as text and as
    // number.
    bool number;  // the state sent as a number rather than a text
  };
  for (const Case& c : {Case{"0", QStringLiteral("评价"), true, false},
                        Case{"1", QStringLiteral("已评价"), false, false},
                        Case{"0", QStringLiteral("评价"), true, true},
                        Case{"1", QStringLiteral("已评价"), false, true}}) {
    SCOPED_TRACE(c.state + (c.number ? " as a number" : ""));
    auto a = test::rowArgs(TypeText, std::string("请对小李的服务进行评价"), false);
    a.extra = c.number ? Json{{"alreadyInvestigation", std::stoi(c.state)}}.dump()
                       : Json{{"alreadyInvestigation", c.state}}.dump();
    auto frame = test::row(a);
    auto* invite = recorder->addSubview(std::make_unique<NoxChatMessageInvestigationCell>());
    // The extra 40 makes room for the button, which starts 2 below the label and is 25 high, so it
    // reaches 27 past it.
    invite->setFrame(QRectF(0, 300, test::screenWidth(), frame->cellHight + 40));
    invite->setModelFrame(frame);
    ui.drain();
    ui.layout();
    const QRectF label = frame->chatLabelF;
    EXPECT_EQ(invite->appraiseBtn()->frame(), QRectF(label.x(), label.bottom() + 2, 70, 25));
    EXPECT_EQ(invite->appraiseBtn()->titleForState(platform::kControlStateNormal), c.title);
    EXPECT_EQ(invite->appraiseBtn()->isEnabled(), c.enabled);
    recorder->events.clear();
    tapView(invite->appraiseBtn());
    // A disabled button must raise nothing, so a row rated before cannot ask for the page again.
    EXPECT_EQ(recorder->events.size(), c.enabled ? 1u : 0u);
    if (c.enabled) {
      EXPECT_EQ(recorder->events[0].first, HuvRouterEventInvestigationTapEventName);
      EXPECT_EQ(recorder->events[0].second.at(std::string(MessageKey)).getShared<KoxMessageFrame>(),
                frame);
    }
    // Every case places its cell at the same spot, so the old one is removed before the next is
    // tapped.
    invite->removeFromSuperview();
    ui.drain();
  }
  NoxChatMessageBaseCell::setProfileRequestForTesting({});
}

// The invitation colours each named person's first place in red, all in one change of its
// text, however many people it names (counted, not timed).
TEST_F(SurveyCellTest, TheInvitationColoursItsMentionsInOneChange) {
  NoxChatMessageBaseCell::setProfileRequestForTesting(
      [](const std::string&, const std::string&, auto, auto) {});
  auto* invite = recorder->addSubview(std::make_unique<NoxChatMessageInvestigationCell>());
  // Returns the number of text layouts that one setModelFrame costs for a text naming this many
  // people. Building the row and sizing the cell stay outside the two snapshots.
  const auto layouts = [&](int people) {
    std::string text = "请评价：";
    std::string names = ",";  // an empty name names no one
    for (int i = 0; i < people; ++i) {
      text += "客服" + std::to_string(i) + "，";
      names += "客服" + std::to_string(i) + ",";
    }
    auto a = test::rowArgs(TypeText, text, false);
    a.extra = Json{{"alreadyInvestigation", "0"}, {"atNameList", names}}.dump();
    auto frame = test::row(a);
    invite->setFrame(QRectF(0, 300, test::screenWidth(), frame->cellHight + 40));
    const auto before = platform::WorkMeter::snapshot();
    invite->setModelFrame(frame);
    return (platform::WorkMeter::snapshot() - before).textLayouts;
  };
  // The time above the row is laid out through the process's shared layout cache, on its
  // first showing only: shown once first, both counts start from the same cache, whatever
  // ran before in the process.
  (void)layouts(1);
  const auto few = layouts(10);
  const auto many = layouts(100);
  // Equal counts for 10 and 100 names show that the cost does not grow with the mentions; a text
  // change per name would make the second count larger.
  EXPECT_EQ(many, few);
  const platform::AttributedString shown = invite->chatLabel()->attributedText();
  // The cell still shows the row with 100 names. The first match is at index 8, after the four
  // characters of the opening and the four of 客服0 with its comma, and comes before 客服10, which
  // contains the same text.
  const auto at = shown.find(QStringLiteral("客服1"));
  EXPECT_EQ(shown.attributesAt(at.location).foregroundColor, QColor(Qt::red));
  // Index 0 lies in the opening words, which name no one, so red there would mean the whole text
  // was coloured.
  EXPECT_NE(shown.attributesAt(0).foregroundColor, QColor(Qt::red));
  invite->removeFromSuperview();
  ui.drain();
  NoxChatMessageBaseCell::setProfileRequestForTesting({});
}

TEST_F(SurveyCellTest, Screenshots) {
  ui.root().setBackgroundColor(QColor(243, 244, 246));
  {
    auto frame =
        surveyRow(settings(5, 4, "感谢您的咨询，请对本次服务进行评价，您的意见将帮助我们改进"));
    frame->satisfactionSelectStar = 4;
    // Setting the star by hand lays nothing out. Handing the frame its own model again does, so
    // the height show reads includes the tags.
    frame->setModel(frame->model());
    frame->tabBarSelect = {"4-2"};
    show(frame);
    EXPECT_TRUE(ui.saveScreenshot("cells", "survey-open"));
  }
  auto option = std::make_shared<OvraGetInvestigationOptionsModel>();
  option->star = 5;
  option->label = {"5-1"};
  shared->options = {option};
  // A second window keeps the open row placed above out of this picture.
  test::UiTestDriver shot;
  shot.root().setBackgroundColor(QColor(243, 244, 246));
  auto* rated = shot.root().addSubview(std::make_unique<OSEventSatisfactionCell>());
  auto frame = surveyRow(settings(5, 2), "1");
  rated->setFrame(QRectF(0, 20, test::screenWidth(), frame->cellHight));
  rated->setModelFrame(frame);
  shot.drain();
  shot.layout();
  EXPECT_TRUE(shot.saveScreenshot("cells", "survey-rated"));
}

}  // namespace
}  // namespace ovra

// The notice rows: the recall pill with its blue re-edit words and real taps on them, the
// sender alias that replaces a missing name once, the system notice sized from its text, and
// the unsupported placeholder coloured per side.
#include <gtest/gtest.h>

#include <QRectF>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"
#include "OvraClientKit/Chat/Tool/NoxMessageHelper.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageRevokeCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageSyeCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageUnsupportCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatSystemCell.h"
#include "OvraClientKit/Chat/View/cell/NoxHeadImageView.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "OvraClientLib/Src/Contact/KoxContactDetail.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/RichLabel.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewDataSource.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/kit-chat/ChatCellFixtures.h"
#include "tests/ui/kit-rows/RowFixtures.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra {
namespace {

using AliasSuccess = std::function<void(std::shared_ptr<KoxContactDetail>)>;
using AliasFailure = std::function<void(std::int64_t, const std::string&)>;

// One alias lookup held open: the test answers it later through either callback, which lets it
// look at the row before and after the answer.
struct AliasCall {
  std::string userId;
  AliasSuccess success;
  AliasFailure failure;
};

const QColor kPill(200, 203, 206);
const QColor kBlue(28, 105, 212);

// The cells' parent, and a collector of the recalled texts the re-edit taps post.
class EditRecorder : public platform::View {
 public:
  explicit EditRecorder(const QRectF& frame)
      : View(frame),
        token_(platform::NotificationCenter::defaultCenter().observe(
            kKoxRecalledMessageAgainEditNotification, [this](const platform::Notification& n) {
              // An object that is not a string is recorded as a marker. Using "" would hide the
              // mistake, since an empty text is a valid post here.
              texts.push_back(n.object.valueOr<std::string>("<not a text>"));
            })) {}
  std::vector<std::string> texts;

 private:
  // Declared after texts and so destroyed before it, which keeps the handler from adding to a list
  // that is already gone.
  platform::ObserverToken token_;
};

class NoticeCellsTest : public test::ChatCellTest {
 protected:
  void SetUp() override {
    ChatCellTest::SetUp();
    // The hook is static and captures this fixture, so TearDown has to take it out again. Any
    // recall cell made in between asks here, whichever view it sits in.
    NoxChatMessageRevokeCell::setAliasRequestForTesting(
        [this](const std::string& id, AliasSuccess ok, AliasFailure fail) {
          // The callbacks are stored and not called, so a lookup stays open until the test answers
          // it.
          aliasCalls.push_back({id, std::move(ok), std::move(fail)});
        });
    // The recorder fills the root view, so taps anywhere in the window can reach the cells inside
    // it. The root owns it; the member is a plain pointer.
    recorder = ui.root().addSubview(std::make_unique<EditRecorder>(ui.root().bounds()));
  }
  void TearDown() override {
    ChatCellTest::TearDown();
    NoxChatMessageRevokeCell::setAliasRequestForTesting({});
  }

  // Each cell is placed on the same spot, so a test that makes several must remove one before the
  // next, or they would lie on top of each other.
  NoxChatMessageRevokeCell* revokeCell() {
    auto* c = recorder->addSubview(std::make_unique<NoxChatMessageRevokeCell>());
    c->setFrame(QRectF(0, 40, test::screenWidth(), 80));
    return c;
  }
  // The arguments carry the current message time, so the row stands for a recall that has just
  // happened.
  static std::shared_ptr<KoxMessageFrame> recallRow(bool visitor, const std::string& recalled) {
    auto a = test::rowArgs(TypeRevoke, recalled, visitor);
    a.originalType = "text";
    a.sendTime = static_cast<double>(NoxMessageHelper::currentMessageTime());
    return test::row(a);
  }
  // A received recall built without the sender's name, as the record factory makes it.
  static std::shared_ptr<KoxMessageFrame> unnamedRecallRow(const std::string& from) {
    auto frame = NoxMessageHelper::createTimeMessageFrame(TypeRevoke, std::string(), "", from,
                                                          "visitor-1", "", false, false);
    // The id follows from the sender, "recall-agent-42" for "agent-42", so recalls from different
    // senders have different ids.
    frame->model()->message->messageId = "recall-" + from;
    return frame;
  }
  // The point is given in the label's coordinates and converted to the root's, where the driver
  // taps. The layout comes first because the conversion depends on the label's final place; the
  // drain lets what the tap set off finish.
  void tapLabelAt(NoxChatMessageRevokeCell& cell, const QPointF& inLabel) {
    ui.layout();
    ui.tap(cell.chatLabel()->convertPointTo(inLabel, &ui.root()));
    ui.drain();
  }
  static std::shared_ptr<KoxContactDetail> alias(const std::string& name) {
    auto d = std::make_shared<KoxContactDetail>();
    d->userAlias = name;
    return d;
  }

  test::UiTestDriver ui;
  test::ScopedSandbox sandbox;
  std::vector<AliasCall> aliasCalls;
  EditRecorder* recorder = nullptr;
  const std::vector<std::string>& posted() const { return recorder->texts; }
};

TEST_F(NoticeCellsTest, ReceivedRecallIsWhiteOnThePillAndTapsPostNothing) {
  auto* cell = revokeCell();
  auto frame = recallRow(false, "");
  cell->setModelFrame(frame);
  ui.drain();
  EXPECT_EQ(frame->model()->message->contentText(), "对方撤回了一条消息");
  EXPECT_EQ(cell->chatLabel()->frame(), frame->chatLabelF);
  EXPECT_EQ(cell->chatLabel()->text(), QStringLiteral("对方撤回了一条消息"));
  EXPECT_EQ(cell->chatLabel()->backgroundColor(), kPill);
  const auto shown = cell->chatLabel()->attributedText();
  // Each character is checked, because a differently coloured stretch in the middle, as the
  // re-edit words are in a visitor's recall, would not show at the first one.
  for (std::size_t i = 0; i < shown.length(); ++i) {
    EXPECT_EQ(shown.attributesAt(i).foregroundColor, QColor(Qt::white)) << i;
  }
  EXPECT_EQ(shown.paragraphStyleAt(0).alignment, platform::TextAlignment::Center);
  // The notice uses the label alone; the parts an ordinary message row shows beside it must be out
  // of sight.
  for (auto* hidden : std::vector<const platform::View*>{cell->bubbleView(), cell->headImageView(),
                                                         cell->nameLabel(), cell->retryButton()}) {
    EXPECT_TRUE(hidden->isHidden()) << hidden->debugDescription();
  }
  tapLabelAt(*cell, cell->chatLabel()->bounds().center());
  // This wording has no name in it, so there is nothing to look up.
  EXPECT_TRUE(aliasCalls.empty());
  EXPECT_TRUE(posted().empty());
}

TEST_F(NoticeCellsTest, ReEditWordsAreBlueAndOnlyATapOnThemPostsTheRecalledText) {
  auto* cell = revokeCell();
  auto frame = recallRow(true, "我想改一下这句话");
  cell->setModelFrame(frame);
  ui.drain();
  ASSERT_EQ(frame->model()->message->contentText(), "你撤回了一条消息 重新编辑");
  const auto shown = cell->attributedStr();
  // The words are searched for, not assumed at an index. Here the eight characters of the notice
  // and a space come first, so the range starts at 9 and ends before 13.
  const auto edit = shown.find(QStringLiteral("重新编辑"));
  ASSERT_NE(edit.location, platform::kNotFound);
  // First and last character, 9 and 12, are both blue while 0 is white, so the colour covers the
  // whole range without covering the start.
  EXPECT_EQ(shown.attributesAt(edit.location).foregroundColor, kBlue);
  EXPECT_EQ(shown.attributesAt(edit.end() - 1).foregroundColor, kBlue);
  EXPECT_EQ(shown.attributesAt(0).foregroundColor, QColor(Qt::white));
  EXPECT_EQ(shown.attributesAt(edit.location).backgroundColor, kPill);

  // The rectangle is in the label's coordinates, as tapLabelAt expects; the containment check
  // makes sure the tap will land on the label.
  const QRectF words = cell->boundingRectForCharacterRange(edit);
  ASSERT_FALSE(words.isEmpty());
  EXPECT_TRUE(cell->chatLabel()->bounds().contains(words.center()));
  // The words before it: nothing.
  const QRectF before = cell->boundingRectForCharacterRange({0, 4});
  // The white words are tapped first, while the list is still empty, so a post from them could not
  // be confused with the one from the blue words.
  tapLabelAt(*cell, before.center());
  EXPECT_TRUE(posted().empty());
  tapLabelAt(*cell, words.center());
  EXPECT_EQ(posted(), std::vector<std::string>{"我想改一下这句话"});

  // A record without the recalled text still posts, with "".
  frame->model()->message->revokeContent.reset();
  // Half a second keeps the two taps on one spot apart. The cell is not configured again after the
  // record changed, so the second post shows that the text is read when the tap comes, not when
  // the row was set.
  ui.advance(std::chrono::milliseconds(500));
  tapLabelAt(*cell, words.center());
  EXPECT_EQ(posted(), (std::vector<std::string>{"我想改一下这句话", ""}));
}

TEST_F(NoticeCellsTest, AMissingSenderNameIsFilledOnceFromTheAlias) {
  // answer finishes the lookup in one way, and shownName is what must stand between the quotes
  // afterwards.
  struct Case {
    const char* name;
    std::function<void(AliasCall&)> answer;
    std::string shownName;
  };
  // A name made of spaces, a missing detail and a failure all end the same way: the sender's id
  // stays. Just a real alias replaces it.
  const Case cases[] = {
      {"alias", [](AliasCall& c) { c.success(alias("小张")); }, "小张"},
      {"blank alias", [](AliasCall& c) { c.success(alias("  ")); }, "agent-42"},
      {"no detail", [](AliasCall& c) { c.success(nullptr); }, "agent-42"},
      {"lookup fails", [](AliasCall& c) { c.failure(500, "down"); }, "agent-42"},
  };
  const double screen = test::screenWidth();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    aliasCalls.clear();
    auto* cell = revokeCell();
    auto frame = unnamedRecallRow("agent-42");
    cell->setModelFrame(frame);
    ui.drain();
    // Fatal, because the lines below read the first entry. The list was emptied at the top of the
    // loop, so the count belongs to this case.
    ASSERT_EQ(aliasCalls.size(), 1u);
    EXPECT_EQ(aliasCalls[0].userId, "agent-42");
    // Shown at once, the sender's id standing in until the alias comes.
    EXPECT_FALSE(cell->chatLabel()->isHidden());
    EXPECT_EQ(cell->chatLabel()->text(), QStringLiteral("\"agent-42\"撤回了一条消息"));
    // The new name changes the label's width and so its left edge. The top must stay where it was,
    // hence the copy taken before the answer.
    const double y = frame->chatLabelF.y();
    c.answer(aliasCalls[0]);
    ui.drain();
    const std::string expected = "\"" + c.shownName + "\"撤回了一条消息";
    EXPECT_EQ(frame->model()->message->contentText(), expected);
    EXPECT_EQ(cell->chatLabel()->text(), QString::fromStdString(expected));
    EXPECT_FALSE(cell->chatLabel()->isHidden());
    const QRectF f = frame->chatLabelF;
    // The text is measured within the screen less 100 and gets 10 points of padding. On a
    // 375-point screen the text may take 275, so the label is at most 285 wide and then starts at
    // x = 45.
    const double measured = test::measured(expected, screen - 100, test::regular(12)).width();
    EXPECT_DOUBLE_EQ(f.width(), std::min(measured, screen - 100) + 10);
    EXPECT_LE(f.width(), screen - 90);
    EXPECT_DOUBLE_EQ(f.x(), (screen - f.width()) / 2);
    EXPECT_EQ(f.y(), y);
    // Both places are updated: the frame stored with the row, which a later configure uses, and
    // the label already on screen.
    EXPECT_EQ(cell->chatLabel()->frame(), f);
    // The record keeps the name: configuring the row again asks nothing.
    cell->setModelFrame(frame);
    ui.drain();
    // This holds for the three fallback cases too. The id written in as the name counts as filled,
    // so a lookup that failed is not repeated each time the row is shown.
    EXPECT_EQ(aliasCalls.size(), 1u);
    // Taking the cell out hands over its ownership, and the reset destroys it, so the next case
    // starts with an empty spot.
    cell->takeFromSuperview().reset();
  }
}

TEST_F(NoticeCellsTest, ALateAliasFillsItsRecordButLeavesTheReusedCellAlone) {
  auto* cell = revokeCell();
  // The cell shows another recall first, so text left over from that row would be noticed while
  // the alias is still open.
  cell->setModelFrame(recallRow(false, ""));
  auto first = unnamedRecallRow("agent-42");
  cell->setModelFrame(first);
  ui.drain();
  ASSERT_EQ(aliasCalls.size(), 1u);
  EXPECT_EQ(cell->chatLabel()->text(), QStringLiteral("\"agent-42\"撤回了一条消息"))
      << "its own notice, never the earlier row's";
  auto second = recallRow(false, "");
  cell->setModelFrame(second);
  ui.drain();
  // The answer comes after the cell has moved on to another row. The record that asked still gets
  // its name, but the cell must notice that it shows a different row now, or this label would take
  // the wrong text and frame.
  aliasCalls[0].success(alias("小张"));
  ui.drain();
  EXPECT_EQ(first->model()->message->contentText(), "\"小张\"撤回了一条消息");
  EXPECT_EQ(cell->chatLabel()->text(), QStringLiteral("对方撤回了一条消息"));
  EXPECT_FALSE(cell->chatLabel()->isHidden());
  EXPECT_EQ(cell->chatLabel()->frame(), second->chatLabelF);
}

TEST_F(NoticeCellsTest, SystemNoticeIsSizedFromItsTextInTheFontItIsDrawnIn) {
  const double screen = test::screenWidth();
  const QFont twelve = platform::FontAliases::shared().systemFont(12);
  const std::string longText =
      "当前咨询人数较多，客服正在逐一为您解答，请您耐心等待，我们会尽快为您处理，感谢您的"
      "理解与支持";
  // A precondition: measured with room to spare, the text must be longer than one line, or the
  // wrapping checks below would prove nothing.
  ASSERT_GT(test::measured(longText, 10000, twelve).width(), screen - 40);
  // Six lines: measured in a smaller font than it is drawn in, its last line fell outside.
  std::string sixLines;
  // Text is added until its wrapped height reaches six single lines, so the length adapts to the
  // font in use. With a line of 17 points it stops at 102 or more.
  while (test::measured(sixLines, screen - 40, twelve).height() <
         test::measured("会话", screen - 40, twelve).height() * 6) {
    sixLines += "您好，客服正在为您查询订单物流信息。";
  }
  for (const std::string& text : {std::string("会话已结束"), longText, sixLines}) {
    SCOPED_TRACE(text);
    auto frame = test::row(test::rowArgs(TypeSystem, text, false));
    // The cell is in no window and gets no layout pass; setting the row has to size the label by
    // itself.
    auto cell = std::make_unique<NoxChatSystemCell>();
    cell->setMessageF(frame);
    const QSizeF m = test::measured(text, screen - 40, twelve);
    const QRectF f = cell->contentLabel()->frame();
    // The measure is cut to whole points and then padded by 3 and 20. A text of 60.4 by 16.8 gives
    // a label of 80 by 19, centred at y = 13.4. Cutting loses less than a point, which the padding
    // makes up for.
    EXPECT_DOUBLE_EQ(f.height(), std::trunc(m.height()) + 3);
    EXPECT_DOUBLE_EQ(f.width(), std::trunc(std::min(screen - 40, m.width())) + 20);
    EXPECT_DOUBLE_EQ(f.center().x(), screen / 2);
    EXPECT_DOUBLE_EQ(f.center().y(), (m.height() + 10) / 2);
    EXPECT_EQ(cell->contentLabel()->text(), QString::fromStdString(text));
    EXPECT_EQ(cell->contentLabel()->numberOfLines(), 0);
    EXPECT_EQ(cell->contentLabel()->superview(), cell.get()) << "on the cell, not its content";
    EXPECT_EQ(cell->messageF(), frame);
    // Every line the label draws is inside it.
    const QSizeF drawn = cell->contentLabel()->sizeThatFits(QSizeF(f.width(), 1e6));
    // The label's own idea of its size is compared with its frame, so a measure made in another
    // font than the drawing would show up as a lost last line.
    EXPECT_LE(drawn.height(), f.height());
    EXPECT_LE(drawn.width(), f.width());
    EXPECT_LE(frame->chatLabelF.bottom(), frame->cellHight);
    // On a 375-point screen a long notice must be wider than 315 and at most 355: the 335 limit
    // plus 20, less what wrapping leaves free at the line ends. A height over one and a half lines
    // means at least two.
    if (text != "会话已结束") {
      // Wider than a line: at most W - 20 wide, and wrapped.
      EXPECT_LE(f.width(), screen - 20);
      EXPECT_GT(f.width(), screen - 60);
      EXPECT_GT(m.height(), test::measured("会话", screen - 40, twelve).height() * 1.5);
    }
  }
}

// One row whose cell has the system notice's identifier; with no rows its cell is left free.
class OneSystemRow : public platform::TableViewDataSource {
 public:
  int rows = 1;
  int numberOfRowsInSection(platform::TableView&, int) override { return rows; }
  std::unique_ptr<platform::TableViewCell> cellForRowAtIndexPath(
      platform::TableView& table, const platform::IndexPath&) override {
    // A free cell is used before a new one is made, so the table's own reuse goes through the same
    // identifier as the factory under test.
    if (auto free = table.dequeueReusableCell(QStringLiteral("HuvSystem"))) return free;
    return std::make_unique<platform::TableViewCell>(platform::TableViewCellStyle::Default,
                                                     QStringLiteral("HuvSystem"));
  }
};

TEST_F(NoticeCellsTest, SystemCellsAreNewEveryTimeAndLeaveTheTablesFreeCells) {
  // This local dies before the table, which belongs to the root view, so the table must be cut
  // loose from it at the end.
  OneSystemRow rows;
  auto* table = ui.root().addSubview(std::make_unique<platform::TableView>(QRectF(0, 0, 375, 600)));
  table->setDataSource(&rows);
  ui.layout();
  platform::TableViewCell* shown = table->cellForRowAtIndexPath(platform::IndexPath::forRow(0, 0));
  ASSERT_NE(shown, nullptr);
  // With no rows left, the reload returns the shown cell to the table's free cells. The pointer is
  // kept to recognise it later.
  rows.rows = 0;
  table->reloadData();
  ui.layout();
  // A free cell of the same identifier is there, and the factory still makes its own.
  auto a = NoxChatSystemCell::cellWithTableView(*table, QStringLiteral("HuvSystem"));
  ASSERT_NE(a, nullptr);
  // The old cell still exists at this point, so a different address does mean a different object
  // and not memory used again.
  EXPECT_NE(static_cast<platform::TableViewCell*>(a.get()), shown);
  EXPECT_EQ(a->reuseIdentifier(), QStringLiteral("HuvSystem"));
  EXPECT_EQ(a->selectionStyle(), platform::TableViewCellSelectionStyle::None);
  // If the factory had taken the free cell, this call could not give back the same one.
  auto free = table->dequeueReusableCell(QStringLiteral("HuvSystem"));
  EXPECT_EQ(free.get(), shown) << "the table's free cell stays the table's";
  table->setDataSource(static_cast<platform::TableViewDataSource*>(nullptr));
  table->removeFromSuperview();
}

TEST_F(NoticeCellsTest, OlderSystemCellCentresItsMeasuredNotice) {
  platform::TableView table(QRectF(0, 0, 375, 600));
  const QFont eleven = platform::FontAliases::shared().systemFont(11);
  // A short notice, a longer one on one line, and one that wraps within the cell less 40.
  std::string wrapping;
  while (test::measured(wrapping, 10000, eleven).width() < 500) wrapping += "会话已结束，";
  // Ordered from short to long, because the loop expects each label to be wider than the one
  // before.
  const std::string texts[] = {"会话已结束", "会话已结束，感谢您的咨询，再见", wrapping};
  double lastWidth = 0;
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    auto cell = NoxChatMessageSyeCell::cellWithTableView(table, QStringLiteral("sye"));
    cell->setFrame(QRectF(0, 0, 375, 80));
    cell->setMessageF(test::row(test::rowArgs(TypeSystem, text, false)));
    // The label's frame is read after a layout pass, so the cell needs its own frame first: the
    // centring and the measure both depend on its width.
    cell->layoutIfNeeded();
    const platform::Label& label = cell->textLabel();
    EXPECT_EQ(label.text(), QString::fromStdString(text));
    EXPECT_EQ(label.backgroundColor(), QColor(211, 210, 210));
    const QRectF area = cell->contentView().bounds();
    EXPECT_EQ(label.frame().center(), area.center());
    // Its own measure within the cell's width less 40, with 5 points each side, 2 above and below.
    const QSizeF m = test::measured(text, area.width() - 40, eleven);
    // Here the measure is rounded up, so no glyph loses a fraction of a point. A text of 55.2 by
    // 15.1 gives a label of 66 by 20.
    EXPECT_DOUBLE_EQ(label.frame().width(), std::ceil(m.width()) + 10);
    EXPECT_DOUBLE_EQ(label.frame().height(), std::ceil(m.height()) + 4);
    EXPECT_GT(label.frame().width(), lastWidth) << "a longer notice is wider, up to the cap";
    lastWidth = label.frame().width();
  }
  // The loop ended on the wrapping text, so this is its width: at most 335 for the text plus 10 of
  // padding.
  EXPECT_LE(lastWidth, 375 - 40 + 10) << "the wrapped one keeps within the cell";
}

TEST_F(NoticeCellsTest, UnsupportedPlaceholderIsWhiteForTheVisitorAndBlackOtherwise) {
  for (bool visitor : {true, false}) {
    SCOPED_TRACE(visitor);
    // The message has a text of its own, and the check below expects the placeholder in its place,
    // so unknown content is not shown.
    auto frame = test::row(test::rowArgs(TypeUnsupport, std::string("whatever"), visitor));
    auto* cell = ui.root().addSubview(std::make_unique<NoxChatMessageUnsupportCell>());
    cell->setModelFrame(frame);
    ui.drain();
    // Both labels take their places from the row's stored frame, so the cell and the row's
    // computed height agree.
    EXPECT_EQ(cell->chatLabel()->frame(), frame->chatLabelF);
    EXPECT_EQ(cell->readLabel()->frame(), frame->unReadLabelF);
    const auto shown = cell->chatLabel()->attributedText();
    EXPECT_EQ(shown.string(), QStringLiteral("[未知的消息类型]"));
    EXPECT_EQ(shown.attributesAt(0).foregroundColor,
              visitor ? QColor(Qt::white) : QColor(Qt::black));
    // Destroyed before the other side's turn, so the second cell does not cover the first.
    cell->takeFromSuperview().reset();
  }
}

// Rows stacked from the top of a 375-point window, as the conversation lays them out.
template <class Cell>
void stack(test::UiTestDriver& shot, const std::vector<std::shared_ptr<KoxMessageFrame>>& rows) {
  shot.root().setBackgroundColor(QColor(243, 244, 246));
  double y = 20;
  for (const auto& frame : rows) {
    // Set before the cell is configured, so each row of the strip is drawn in the same delivery
    // state.
    frame->model()->message->deliveryState = DeliveryState::Sent;
    auto* c = shot.root().addSubview(std::make_unique<Cell>());
    c->setFrame(QRectF(0, y, test::screenWidth(), frame->cellHight));
    // The system notice has its own setter; the branch is settled at compile time, so each cell
    // class needs just the one it has.
    if constexpr (std::is_same_v<Cell, NoxChatSystemCell>) {
      c->setMessageF(frame);
    } else {
      c->setModelFrame(frame);
    }
    // Ten points separate the rows: with rows 40 high, the first starts at 20 and the second at
    // 70.
    y += frame->cellHight + 10;
  }
  shot.drain();
  shot.layout();
}

TEST_F(NoticeCellsTest, Screenshots) {
  // The agent's name and picture go into the shared manager before any row is built, so rows that
  // look them up can find them.
  NoxMediaManager::sharedManager().savaHeadName("小李", "agent-7");
  NoxMediaManager::sharedManager().savaHeadImgUrl("customer_service_default_avatar", "agent-7");
  {
    // Each strip has its own driver and so its own window, which keeps rows of one picture out of
    // the next.
    test::UiTestDriver shot;
    stack<NoxChatSystemCell>(
        shot, {test::row(test::rowArgs(TypeSystem, std::string("会话已结束"), false)),
               test::row(test::rowArgs(TypeSystem,
                                       std::string("客服小李已接入，请问有什么可以帮您？"), false)),
               test::row(test::rowArgs(
                   TypeSystem,
                   std::string("当前咨询人数较多，客服正在逐一为您解答，请您耐心等待，我们会尽快为"
                               "您处理，感谢您的理解与支持"),
                   false))});
    EXPECT_TRUE(shot.saveScreenshot("cells", "notice-system"));
  }
  {
    test::UiTestDriver shot;
    auto unnamed = unnamedRecallRow("agent-42");
    stack<NoxChatMessageRevokeCell>(
        shot, {recallRow(false, ""), recallRow(true, "我想改一下这句话"), unnamed});
    // Fatal, because back() on an empty list is undefined. The cells are not under the recorder
    // here, but the static hook catches their lookup all the same.
    ASSERT_FALSE(aliasCalls.empty());
    // Answered and drained before the picture is taken, so the strip shows the alias and not the
    // id standing in for it.
    aliasCalls.back().success(alias("客服小李"));
    shot.drain();
    EXPECT_TRUE(shot.saveScreenshot("cells", "notice-revoke"));
  }
  {
    test::UiTestDriver shot;
    // The messages are empty this time; the placeholder does not depend on their text.
    stack<NoxChatMessageUnsupportCell>(
        shot, {test::row(test::rowArgs(TypeUnsupport, std::string(), false)),
               test::row(test::rowArgs(TypeUnsupport, std::string(), true))});
    EXPECT_TRUE(shot.saveScreenshot("cells", "notice-unsupported"));
  }
}

}  // namespace
}  // namespace ovra

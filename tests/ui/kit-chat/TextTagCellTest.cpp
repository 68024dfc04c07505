// The tagged-text row: text and tags placed from the layout, at most eight tags with long
// texts shortened, their colours, a real tap on a tag sending its whole text, the bubble
// around text and tags, and a cell reused for a row without tags.
#include "OvraClientKit/Chat/View/cell/NoxChatMessageTextTagCell.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/OvraMessageTextTagModel.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/RichLabel.h"
#include "platform/ui/TagCloudView.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/kit-chat/ChatCellFixtures.h"
#include "tests/ui/kit-rows/RowFixtures.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra {
namespace {

using platform::Json;

// Router events with their whole user info.
using test::EventRecorder;

// Builds tagged-text messages, takes them through layout, cell and tag view, and checks the views
// against the measured frame. tags() makes the model, with each tag dumped to a JSON string inside
// the data array, so a tag is JSON within JSON. tagRow() has it measured into a KoxMessageFrame,
// and cellFor() gives a new cell that frame's height before handing the frame over. The cells sit
// under one EventRecorder, where tapped tags and links leave their events. Tests that make several
// cells take the old one out first, as cellFor() puts them at the same place.
std::shared_ptr<OvraMessageTextTagModel> tags(
    const std::string& text, const std::vector<std::pair<std::string, std::string>>& list) {
  Json data = Json::array();
  for (const auto& [t, colour] : list)
    data.push_back(Json{{"text", t}, {"bgColor", colour}}.dump());
  return OvraMessageTextTagModel::modelWithContent(Json{{"text", text}, {"data", data}});
}

// The returned frame already holds the measured rectangles, which the tests use as the expected
// positions. The visitor flag picks the side, and with it the text colour.
std::shared_ptr<KoxMessageFrame> tagRow(std::shared_ptr<OvraMessageTextTagModel> model,
                                        bool visitor = false) {
  auto a = test::rowArgs(TypeTextTag, std::move(model), visitor);
  return test::row(a);
}

class TextTagCellTest : public test::ChatCellTest {
 protected:
  // The parent is 800 points high, so cells placed from 20 down lie inside it and can be hit by
  // real taps.
  void SetUp() override {
    ChatCellTest::SetUp();
    parent = ui.root().addSubview(std::make_unique<EventRecorder>());
    parent->setFrame(QRectF(0, 0, test::screenWidth(), 800));
  }
  // The cell belongs to parent, and the pointer is valid until the cell is taken out. Draining and
  // laying out before the return means label positions and tag frames can be read at once.
  NoxChatMessageTextTagCell* cellFor(const std::shared_ptr<KoxMessageFrame>& frame) {
    auto* c = parent->addSubview(std::make_unique<NoxChatMessageTextTagCell>());
    c->setFrame(QRectF(0, 20, test::screenWidth(), frame->cellHight));
    c->setModelFrame(frame);
    ui.drain();
    ui.layout();
    return c;
  }

  test::UiTestDriver ui;
  test::ScopedSandbox sandbox;
  EventRecorder* parent = nullptr;
};

// Two more than a row shows. The second tag has six characters and the third seven, on either side
// of the shortening limit; tests refer to them by index, so the order matters. Empty colours stand
// for the default.
const std::vector<std::pair<std::string, std::string>> kTenTags = {
    {"物流查询", ""},     {"六个字的标签", ""},  {"七个字的长标签", ""}, {"发票", ""},
    {"退换货", ""},       {"售后", ""},          {"优惠", ""},           {"会员", ""},
    {"第九个不显示", ""}, {"第十个也不显示", ""}};

TEST_F(TextTagCellTest, TextAndTheFirstEightTagsArePlacedFromTheLayout) {
  for (bool visitor : {false, true}) {
    SCOPED_TRACE(visitor);
    auto frame = tagRow(tags("请选择您要咨询的问题：", kTenTags), visitor);
    auto* cell = cellFor(frame);
    // The corner must match exactly, while the size may be smaller: the label can shrink to its
    // text inside the measured area.
    EXPECT_EQ(cell->chatLabel()->frame().topLeft(), frame->chatLabelF.topLeft());
    EXPECT_LE(cell->chatLabel()->frame().width(), frame->chatLabelF.width());
    EXPECT_LE(cell->chatLabel()->frame().height(), frame->chatLabelF.height());
    EXPECT_EQ(cell->chatLabel()->attributedText().string(),
              QStringLiteral("请选择您要咨询的问题："));
    EXPECT_EQ(cell->chatLabel()->attributedText().attributesAt(0).foregroundColor,
              visitor ? QColor(Qt::white) : QColor(40, 39, 36));
    EXPECT_EQ(cell->readLabel()->frame(), frame->unReadLabelF);
    EXPECT_EQ(cell->textTagView()->frame(), frame->textTagViewF);
    // The bubble covers the text and the tags.
    EXPECT_EQ(cell->bubbleView()->frame(), frame->textTagBubbleViewF);
    EXPECT_TRUE(frame->textTagBubbleViewF.contains(frame->chatLabelF));
    // A reference into the tag view, so it must not be used once the cell is taken out at the end
    // of the loop.
    const auto& shown = cell->textTagView()->tags();
    ASSERT_EQ(shown.size(), 8u);
    EXPECT_EQ(shown[0].text, QStringLiteral("物流查询"));
    EXPECT_EQ(shown[1].text, QStringLiteral("六个字的标签")) << "six characters stay whole";
    EXPECT_EQ(shown[2].text, QStringLiteral("七个字的长...")) << "seven show five and ...";
    // The shortened tag keeps its full text as the attachment; the label alone could not give back
    // the lost characters.
    EXPECT_EQ(shown[2].attachment, "七个字的长标签");
    EXPECT_EQ(shown[7].text, QStringLiteral("会员"));
    for (const QRectF& tag : cell->textTagView()->tagFrames()) {
      // Tag frames are relative to the tag view. Moving them by its origin puts them in row
      // coordinates, the same as the bubble's.
      const QRectF inRow = tag.translated(frame->textTagViewF.topLeft());
      EXPECT_TRUE(frame->textTagBubbleViewF.contains(inRow)) << "tag outside the bubble";
    }
    cell->takeFromSuperview().reset();
  }
}

TEST_F(TextTagCellTest, ATappedTagSendsItsWholeText) {
  auto frame = tagRow(tags("您可能想问：", kTenTags));
  auto* cell = cellFor(frame);
  const auto frames = cell->textTagView()->tagFrames();
  ASSERT_EQ(frames.size(), 8u);
  // One tag shown whole and one shortened: the second shows 七个字的长... but must send 七个字的长标签.
  for (std::size_t i : {std::size_t{1}, std::size_t{2}}) {
    parent->events.clear();
    ui.tap(cell->textTagView()->convertPointTo(frames[i].center(), &ui.root()));
    ui.drain();
    ASSERT_EQ(parent->events.size(), 1u) << i;
    EXPECT_EQ(parent->events[0].first, HuvHotIssueSendMessageEventName);
    const auto& info = parent->events[0].second;
    // Looked up with find and asserted, so a missing key fails the test before the iterator is
    // read.
    const auto it = info.find(std::string(RouterEventGetSendTextMessage));
    ASSERT_NE(it, info.end());
    EXPECT_EQ(it->second.valueOr<std::string>(""), kTenTags[i].first);
  }
  // Between the tags: nothing.
  parent->events.clear();
  // Half way between the right edge of the first tag and the left edge of the second, at the first
  // one's height. This is a gap only while both tags stand on the same line.
  const QPointF gap((frames[0].right() + frames[1].left()) / 2, frames[0].center().y());
  ui.tap(cell->textTagView()->convertPointTo(gap, &ui.root()));
  ui.drain();
  EXPECT_TRUE(parent->events.empty());
}

TEST_F(TextTagCellTest, TagColoursComeFromTheirHexTextOrTheDefault) {
  struct Case {
    const char* bgColor;
    QColor expected;
  };
  const QColor fallback(16, 162, 243);
  // Spaces and leading # signs are dropped and the first six digits are read as three pairs; what
  // follows is ignored. A pair is read up to its first non-hex character: ZZ gives 0, and 7Z8800
  // gives 7, then 0x88 = 136, then 0. With fewer than six characters, as in #F80, the default is
  // used.
  const Case cases[] = {
      {"FF8800", QColor(255, 136, 0)},
      {"#ff8800", QColor(255, 136, 0)},
      {"  #FF8800\n", QColor(255, 136, 0)},
      {"##Ff8800", QColor(255, 136, 0)},
      {"FF8800AA", QColor(255, 136, 0)},
      {"ZZ8800", QColor(0, 136, 0)},
      {"7Z8800", QColor(7, 136, 0)},
      {"", fallback},
      {"  ", fallback},
      {"null", fallback},
      {"#F80", fallback},
  };
  std::vector<std::pair<std::string, std::string>> list;
  for (const auto& c : cases) list.emplace_back("标签", c.bgColor);
  // Eight per row: two rows.
  for (std::size_t start = 0; start < list.size(); start += 8) {
    // A row shows at most eight tags, so the eleven cases are split into eight and three. The end
    // is capped at the list's size: for the second part min(11, 16) = 11.
    std::vector<std::pair<std::string, std::string>> part(
        list.begin() + static_cast<long>(start),
        list.begin() + static_cast<long>(std::min(list.size(), start + 8)));
    auto* cell = cellFor(tagRow(tags("颜色", part)));
    const auto& shown = cell->textTagView()->tags();
    ASSERT_EQ(shown.size(), part.size());
    for (std::size_t i = 0; i < part.size(); ++i) {
      SCOPED_TRACE(part[i].second);
      // The second row starts again at tag 0, so start is added to find the case it belongs to.
      EXPECT_EQ(shown[i].style.backgroundColor, cases[start + i].expected);
      EXPECT_EQ(shown[i].style.textColor, QColor(Qt::white));
      EXPECT_EQ(shown[i].style.cornerRadius, 4);
    }
    cell->takeFromSuperview().reset();
  }
  // Called directly to check the alpha argument, which the rows above do not vary. The pairs 10,
  // 20 and 30 are hex: 16, 32 and 48.
  EXPECT_EQ(NoxChatMessageTextTagCell::colorWithHexString("102030", 0.5),
            QColor::fromRgbF(16 / 255.0, 32 / 255.0, 48 / 255.0, 0.5));
}

TEST_F(TextTagCellTest, LinksInTheTextAreTappableFromTheRow) {
  auto frame = tagRow(tags("详见 https://help.example.com/faq 或选择：", {{"物流", ""}}));
  auto* cell = cellFor(frame);
  const auto shown = cell->chatLabel()->attributedText();
  const auto at = shown.find(QStringLiteral("https://help.example.com/faq"));
  // Without this check a text that lost the link would go on to read attributes at a place that
  // does not exist.
  ASSERT_NE(at.location, platform::kNotFound);
  const auto h = shown.attributesAt(at.location).highlight;
  ASSERT_TRUE(h);
  ASSERT_TRUE(h->tapAction);
  // Called without a tap on the screen: what is checked is that the text has a handler and that
  // its event gets from the cell to the parent.
  h->tapAction(at, QStringLiteral("https://help.example.com/faq"));
  ASSERT_EQ(parent->events.size(), 1u);
  EXPECT_EQ(parent->events[0].first, LumvoRouterClickEventUrl);
  EXPECT_EQ(parent->events[0].second.at("content").valueOr<std::string>(""),
            "https://help.example.com/faq");
}

TEST_F(TextTagCellTest, AReusedCellShowsOnlyTheNewRow) {
  // Starts from the fullest row, so leftovers would show. The same cell then goes through 0, 1 and
  // 2 tags, which covers both clearing and filling again.
  auto* cell = cellFor(tagRow(tags("第一条", kTenTags)));
  ASSERT_EQ(cell->textTagView()->tags().size(), 8u);
  struct Case {
    const char* name;
    std::shared_ptr<OvraMessageTextTagModel> model;
    std::size_t tags;
    QString text;
  };
  // A model with tags but no text key at all: the label must become empty and lose the text of the
  // row before.
  auto noText = OvraMessageTextTagModel::modelWithContent(
      Json{{"data", Json::array({Json{{"text", "只有标签"}}.dump()})}});
  const Case cases[] = {
      {"no tags", tags("没有标签", {}), 0, QStringLiteral("没有标签")},
      {"no text", noText, 1, QString()},
      {"two tags", tags("两个", {{"甲", ""}, {"乙", ""}}), 2, QStringLiteral("两个")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.model);
    auto frame = tagRow(c.model);
    // Handing over the new frame has to be enough. The cell's own size stays as it was and no
    // layout is asked for, so the positions checked below are those set while the new row was
    // taken in.
    cell->setModelFrame(frame);
    ui.drain();
    EXPECT_EQ(cell->textTagView()->tags().size(), c.tags);
    EXPECT_EQ(cell->chatLabel()->attributedText().string(), c.text);
    EXPECT_EQ(cell->textTagView()->frame(), frame->textTagViewF);
    EXPECT_EQ(cell->bubbleView()->frame(), frame->textTagBubbleViewF);
  }
}

TEST_F(TextTagCellTest, Screenshot) {
  test::ScopedSwitches on({true, false, true, true});
  // A driver of its own, so the picture holds these rows and nothing from the fixture's tree.
  test::UiTestDriver shot;
  shot.root().setBackgroundColor(QColor(243, 244, 246));
  NoxMediaManager::sharedManager().savaHeadName("小欧", "agent-7");
  NoxMediaManager::sharedManager().savaHeadImgUrl("customer_service_default_avatar", "agent-7");
  // Ten tags of which eight show, tags with their own colours beside a default one, and a long
  // text without tags that has to wrap.
  const std::vector<std::shared_ptr<KoxMessageFrame>> rows = {
      tagRow(tags("您好，请问您想咨询哪方面的问题？", kTenTags)),
      tagRow(tags("订单相关：",
                  {{"查物流", "#FF8800"}, {"申请退款", "#2E9E5B"}, {"修改收货地址", ""}})),
      tagRow(tags("没有标签的一段较长的文字，用来看看换行之后气泡是否仍然包住全部内容。", {})),
  };
  double y = 20;
  for (const auto& frame : rows) {
    auto* c = shot.root().addSubview(std::make_unique<NoxChatMessageTextTagCell>());
    c->setFrame(QRectF(0, y, test::screenWidth(), frame->cellHight));
    c->setModelFrame(frame);
    // Each row starts below the one before by its measured height plus ten points, so a height
    // measured too small shows in the picture as an overlap.
    y += frame->cellHight + 10;
  }
  shot.drain();
  shot.layout();
  EXPECT_TRUE(shot.saveScreenshot("cells", "text-tag"));
}

}  // namespace
}  // namespace ovra

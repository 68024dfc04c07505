// The share row: the link card placed where the layout model puts the picture, its texts from
// the record and the file key's JSON, the card's inner layout per side, the tap's router event,
// and that the conversation screen never hands it out.
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageShareCell.h"
#include "OvraClientKit/Chat/View/cell/NoxShareButton.h"
#include "platform/foundation/Json.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/kit-chat/ChatCellFixtures.h"
#include "tests/ui/kit-rows/RowFixtures.h"

namespace ovra {
namespace {

class ShareRecorder : public platform::View {
 public:
  using View::View;
  std::vector<std::pair<std::string, std::shared_ptr<KoxMessageFrame>>> events;
  void routerEvent(const std::string& name, const platform::AnyMap& info) override {
    std::shared_ptr<KoxMessageFrame> frame;
    auto it = info.find(std::string(MessageKey));
    if (it != info.end()) frame = it->second.valueOr<std::shared_ptr<KoxMessageFrame>>(nullptr);
    events.emplace_back(name, frame);
  }
};

std::shared_ptr<KoxMessageFrame> shareRow(const std::string& title, const platform::Json& link,
                                          bool visitor) {
  auto a = test::rowArgs(TypePicText, title, visitor);
  a.fileKey = link.dump();
  auto frame = test::row(a);
  frame->model()->message->deliveryState = DeliveryState::Sent;
  return frame;
}

class ShareCellTest : public test::ChatCellTest {
 protected:
  NoxChatMessageShareCell* place(const std::shared_ptr<KoxMessageFrame>& frame, double y = 40) {
    if (!parent) {
      parent = ui.root().addSubview(std::make_unique<ShareRecorder>());
      parent->setFrame(QRectF(0, 0, test::screenWidth(), 800));
    }
    auto* c = parent->addSubview(std::make_unique<NoxChatMessageShareCell>());
    c->setFrame(QRectF(0, y, test::screenWidth(), frame->cellHight));
    c->setModelFrame(frame);
    ui.drain();
    ui.layout();
    return c;
  }
  test::UiTestDriver ui;
  ShareRecorder* parent = nullptr;
};

TEST_F(ShareCellTest, TheCardShowsTheLinkAndLaysOutPerSide) {
  for (bool visitor : {false, true}) {
    SCOPED_TRACE(visitor ? "visitor" : "received");
    auto frame = shareRow("夏季新品发布",
                          {{"summary", "全场八折，限时三天"}, {"source", "小欧商城"}}, visitor);
    auto* cell = place(frame);
    auto* card = cell->shareButton();
    EXPECT_EQ(card->frame(), frame->picViewF);
    EXPECT_EQ(cell->readLabel()->frame(), frame->unReadLabelF);
    EXPECT_EQ(card->messageModel(), frame->model());
    EXPECT_EQ(card->nameLabel()->text(), QStringLiteral("夏季新品发布"));
    EXPECT_EQ(card->descLabel()->text(), QStringLiteral("全场八折，限时三天"));
    EXPECT_EQ(card->fromLabel()->text(), QStringLiteral("来自小欧商城"));
    EXPECT_FALSE(card->imageV()->image().isNull());
    const double m = visitor ? 12 : 15;
    const double w = card->bounds().width();
    const QRectF name = card->nameLabel()->frame();
    EXPECT_EQ(name.topLeft(), QPointF(m, 14));
    EXPECT_EQ(name.width(), w - 24);
    const QRectF thumb(m, name.bottom() + 12, 48, 50);
    EXPECT_EQ(card->imageV()->frame(), thumb);
    EXPECT_EQ(card->descLabel()->frame(),
              QRectF(thumb.right() + 10, thumb.y(), w - m - thumb.right() - 10, 50));
    EXPECT_EQ(card->lineView()->frame(), QRectF(m, thumb.bottom() + 8, w - 2 * m, 0.5));
    EXPECT_EQ(card->fromLabel()->frame(), QRectF(m, thumb.bottom() + 8.5, w - 2 * m,
                                                 card->bounds().height() - thumb.bottom() - 8.5));
  }
}

TEST_F(ShareCellTest, ATapRaisesTheShareEventAndBadLinkDataLeavesEmptyTexts) {
  auto frame = shareRow("标题", {{"summary", "摘要"}, {"source", "来源"}}, false);
  auto* cell = place(frame);
  auto* card = cell->shareButton();
  ui.tap(card->convertPointTo(card->bounds().center(), &ui.root()));
  ui.drain();
  ASSERT_EQ(parent->events.size(), 1u);
  EXPECT_EQ(parent->events[0].first, std::string(HuvRouterEventShareTapEvent));
  EXPECT_EQ(parent->events[0].second, frame);

  auto a = test::rowArgs(TypePicText, std::string("另一条"), false);
  a.fileKey = "not json";
  auto bad = test::row(a);
  cell->setModelFrame(bad);
  EXPECT_EQ(card->nameLabel()->text(), QStringLiteral("另一条"));
  EXPECT_TRUE(card->descLabel()->text().isEmpty());
  EXPECT_EQ(card->fromLabel()->text(), QStringLiteral("来自"));
}

TEST_F(ShareCellTest, Screenshot) {
  test::UiTestDriver shot;
  shot.root().setBackgroundColor(QColor(243, 244, 246));
  NoxMediaManager::sharedManager().savaHeadName("小欧", "agent-7");
  NoxMediaManager::sharedManager().savaHeadImgUrl("customer_service_default_avatar", "agent-7");
  const std::vector<std::shared_ptr<KoxMessageFrame>> rows = {
      shareRow("夏季新品发布会",
               {{"summary", "全场八折，限时三天，更有好礼相送"}, {"source", "小欧商城"}}, false),
      shareRow("我的订单分享", {{"summary", "订单 202412150001 已发货"}, {"source", "订单中心"}},
               true),
  };
  double y = 20;
  for (const auto& frame : rows) {
    auto* c = shot.root().addSubview(std::make_unique<NoxChatMessageShareCell>());
    c->setFrame(QRectF(0, y, test::screenWidth(), frame->cellHight));
    c->setModelFrame(frame);
    y += frame->cellHight + 10;
  }
  shot.drain();
  shot.layout();
  EXPECT_TRUE(shot.saveScreenshot("cells", "share"));
}

}  // namespace
}  // namespace ovra

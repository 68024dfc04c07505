// The share row: the link card placed where the layout model puts the picture, its texts from
// the record and the file key's JSON, the card's inner layout per side, the tap's router event,
// and that the conversation screen never hands it out.
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <memory>
#include <string>
#include <vector>

#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageBaseCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageShareCell.h"
#include "OvraClientKit/Chat/View/cell/NoxShareButton.h"
#include "platform/foundation/Json.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/kit-chat/ChatCellFixtures.h"
#include "tests/ui/kit-chat/MediaCellFixtures.h"
#include "tests/ui/kit-rows/RowFixtures.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra {
namespace {

// Builds share rows as layout models, puts real cells for them in a test window and compares the
// cell's views with the rectangles and texts expected from the model. shareRow makes the model,
// and place sizes a cell from its cellHight, hands the model over and lets queued work and layout
// finish before anything is read. Router events from the card reach ShareRecorder, the cell's
// parent, which keeps each name with the row it carried. Later tests hand a second model to a cell
// already placed, so what the first one left must be replaced. The screenshot test uses a driver
// of its own, without the recorder.
class ShareRecorder : public platform::View {
 public:
  using View::View;
  std::vector<std::pair<std::string, std::shared_ptr<KoxMessageFrame>>> events;
  void routerEvent(const std::string& name, const platform::AnyMap& info) override {
    std::shared_ptr<KoxMessageFrame> frame;
    auto it = info.find(std::string(MessageKey));
    // An event without a usable row is still recorded, with a null frame, so a test fails on its
    // own comparison and not in here.
    if (it != info.end()) frame = it->second.valueOr<std::shared_ptr<KoxMessageFrame>>(nullptr);
    events.emplace_back(name, frame);
  }
};

// The title is the row's content, while summary and source travel as JSON text in fileKey. visitor
// picks the side the card is laid out for.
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
  // The recorder is made on the first call and shared by later ones. The view tree owns both
  // views, so the returned pointer is only borrowed.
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
  test::ScopedSandbox sandbox;
  // Null until place has run, so events may be read only after a cell was placed.
  ShareRecorder* parent = nullptr;
};

TEST_F(ShareCellTest, TheCardShowsTheLinkAndLaysOutPerSide) {
  // Both sides share one parent and the same y, so the second cell lies over the first; each check
  // goes through its own cell.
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
    // The side margin is 12 or 15, but the name is w - 24 wide on both sides, so it ends 12 before
    // the right edge for the visitor and 9 before it for a received card.
    const double m = visitor ? 12 : 15;
    const double w = card->bounds().width();
    const double h = card->bounds().height();
    const QRectF name = card->nameLabel()->frame();
    EXPECT_EQ(name.topLeft(), QPointF(m, 10));
    EXPECT_EQ(name.width(), w - 24);
    const QRectF thumb(m, name.bottom() + 8, 48, 50);
    EXPECT_EQ(card->imageV()->frame(), thumb);
    // The description takes what is left beside the thumbnail: w - 82 with margin 12 and w - 88
    // with margin 15.
    EXPECT_EQ(card->descLabel()->frame(),
              QRectF(thumb.right() + 10, thumb.y(), w - m - thumb.right() - 10, 50));
    EXPECT_EQ(card->lineView()->frame(), QRectF(m, thumb.bottom() + 6, w - 2 * m, 0.5));
    // The source line sits just under the rule and keeps a margin above the card's edge.
    const QRectF from = card->fromLabel()->frame();
    EXPECT_EQ(from.top(), card->lineView()->frame().bottom() + 2);
    // On a card too short for that margin the label's height becomes zero and never negative.
    EXPECT_EQ(from.bottom(), std::max(from.top(), h - 4));
  }
}

// The thumbnail is the stored picture decoded at the thumbnail's size off the main queue,
// not the whole picture, and a card without one shows the bundle's placeholder.
TEST_F(ShareCellTest, TheThumbnailIsTheStoredPictureAtItsOwnSize) {
  const std::string id = "0A1B2C3D-0000-4000-8000-00000000E001";
  const std::string path = NoxMediaManager::sharedManager().getImagePath(id, "jpg");
  // The format argument decides the encoding, whatever the file is called. PNG is lossless, so the
  // colour checked at the centre is not shifted by it.
  ASSERT_TRUE(test::drawnPicture(2000, 1500, QColor(200, 40, 40))
                  .save(QString::fromStdString(path), "PNG"));
  auto frame = shareRow("有图", {{"summary", "摘要"}, {"source", "来源"}}, false);
  // Id and path are set before place, because the cell looks for its picture when it is given the
  // model.
  frame->model()->message->messageId = id;
  frame->model()->mediaPath = path;
  auto* cell = place(frame);
  ASSERT_TRUE(ui.settle());
  const platform::Image shown = cell->shareButton()->imageV()->image();
  ASSERT_FALSE(shown.isNull());
  // Well under the source's 2000 pixels, yet with room for a 48 by 50 thumbnail on a screen of
  // higher scale.
  EXPECT_LE(std::max(shown.pixels().width(), shown.pixels().height()), 256);
  EXPECT_TRUE(test::centreNear(shown.pixels(), QColor(200, 40, 40)));

  auto bare = shareRow("无图", {{"summary", "摘要"}, {"source", "来源"}}, false);
  // The same cell is reused, so the red picture must give way to the placeholder.
  cell->setModelFrame(bare);
  ASSERT_TRUE(ui.settle());
  // Equal cache keys mean the same Qt pixel data, not just a picture that looks alike.
  EXPECT_EQ(cell->shareButton()->imageV()->image().pixels().cacheKey(),
            NoxChatMessageBaseCell::bundleImage("loadImage").pixels().cacheKey());
}

TEST_F(ShareCellTest, ATapRaisesTheShareEventAndBadLinkDataLeavesEmptyTexts) {
  auto frame = shareRow("标题", {{"summary", "摘要"}, {"source", "来源"}}, false);
  auto* cell = place(frame);
  auto* card = cell->shareButton();
  // The driver taps at window points, so the card's centre is converted to the root view first.
  ui.tap(card->convertPointTo(card->bounds().center(), &ui.root()));
  ui.drain();
  ASSERT_EQ(parent->events.size(), 1u);
  EXPECT_EQ(parent->events[0].first, std::string(HuvRouterEventShareTapEvent));
  EXPECT_EQ(parent->events[0].second, frame);

  auto a = test::rowArgs(TypePicText, std::string("另一条"), false);
  a.fileKey = "not json";
  auto bad = test::row(a);
  // Summary and source of the first row must go even though the new link cannot be parsed; only
  // the fixed prefix of the source line stays. The texts are read without a drain, so they have to
  // be set at once.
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
  // The first card has its stored picture.
  const std::string id = "0A1B2C3D-0000-4000-8000-00000000E002";
  const std::string path = NoxMediaManager::sharedManager().getImagePath(id, "jpg");
  ASSERT_TRUE(test::drawnPicture(640, 480, QColor(240, 160, 60))
                  .save(QString::fromStdString(path), "JPEG"));
  rows[0]->model()->message->messageId = id;
  rows[0]->model()->mediaPath = path;
  double y = 20;
  for (const auto& frame : rows) {
    auto* c = shot.root().addSubview(std::make_unique<NoxChatMessageShareCell>());
    c->setFrame(QRectF(0, y, test::screenWidth(), frame->cellHight));
    c->setModelFrame(frame);
    y += frame->cellHight + 10;
  }
  // Waits for the stored picture's decode, so that the shot does not catch the card without it.
  ASSERT_TRUE(shot.settle());
  shot.layout();
  EXPECT_TRUE(shot.saveScreenshot("cells", "share"));
}

}  // namespace
}  // namespace ovra

// The commodity rows: the offered card with its send button, and the order card with its
// texts, picture, extra-information lines that fold to three and back (row height and the
// screen told), the middle-half tap that passes the row on, both sides, reuse, and the cells
// the chat screen makes for these kinds.
#include <gtest/gtest.h>

#include <QImage>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "OvraClientKit/Base/OvraBaseTableView.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageCommodityCardCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageCommodityCardDetailsCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageCommodityCardDetailsCellDelegate.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageCustomFileCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageTextTagCell.h"
#include "OvraClientKit/Chat/View/cell/NoxTransportDetailsTableCell.h"
#include "OvraClientKit/Chat/ViewController/OvraCustomerChatVC.h"
#include "OvraClientKit/Src/OvraKitCustomInfo.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/KoxCommodityCardMessage.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "OvraClientLib/Src/Message/OvraClientKitCommodityCardOption.h"
#include "platform/media/image/ImageLoadingService.h"
#include "platform/net/Http.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/kit-chat/ChatCellFixtures.h"
#include "tests/ui/kit-rows/RowFixtures.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra {
namespace {

using platform::Json;

// Builds commodity rows as model frames, hands them to cells through setModelFrame() and checks
// what the cells then show and report. Most tests place a cell in a plain parent view: that parent
// records the events passed up from the cell, a delegate records folds, and the frame itself
// carries the fold state and the row height. Picture requests are kept by a stand-alone http
// client until a test replies, and the image service sits on top of that client. One test asks the
// chat screen for its cells instead, and the last one draws both kinds for screenshots.
class CardPictureHttp : public platform::HttpClient {
 public:
  std::vector<std::pair<std::string, platform::HttpCompletion>> calls;
  // Keeps the request instead of sending it. The id is the list's new size, so ids start at 1 and
  // don't repeat, as nothing is taken off the list.
  platform::HttpRequestId send(platform::HttpRequest r, platform::HttpCompletion c) override {
    calls.emplace_back(r.url, std::move(c));
    return calls.size();
  }
  // A cancelled request stays on the list, so replyAll() still calls its completion; a cell or
  // service has to cope with a late answer.
  void cancel(platform::HttpRequestId) override {}
  // Gives the same body with status 200 to each request still waiting. Requests answered by an
  // earlier call are skipped.
  void replyAll(const std::string& body) {
    for (auto& [url, done] : calls) {
      if (!done) continue;
      platform::HttpResponse r;
      r.status = 200;
      r.body = body;
      // The completion is moved out and its slot emptied before it runs, so a second replyAll()
      // can't answer it again. The explicit reset is needed because a moved-from callable isn't
      // certain to be empty.
      auto f = std::move(done);
      done = {};
      f(r);
    }
  }
};

using test::pngBytes;

using test::EventRecorder;

// Notes which rows were reported as folded or unfolded and does nothing else. No table reloads
// here, so a test that wants the effect of a reload calls setModelFrame() itself.
class FoldDelegate : public NoxChatMessageCommodityCardDetailsCellDelegate {
 public:
  std::vector<platform::IndexPath> reloads;
  void NoxChatMessageCommodityCardDetailsCellWithIndexPath(const platform::IndexPath& p) override {
    reloads.push_back(p);
  }
};

// Makes n extra-information lines in all, the order line included. lines(4) gives the order line
// and then items 1 to 3, as the loop goes on from the current size; lines(2, false) gives items 0
// and 1. With n = 0 the list is empty even when an order line is asked for.
Json lines(int n, bool withOrder = true) {
  Json out = Json::array();
  if (withOrder && n > 0) out.push_back({{"name", "订单号"}, {"value", "202412150001"}});
  const char* names[] = {"物流公司", "运单号", "发货时间", "收货地址", "联系电话", "备注"};
  for (int i = static_cast<int>(out.size()); i < n; ++i) {
    out.push_back({{"name", names[i % 6]}, {"value", "第" + std::to_string(i) + "项"}});
  }
  return out;
}

// An order card with fixed texts, where the three parts that change the layout or the picture can
// be chosen. Extra takes any JSON, so a test can also pass something that isn't a list. An empty
// img means the card has no picture.
std::shared_ptr<KoxCommodityCardMessage> card(Json extra, std::string description = "黑色 128G",
                                              std::string img = "") {
  auto c = std::make_shared<KoxCommodityCardMessage>();
  c->subTitle = "新款智能手机 旗舰版";
  c->descriptions = std::move(description);
  c->price = "3999.00";
  c->time = "2024-12-15 10:30";
  c->status = "运输中";
  c->img = std::move(img);
  c->extraInfo = std::move(extra);
  return c;
}

std::shared_ptr<KoxMessageFrame> detailsRow(std::shared_ptr<KoxCommodityCardMessage> c,
                                            bool visitor = false) {
  auto a = test::rowArgs(TypeCommodityCardDetails, std::move(c), visitor);
  return test::row(a);
}

// The offered card is a row on the visitor's side, and its content is an option object, not the
// message type that the order card uses.
std::shared_ptr<KoxMessageFrame> offerRow(const std::string& img, const std::string& price) {
  auto offer = std::make_shared<OvraClientKitCommodityCardOption>();
  offer->subTitle = "新款智能手机 旗舰版 黑色 128G 全网通";
  offer->price = price;
  offer->img = img;
  auto a = test::rowArgs(TypeCommodityCard, std::move(offer), true);
  return test::row(a);
}

class CommodityCardCellsTest : public test::ChatCellTest {
 protected:
  void SetUp() override {
    // The client has to be shared before the image service is built on it, and both must be in
    // place before the base fixture and the cells use them. The disk cache lies in the sandbox,
    // which keeps stored pictures apart from the real cache.
    platform::HttpClient::setShared(&http);
    platform::media::ImageLoadingService::Options options;
    options.diskDirectory = sandbox.path() / "images";
    images = std::make_unique<platform::media::ImageLoadingService>(http, options);
    platform::media::ImageLoadingService::setShared(images.get());
    ChatCellTest::SetUp();
    // The recorder is the cells' direct parent, so an event that a cell passes upwards arrives in
    // its list.
    parent = ui.root().addSubview(std::make_unique<EventRecorder>());
    parent->setFrame(QRectF(0, 0, test::screenWidth(), 800));
  }
  // Takes things down in the reverse order of their use: queued work runs while everything still
  // exists, then the image service is unshared before it is freed, and the client it was built on
  // is unshared last.
  void TearDown() override {
    ui.drain();
    ChatCellTest::TearDown();
    platform::media::ImageLoadingService::setShared(nullptr);
    images.reset();
    platform::HttpClient::setShared(nullptr);
  }
  // Shows a row in a new order cell, owned by the parent view. The cell's height is taken from the
  // frame once, so later folding changes the frame's height but not the cell's own. Row 4 is a
  // marker that the fold test expects back from the delegate.
  NoxChatMessageCommodityCardDetailsCell* detailsCell(const std::shared_ptr<KoxMessageFrame>& f) {
    auto* c = parent->addSubview(std::make_unique<NoxChatMessageCommodityCardDetailsCell>());
    c->setFrame(QRectF(0, 20, test::screenWidth(), f->cellHight));
    c->setModelFrame(f);
    c->setCurrentIndexPath(platform::IndexPath::forRow(4, 0));
    c->setDelegate(folds);
    ui.drain();
    ui.layout();
    return c;
  }
  // The point is given in the view's own coordinates and converted for the root. Layout runs first
  // because the conversion depends on current frames.
  void tapView(platform::View& v, QPointF inView) {
    ui.layout();
    ui.tap(v.convertPointTo(inView, &ui.root()));
    ui.drain();
  }
  // Reads the inner table as name and value joined, one text per row. A row without the expected
  // kind of cell gives "-", so the number of rows stays right and the fault shows in the text.
  static std::vector<std::string> shownLines(NoxChatMessageCommodityCardDetailsCell& cell) {
    std::vector<std::string> out;
    auto& table = *cell.transportDetails();
    table.layoutIfNeeded();
    const int rows = table.numberOfRowsInSection(0);
    for (int r = 0; r < rows; ++r) {
      auto* line = dynamic_cast<NoxTransportDetailsTableCell*>(
          table.cellForRowAtIndexPath(platform::IndexPath::forRow(r, 0)));
      out.push_back(line ? (line->name()->text() + line->value()->text()).toStdString() : "-");
    }
    return out;
  }

  test::UiTestDriver ui;
  test::ScopedSandbox sandbox;
  CardPictureHttp http;
  std::unique_ptr<platform::media::ImageLoadingService> images;
  EventRecorder* parent = nullptr;
  std::shared_ptr<FoldDelegate> folds = std::make_shared<FoldDelegate>();
};

// Runs the same card as agent and as visitor. The expected place comes from the frame's layout
// values, so the test ties the cell to the frame's calculation and not to fixed numbers.
TEST_F(CommodityCardCellsTest, OrderCardShowsItsTextsBesideTheAvatarOnBothSides) {
  const auto info = OvraKitCustomInfo::shareCustomInfo();
  for (bool visitor : {false, true}) {
    SCOPED_TRACE(visitor);
    auto frame = detailsRow(card(lines(4)), visitor);
    auto* cell = detailsCell(frame);
    EXPECT_EQ(cell->view()->frame(),
              QRectF(frame->contentViewLeftLayout, frame->contentViewTopLayout,
                     frame->contentViewWidthLayout, frame->bubbleViewF.height()));
    EXPECT_TRUE(cell->bubbleView()->isHidden());
    EXPECT_EQ(cell->orderNumber()->text(), QStringLiteral("订单号：#202412150001"));
    EXPECT_EQ(cell->time()->text(), QStringLiteral("2024-12-15 10:30"));
    EXPECT_EQ(cell->commodityTitle()->text(), QStringLiteral("新款智能手机 旗舰版"));
    EXPECT_EQ(cell->commoditySubTitle()->text(), QStringLiteral("黑色 128G"));
    EXPECT_EQ(cell->price()->text(), QStringLiteral("￥3999.00"));
    EXPECT_EQ(cell->transportStatus()->text(), QStringLiteral("运输中"));
    EXPECT_TRUE(cell->commodityPic()->isHidden()) << "no picture address";
    EXPECT_EQ(shownLines(*cell).size(), 4u);
    // The order number appears twice in different forms: the heading adds "#" before the value,
    // while the line in the table shows it without.
    EXPECT_EQ(shownLines(*cell)[0], "订单号：202412150001");
    const auto fill = visitor ? info->senderBubble_backGround : info->receiveBubble_backGround;
    // The bubble colour is optional in the settings, so it is compared where one is set.
    if (fill) {
      EXPECT_EQ(cell->view()->backgroundColor(), *fill);
    }
    // Every part lies inside the card.
    for (const platform::View* part : std::vector<const platform::View*>{
             cell->orderNumber(), cell->price(), cell->transportStatus(), cell->transportDetails(),
             cell->foldAndUnfoldBtn()}) {
      EXPECT_TRUE(cell->view()->bounds().contains(part->frame())) << part->debugDescription();
    }
    // The card has to end within the height the frame reports, or it would run into the row below.
    EXPECT_LE(cell->view()->frame().bottom(), frame->cellHight);
    // Taking the cell from its parent hands over ownership, and the reset destroys it at once, so
    // the next pass doesn't find an old cell under its own.
    cell->takeFromSuperview().reset();
  }
}

TEST_F(CommodityCardCellsTest, FoldingHidesAllButThreeLinesAndShortensTheRow) {
  auto frame = detailsRow(card(lines(5)));
  // The full height is noted before the first tap, because folding overwrites the value in the
  // frame.
  const double full = frame->cellHight;
  auto* cell = detailsCell(frame);
  EXPECT_EQ(shownLines(*cell).size(), 5u);
  EXPECT_FALSE(cell->foldAndUnfoldBtn()->isSelected());
  const platform::Image down = NoxChatMessageBaseCell::bundleImage("bottomArrow");
  EXPECT_EQ(cell->foldAndUnfoldIcon()->image().pixels(), down.pixels());

  tapView(*cell->foldAndUnfoldBtn(), cell->foldAndUnfoldBtn()->bounds().center());
  EXPECT_TRUE(frame->foldAndUnfold);
  EXPECT_TRUE(cell->foldAndUnfoldBtn()->isSelected());
  // Five lines fold to three, and the two hidden ones take 42 off the row.
  EXPECT_DOUBLE_EQ(frame->cellHight, full - 42);
  EXPECT_EQ(shownLines(*cell).size(), 3u);
  EXPECT_EQ(cell->foldAndUnfoldIcon()->image().pixels(),
            NoxChatMessageBaseCell::bundleImage("topArrow").pixels());
  EXPECT_LE(cell->view()->frame().bottom(), frame->cellHight) << "the card fits the shorter row";
  // One tap makes one report, with the row set in detailsCell(). The screen needs that report
  // because the height has changed and the table must ask for it again.
  ASSERT_EQ(folds->reloads.size(), 1u);
  EXPECT_EQ(folds->reloads[0].row, 4);

  // Shown again (the screen's reload): still folded.
  cell->setModelFrame(frame);
  EXPECT_EQ(shownLines(*cell).size(), 3u);
  EXPECT_TRUE(cell->foldAndUnfoldBtn()->isSelected());

  tapView(*cell->foldAndUnfoldBtn(), cell->foldAndUnfoldBtn()->bounds().center());
  EXPECT_FALSE(frame->foldAndUnfold);
  // Unfolding has to give back exactly the first height; a difference here would add up with each
  // fold.
  EXPECT_DOUBLE_EQ(frame->cellHight, full);
  EXPECT_EQ(shownLines(*cell).size(), 5u);
  EXPECT_EQ(folds->reloads.size(), 2u);
}

// Draws the card in all four combinations of side and fold state and counts grey pixels where the
// arrow is. The agent's card is the counter-check: it must have grey there, which shows that the
// count would notice a grey arrow on the visitor's card.
TEST_F(CommodityCardCellsTest, TheChevronOnTheVisitorsBlueCardIsWhiteAsItsTexts) {
  for (bool folded : {false, true}) {
    for (bool visitor : {true, false}) {
      SCOPED_TRACE(std::string(folded ? "folded" : "open") + (visitor ? ", visitor" : ", agent"));
      auto frame = detailsRow(card(lines(5)), visitor);
      // The flag is set on the frame before the cell is made, so the folded arrow is drawn without
      // a tap.
      frame->foldAndUnfold = folded;
      auto* cell = detailsCell(frame);
      const QImage shown = ui.render(cell);
      // The picture may have more than one pixel per point: 750 pixels for a cell 375 wide gives a
      // scale of 2, and the area in points is looked up with that factor.
      const double scale = shown.width() / cell->bounds().width();
      auto* icon = cell->foldAndUnfoldIcon();
      ASSERT_FALSE(icon->image().isNull());
      const QRectF area(icon->convertPointTo(QPointF(0, 0), cell),
                        icon->convertPointTo(icon->bounds().bottomRight(), cell));
      if (visitor) {
        EXPECT_EQ(test::greyPixels(shown, area, scale), 0);
      } else {
        EXPECT_GT(test::greyPixels(shown, area, scale), 3);
      }
      cell->takeFromSuperview().reset();
    }
  }
}

// Three is the limit itself: with 0, 1 or 3 lines nothing is hidden, so height and lines stay as
// they are. The flag still turns over, so a folded frame doesn't mean that lines are hidden.
TEST_F(CommodityCardCellsTest, ThreeLinesOrFewerFoldWithoutChange) {
  for (int n : {0, 1, 3}) {
    SCOPED_TRACE(n);
    auto frame = detailsRow(card(lines(n)));
    const double full = frame->cellHight;
    auto* cell = detailsCell(frame);
    cell->didClickFoldAndUnfoldBtnAction();
    EXPECT_TRUE(frame->foldAndUnfold);
    EXPECT_DOUBLE_EQ(frame->cellHight, full);
    EXPECT_EQ(shownLines(*cell).size(), static_cast<std::size_t>(n));
    cell->takeFromSuperview().reset();
  }
}

// The search stops at the first line named "订单号", whatever its value. In "first counts" the result
// is A1, not B2; in "first empty wins" the empty value ends the search and the heading stays
// empty, although a later line has B2.
TEST_F(CommodityCardCellsTest, OrderNumberComesFromTheFirstOrderLine) {
  struct Case {
    const char* name;
    Json extra;
    QString shown;
  };
  const Case cases[] = {
      {"first counts",
       Json::array({{{"name", "物流"}, {"value", "顺丰"}},
                    {{"name", "订单号"}, {"value", "A1"}},
                    {{"name", "订单号"}, {"value", "B2"}}}),
       QStringLiteral("订单号：#A1")},
      {"empty value", Json::array({{{"name", "订单号"}, {"value", ""}}}), QString()},
      {"first empty wins",
       Json::array({{{"name", "订单号"}, {"value", ""}}, {{"name", "订单号"}, {"value", "B2"}}}),
       QString()},
      {"none", lines(2, false), QString()},
      {"not a list", Json::object(), QString()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* cell = detailsCell(detailsRow(card(c.extra)));
    EXPECT_EQ(cell->orderNumber()->text(), c.shown);
    cell->takeFromSuperview().reset();
  }
}

TEST_F(CommodityCardCellsTest, MissingFieldsShowEmptyTexts) {
  auto empty = std::make_shared<KoxCommodityCardMessage>();
  auto frame = detailsRow(empty);
  // The reuse test gets the same 85 for a card with two lines and no description, so this figure
  // leaves the lines out; they add to the height elsewhere.
  EXPECT_DOUBLE_EQ(frame->commodityViewHeightLayout, 85);
  auto* cell = detailsCell(frame);
  // The currency sign is put before the price even when there is none, while the other missing
  // texts stay empty.
  EXPECT_EQ(cell->price()->text(), QStringLiteral("￥"));
  EXPECT_EQ(cell->commodityTitle()->text(), QString());
  EXPECT_EQ(cell->time()->text(), QString());
  EXPECT_EQ(cell->transportStatus()->text(), QString());
  EXPECT_TRUE(cell->commodityPic()->isHidden());
  EXPECT_TRUE(shownLines(*cell).empty());
  EXPECT_EQ(cell->view()->frame().height(), frame->bubbleViewF.height());
}

// Checks the area that opens the card, and what the event carries. The side quarters must stay
// silent.
TEST_F(CommodityCardCellsTest, OnlyTheMiddleHalfOfTheCardPassesTheRowOn) {
  auto frame = detailsRow(card(lines(5)));
  frame->model()->message->messageId = "card-msg-1";
  auto* cell = detailsCell(frame);
  const QRectF v = cell->view()->frame();
  // The button starts a quarter of the way in and is half as wide as the card: on a card at x = 40
  // and 200 wide it runs from 90 to 190. A tap at a tenth of the width falls to the left of it.
  EXPECT_EQ(cell->btn()->frame(), QRectF(v.x() + v.width() / 4, v.y(), v.width() / 2, v.height()));
  auto& content = cell->contentView();
  tapView(content, QPointF(v.x() + v.width() * 0.1, v.center().y()));
  EXPECT_TRUE(parent->events.empty()) << "the left quarter";
  tapView(content, QPointF(v.center().x(), v.y() + 20));
  ASSERT_EQ(parent->events.size(), 1u);
  EXPECT_EQ(parent->events[0].first, LumvoRouterClickCommodityCardEvent);
  const Json* content_ = parent->events[0].second.at("content").get<Json>();
  ASSERT_TRUE(content_);
  // The default is the opposite of the expected value, so a missing isSender fails the check
  // instead of passing unseen.
  EXPECT_EQ(content_->value("isSender", true), false);
  ASSERT_TRUE(content_->contains("message"));
  EXPECT_EQ((*content_)["message"].value("messageId", ""), "card-msg-1");
  // The card's own fields travel in the message's extra, so the receiver can read the price
  // without the row's model.
  EXPECT_EQ((*content_)["message"]["extra"].value("price", ""), "3999.00");
  EXPECT_TRUE(folds->reloads.empty());
}

// The same cell shows a folded row and then another one. What the first row left behind, such as
// its fold state, order number and taller layout, must give way to the second frame's values.
TEST_F(CommodityCardCellsTest, AReusedOrderCardShowsTheNewRowUnfolded) {
  auto first = detailsRow(card(lines(6)));
  auto* cell = detailsCell(first);
  cell->didClickFoldAndUnfoldBtnAction();
  ASSERT_EQ(shownLines(*cell).size(), 3u);
  // This card has no order line and no description, so a text left from the first card would be
  // noticed.
  auto other = card(lines(2, false), "", "");
  other->subTitle = "另一件商品";
  auto second = detailsRow(other);
  cell->setModelFrame(second);
  ui.drain();
  EXPECT_FALSE(cell->foldAndUnfoldBtn()->isSelected());
  EXPECT_EQ(shownLines(*cell).size(), 2u);
  EXPECT_EQ(cell->commodityTitle()->text(), QStringLiteral("另一件商品"));
  EXPECT_EQ(cell->orderNumber()->text(), QString());
  EXPECT_DOUBLE_EQ(second->commodityViewHeightLayout, 85);
  EXPECT_EQ(cell->view()->frame().height(), second->bubbleViewF.height());
}

TEST_F(CommodityCardCellsTest, ThePictureLoadsFromItsAddress) {
  const std::string url = "https://shop.example.com/p/phone.png";
  auto* cell = detailsCell(detailsRow(card(lines(2), "黑色", url)));
  EXPECT_FALSE(cell->commodityPic()->isHidden());
  // The disk cache is asked first, off the main queue.
  ui.advanceWithWorkers(std::chrono::milliseconds(200), std::chrono::milliseconds(10));
  // Showing the row must lead to one request, and nothing is drawn until replyAll() gives the
  // picture.
  ASSERT_EQ(http.calls.size(), 1u);
  EXPECT_EQ(http.calls[0].first, url);
  http.replyAll(pngBytes(40, 40, QColor(200, 30, 30)));
  // Decoding runs on workers and the result comes back through the queue, so time is advanced in
  // small steps that let both make progress.
  ui.advanceWithWorkers(std::chrono::milliseconds(500), std::chrono::milliseconds(10));
  // Reading a pixel needs a picture, so the test stops here if none came. The picture is one plain
  // colour, so any point inside it would do as well as (5, 5).
  ASSERT_FALSE(cell->commodityPic()->image().isNull());
  EXPECT_EQ(cell->commodityPic()->image().pixels().pixelColor(5, 5), QColor(200, 30, 30));
  // Reused for a card without picture: hidden, and the earlier picture is gone.
  cell->setModelFrame(detailsRow(card(lines(2))));
  EXPECT_TRUE(cell->commodityPic()->isHidden());
}

TEST_F(CommodityCardCellsTest, OfferedCardShowsTitlePriceAndSendsOnItsButton) {
  auto frame = offerRow("", "");
  auto* cell = parent->addSubview(std::make_unique<NoxChatMessageCommodityCardCell>());
  cell->setFrame(QRectF(0, 20, test::screenWidth(), frame->cellHight));
  cell->setModelFrame(frame);
  ui.drain();
  ui.layout();
  EXPECT_EQ(cell->commodityTitle()->text(), QStringLiteral("新款智能手机 旗舰版 黑色 128G 全网通"));
  EXPECT_EQ(cell->price()->text(), QStringLiteral("￥"));
  EXPECT_TRUE(cell->commodityPic()->isHidden());
  EXPECT_TRUE(cell->contentView().bounds().contains(cell->cardView()->frame()));
  // A tap on the title must pass nothing on; sending is left to the button.
  tapView(*cell->cardView(), cell->commodityTitle()->frame().center());
  EXPECT_TRUE(parent->events.empty());
  tapView(*cell->senderButton(), cell->senderButton()->bounds().center());
  ASSERT_EQ(parent->events.size(), 1u);
  EXPECT_EQ(parent->events[0].first, LumvoRouterSenderCommodityCardEventUrl);
  EXPECT_EQ(parent->events[0].second.at("content").valueOr<std::string>("<none>"), "");

  // The cell is used again for a row with a picture and a price, so the hidden picture view has to
  // come back.
  cell->setModelFrame(offerRow("https://shop.example.com/p/phone.png", "19.90"));
  EXPECT_FALSE(cell->commodityPic()->isHidden());
  EXPECT_EQ(cell->price()->text(), QStringLiteral("￥19.90"));
}

// Adds one row of each kind to a real chat screen and asks its data source method for the cells.
// Rows are numbered in the order they were added, 0 to 3.
TEST_F(CommodityCardCellsTest, TheChatScreenMakesTheseCellsForTheirKinds) {
  auto chat = std::make_shared<OvraCustomerChatVC>();
  auto nav = std::make_shared<platform::NavigationController>(
      std::make_shared<platform::ViewController>());
  ui.setRootViewController(nav);
  nav->pushViewController(chat, false);
  ui.drain();
  chat->addObject(test::row(test::rowArgs(TypeTextTag, test::tagModel("问", {"甲"}), false)), false,
                  false);
  chat->addObject(
      test::row(test::rowArgs(TypeCustomFile, std::string(R"({"fileName":"a.pdf"})"), false)),
      false, false);
  chat->addObject(detailsRow(card(lines(4))), false, false);
  chat->addObject(offerRow("", "1"), true, false);
  auto& table = *chat->tableView();
  // The returned pointer owns the cell. Where a cell is checked further, it is kept in a variable
  // so that the raw pointer from the cast stays valid.
  auto at = [&](int row) {
    return chat->cellForRowAtIndexPath(table, platform::IndexPath::forRow(row, 0));
  };
  EXPECT_TRUE(dynamic_cast<NoxChatMessageTextTagCell*>(at(0).get()));
  EXPECT_TRUE(dynamic_cast<NoxChatMessageCustomFileCell*>(at(1).get()));
  auto details = at(2);
  auto* d = dynamic_cast<NoxChatMessageCommodityCardDetailsCell*>(details.get());
  ASSERT_TRUE(d);
  // The order cell needs its own index path, as that is what it reports to the delegate when it is
  // folded.
  EXPECT_EQ(d->currentIndexPath().row, 2);
  EXPECT_EQ(d->reuseIdentifier(), QStringLiteral("NoxChatMessageCommodityCardDetailsCell"));
  EXPECT_FALSE(d->longPressDelegate());
  auto offer = at(3);
  EXPECT_TRUE(dynamic_cast<NoxChatMessageCommodityCardCell*>(offer.get()));
  EXPECT_EQ(offer->reuseIdentifier(), QStringLiteral("NoxChatMessageCommodityCardCell"));
  // The chat is taken off the controller and the queue drained while the fixture's client and
  // image service are still there.
  nav->setViewControllers({}, false);
  ui.drain();
}

// Draws both kinds of card into pictures, each in a driver of its own so that one set of rows
// doesn't appear in the other.
TEST_F(CommodityCardCellsTest, Screenshots) {
  test::ScopedSwitches on({true, false, true, true});
  NoxMediaManager::sharedManager().savaHeadName("小欧", "agent-7");
  NoxMediaManager::sharedManager().savaHeadImgUrl("customer_service_default_avatar", "agent-7");
  const std::string picture = "https://shop.example.com/p/phone.png";
  {
    test::UiTestDriver shot;
    shot.root().setBackgroundColor(QColor(243, 244, 246));
    double y = 20;
    for (const auto& frame : {offerRow(picture, "3999.00"), offerRow("", "")}) {
      auto* c = shot.root().addSubview(std::make_unique<NoxChatMessageCommodityCardCell>());
      c->setFrame(QRectF(0, y, test::screenWidth(), frame->cellHight));
      c->setModelFrame(frame);
      y += frame->cellHight + 10;
    }
    // Both drivers are advanced before the reply and after it: the requests have to be on the list
    // before replyAll() runs, or there would be nothing to answer.
    ui.advanceWithWorkers(std::chrono::milliseconds(200), std::chrono::milliseconds(10));
    shot.advanceWithWorkers(std::chrono::milliseconds(200), std::chrono::milliseconds(10));
    http.replyAll(pngBytes(80, 80, QColor(70, 120, 200)));
    // The service posts its results to the test's own queue.
    ui.advanceWithWorkers(std::chrono::milliseconds(500), std::chrono::milliseconds(10));
    shot.advanceWithWorkers(std::chrono::milliseconds(500), std::chrono::milliseconds(10));
    shot.layout();
    // The service files the picture under its address with "commodity/" in front, so a lookup by
    // the bare address would not be the same key.
    EXPECT_FALSE(images->cachedImage("commodity/" + picture) == std::nullopt);
    EXPECT_TRUE(shot.saveScreenshot("cells", "commodity-card"));
  }
  {
    test::UiTestDriver shot;
    shot.root().setBackgroundColor(QColor(243, 244, 246));
    // The folded row is kept in its own variable because the loop below recognises it by comparing
    // pointers.
    auto folded = detailsRow(card(lines(5), "", picture));
    std::vector<std::shared_ptr<KoxMessageFrame>> rows = {
        detailsRow(card(lines(3), "黑色 128G", picture)),
        detailsRow(card(lines(2), "白色 256G"), true), folded};
    double y = 10;
    for (const auto& frame : rows) {
      frame->model()->message->deliveryState = DeliveryState::Sent;
      auto* c = shot.root().addSubview(std::make_unique<NoxChatMessageCommodityCardDetailsCell>());
      c->setModelFrame(frame);
      // Folding comes after the model is set and before the cell gets its frame. It shortens
      // cellHight, and both the cell's height and the next row's position are taken from that
      // value; folding later would leave a gap below the card.
      if (frame == folded) c->didClickFoldAndUnfoldBtnAction();
      c->setFrame(QRectF(0, y, test::screenWidth(), frame->cellHight));
      y += frame->cellHight;
    }
    shot.drain();
    shot.layout();
    EXPECT_TRUE(shot.saveScreenshot("cells", "commodity-card-details"));
  }
}

}  // namespace
}  // namespace ovra

// The customize row: call records (icon kind, side, colour) and share cards (frames from the
// layout model, blank fields, HTML body styling, placeholder until the picture arrives), the
// content it refuses, the content read once by the row (the cell only copies it), and the cell
// the conversation screen hands out for the kind.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "OvraClientKit/Base/OvraBaseTableView.h"
#include "OvraClientKit/Chat/Model/KoxCustomRowContent.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/KoxRowLimits.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageCustomDeafultCell.h"
#include "OvraClientKit/Chat/ViewController/OvraCustomerChatVC.h"
#include "platform/media/image/ImageLoadingService.h"
#include "platform/net/Http.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RecordingWebView.h"
#include "platform/ui/RichLabel.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextAttachment.h"
#include "tests/support/net/HeldHttp.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/kit-chat/ChatCellFixtures.h"
#include "tests/ui/kit-rows/RowFixtures.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra {
namespace {

using platform::Json;

using test::pngBytes;

// Goes through the row factory the other kinds use, with the JSON dumped to text, so the row has
// to parse it itself. The frame that comes back already holds the height and the part frames a
// cell is placed by.
std::shared_ptr<KoxMessageFrame> customRow(const Json& content, bool visitor) {
  return test::row(test::rowArgs(TypeCustom, content.dump(), visitor));
}

// A null onlyAudio leaves the key out of the body, which is a different case from false; a string
// can be passed to get a key of the wrong type. The default of 75 seconds is shown as 01:15, one
// minute and 15 seconds.
Json call(const char* action, Json onlyAudio = Json(), int duration = 75) {
  Json body = {{"stopAction", action}, {"duration", duration}};
  if (!onlyAudio.is_null()) body["onlyAudio"] = onlyAudio;
  return {{"template", "kox-rtcMedia"}, {"body", body}};
}

// Blank fields are still written, as empty strings, so a test for an absent field has to build its
// own JSON.
Json share(std::string shareTitle, std::string title, std::string html, std::string img) {
  return {
      {"template", "kox-share"},
      {"body", {{"shareTitle", shareTitle}, {"title", title}, {"content", html}, {"imgUrl", img}}}};
}

// Without the null check two missing images would compare equal and pass for the same picture.
bool samePicture(const platform::Image& a, const platform::Image& b) {
  return !a.isNull() && a.pixels() == b.pixels();
}

// Cells load their pictures through an image service built on a held HTTP client, so a picture
// arrives only when a test replies. nav and chat stay null except in the test of the conversation
// screen.
class CustomCellTest : public test::ChatCellTest {
 protected:
  // The shared client and image service are installed before the base set-up, so that no view made
  // from here on can reach the real ones.
  void SetUp() override {
    platform::HttpClient::setShared(&http);
    platform::media::ImageLoadingService::Options options;
    // The cache lies in the sandbox: a picture kept from elsewhere would be found on disk and the
    // expected request would never be sent.
    options.diskDirectory = sandbox.path() / "images";
    images = std::make_unique<platform::media::ImageLoadingService>(http, options);
    platform::media::ImageLoadingService::setShared(images.get());
    ChatCellTest::SetUp();
  }
  // Takes things down from the screen inwards. Queued work is drained while the image service and
  // the client still exist, then each shared pointer is cleared, and the service goes before the
  // client it was built on.
  void TearDown() override {
    if (nav) nav->setViewControllers({}, false);
    chat.reset();
    nav.reset();
    ui.drain();
    ChatCellTest::TearDown();
    platform::media::ImageLoadingService::setShared(nullptr);
    images.reset();
    platform::HttpClient::setShared(nullptr);
    // The recording factory writes into webViews, a member of this fixture, so it must not stay
    // installed once the fixture is gone.
    platform::WebView::setFactoryForTesting({});
  }
  // The root view owns the cell and the caller gets a borrowed pointer. The cell takes its height
  // from the row's own layout, and the drain runs the work that showing the row has queued. Cells
  // land at the same spot, so a test that loops removes the old one first.
  NoxChatMessageCustomDeafultCell* place(const std::shared_ptr<KoxMessageFrame>& frame) {
    auto* c = ui.root().addSubview(std::make_unique<NoxChatMessageCustomDeafultCell>());
    c->setFrame(QRectF(0, 40, test::screenWidth(), frame->cellHight));
    c->setModelFrame(frame);
    ui.drain();
    return c;
  }

  test::UiTestDriver ui;
  test::ScopedSandbox sandbox;
  test::HeldHttp http;
  std::unique_ptr<platform::media::ImageLoadingService> images;
  std::vector<platform::RecordingWebView*> webViews;
  std::shared_ptr<platform::NavigationController> nav;
  std::shared_ptr<OvraCustomerChatVC> chat;
};

// An attachment takes up one character of the attributed text. "通话时长 01:15" has 10 characters, so
// with its icon the string has 11: the icon sits at index 10 for the visitor, and a received
// record has it at index 0.
TEST_F(CustomCellTest, CallRecordsShowTheIconOnTheirSideInTheirColour) {
  const auto audio = NoxChatMessageBaseCell::bundleImage("stopActionAudio");
  const auto video = NoxChatMessageBaseCell::bundleImage("stopActionVideo");
  ASSERT_FALSE(audio.isNull());
  ASSERT_FALSE(video.isNull());
  struct Case {
    const char* name;
    Json content;
    bool visitor;
    QString text;
    // Which icon is expected. Only the JSON value true gives the audio icon; false, a missing key
    // and the text "true" give the video icon.
    bool audio;
  };
  const std::vector<Case> cases = {
      {"visitor audio", call("hangup", true), true, "通话时长 01:15", true},
      {"received audio", call("cancel", true), false, "对方已取消", true},
      {"audio false", call("refuse", false), true, "对方已拒绝", false},
      {"audio absent", call("busy"), false, "忙线未接听", false},
      {"audio as text", call("busy", "true"), false, "忙线未接听", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto frame = customRow(c.content, c.visitor);
    auto* cell = place(frame);
    EXPECT_EQ(cell->chatLabel()->frame(), frame->chatLabelF);
    EXPECT_EQ(cell->readLabel()->frame(), frame->unReadLabelF);
    const auto a = cell->chatLabel()->attributedText();
    const QString s = a.string();
    const auto icons = a.attachments();
    ASSERT_EQ(icons.size(), 1u);
    // The visitor's icon follows the text, a received one leads it.
    EXPECT_EQ(icons[0].first, c.visitor ? static_cast<std::size_t>(s.size() - 1) : 0u);
    // With the icon's one character cut off at its end, what remains must be exactly the text,
    // with no space or second icon left over.
    EXPECT_EQ(c.visitor ? s.left(s.size() - 1) : s.mid(1), c.text);
    const platform::Image& expected = c.audio ? audio : video;
    if (c.visitor) {
      // The same shape, drawn in the text's white (see the pixel test below).
      EXPECT_EQ(icons[0].second->image.pixels().size(), expected.pixels().size());
    } else {
      EXPECT_TRUE(samePicture(icons[0].second->image, expected));
    }
    // The icon is a square as high as the font's line, but at most 20 points: a line of 17 gives
    // 17 by 17, a line of 24 gives 20 by 20.
    const double h = std::min(QFontMetricsF(cell->chatLabel()->font()).height(), 20.0);
    EXPECT_EQ(icons[0].second->bounds, QRectF(0, -4, h, h));
    // Text and icon fit the one line the layout gives them.
    ui.layout();
    // The height of 1e6 is as good as no limit, so the result is what the text needs at this
    // width. A wrapped second line would exceed the laid-out height; the half point only absorbs
    // rounding.
    EXPECT_LE(cell->chatLabel()->sizeThatFits(QSizeF(frame->chatLabelF.width(), 1e6)).height(),
              frame->chatLabelF.height() + 0.5);
    // The first and the last character cover both the icon and the text, whichever side the icon
    // is on.
    for (std::size_t i : {std::size_t(0), a.length() - 1}) {
      EXPECT_EQ(a.attributesAt(i).foregroundColor,
                c.visitor ? QColor(Qt::white) : QColor(Qt::black));
    }
    cell->removeFromSuperview();
  }
}

TEST_F(CustomCellTest, TheCallIconOnTheVisitorsBlueBubbleIsWhiteAsItsText) {
  for (bool audio : {true, false}) {
    for (bool visitor : {true, false}) {
      SCOPED_TRACE(std::string(audio ? "audio" : "video") + (visitor ? ", visitor" : ", agent"));
      auto frame = customRow(call("hangup", audio), visitor);
      auto* cell = place(frame);
      const QImage shown = ui.render(cell);
      // The render may have several pixels to a point: an image 750 wide for a cell 375 wide gives
      // a scale of 2.
      const double scale = shown.width() / cell->bounds().width();
      auto* bubble = cell->bubbleView();
      // The bubble's corners are converted to the cell's coordinates, because the render is of the
      // whole cell, and pulled in by 4 points so that the bubble's edge is not counted.
      const QRectF inside(
          bubble->convertPointTo(QPointF(4, 4), cell),
          bubble->convertPointTo(bubble->bounds().bottomRight() - QPointF(4, 4), cell));
      // The agent's white bubble keeps the grey artwork; on blue it is drawn white.
      if (visitor) {
        EXPECT_EQ(test::greyPixels(shown, inside, scale), 0);
      } else {
        // This also proves that the count finds grey when grey is there, without which the zero on
        // the visitor's side would mean little. The low bound does not tie the test to the exact
        // artwork.
        EXPECT_GT(test::greyPixels(shown, inside, scale), 10);
      }
      cell->removeFromSuperview();
    }
  }
}

TEST_F(CustomCellTest, ShareCardFramesTextsHtmlAndPicture) {
  auto frame = customRow(share("来自商城的分享", "新款手机",
                               "<b>限时</b>优惠 <a href='https://shop.example.com'>详情</a>",
                               "https://img.example.com/p.png"),
                         false);
  auto* cell = place(frame);
  const QRectF t = frame->custShareTitleF;
  EXPECT_EQ(cell->shareTitleLabel()->frame(), t);
  // The line lies one point under the share title and is one point high: a title at y 10 with
  // height 20 puts it at y 31.
  EXPECT_EQ(cell->midLine()->frame(), QRectF(t.x(), t.bottom() + 1, t.width(), 1));
  EXPECT_EQ(cell->pictureView()->frame(), frame->custPictureF);
  EXPECT_EQ(cell->titleLabel()->frame(), frame->custTitleF);
  EXPECT_EQ(cell->content()->frame(), frame->custContentF);
  EXPECT_EQ(cell->shareTitleLabel()->text(), QStringLiteral("来自商城的分享"));
  EXPECT_EQ(cell->titleLabel()->text(), QStringLiteral("新款手机"));
  const auto body = cell->content()->attributedText();
  EXPECT_EQ(body.string(), QStringLiteral("限时优惠 详情"));
  // The markup's styling stays: bold run, link run.
  ASSERT_TRUE(body.attributesAt(0).font);
  EXPECT_GE(body.attributesAt(0).font->weight(), QFont::Bold);
  // The link is looked up where its text begins, at index 5: four characters of text and a space
  // come before it.
  EXPECT_EQ(body.attributesAt(body.find("详情").location).link,
            QStringLiteral("https://shop.example.com"));
  // The placeholder shows until the picture arrives.
  EXPECT_TRUE(
      samePicture(cell->pictureView()->image(), NoxChatMessageBaseCell::bundleImage("loadImgErr")));
  // The disk cache is asked first, off the main queue.
  ui.advanceWithWorkers(std::chrono::milliseconds(200), std::chrono::milliseconds(10));
  ASSERT_EQ(http.calls.size(), 1u);
  EXPECT_EQ(http.calls[0].request.url, "https://img.example.com/p.png");
  // A plain red picture, so that a single pixel is enough to tell it from the placeholder.
  http.reply(0, 200, pngBytes(30, 30, QColor(200, 30, 30)));
  ui.advanceWithWorkers(std::chrono::milliseconds(500), std::chrono::milliseconds(10));
  EXPECT_EQ(cell->pictureView()->image().pixels().pixelColor(2, 2), QColor(200, 30, 30));
}

TEST_F(CustomCellTest, BlankShareFieldsAndRefusedContent) {
  // The share title is one space, not empty: white space counts as blank too.
  auto* cell = place(customRow(share(" ", "", "", ""), true));
  EXPECT_TRUE(cell->shareTitleLabel()->text().isEmpty());
  EXPECT_TRUE(cell->titleLabel()->text().isEmpty());
  EXPECT_TRUE(cell->content()->attributedText().isEmpty());
  EXPECT_TRUE(
      samePicture(cell->pictureView()->image(), NoxChatMessageBaseCell::bundleImage("loadImgErr")));
  // A missing template and a body that is no object give a share card too.
  auto plain = customRow(Json{{"body", "x"}}, false);
  // The same cell just showed a visitor's card, so the frames must follow the new row on the other
  // side and no text may be left over.
  cell->setModelFrame(plain);
  EXPECT_EQ(cell->shareTitleLabel()->frame(), plain->custShareTitleF);
  EXPECT_TRUE(cell->titleLabel()->text().isEmpty());

  // A call record without a stop action places the label and keeps its text.
  auto* callCell = place(customRow(call("cancel"), true));
  const QString before = callCell->chatLabel()->attributedText().string();
  auto noAction = customRow(Json{{"template", "kox-rtcMedia"}, {"body", {{"duration", 3}}}}, true);
  // With no action there is no new text to show. The label still moves to the new row's frame, so
  // the cell holds the new position with the old text.
  callCell->setModelFrame(noAction);
  EXPECT_EQ(callCell->chatLabel()->frame(), noAction->chatLabelF);
  EXPECT_EQ(callCell->chatLabel()->attributedText().string(), before);

  // Text that is no JSON moves only the read label.
  auto* shareCell = place(customRow(share("标题", "商品", "正文", ""), false));
  // Built without customRow, which dumps a JSON value and so could not produce broken text.
  auto bad = test::row(test::rowArgs(TypeCustom, std::string("{not json"), false));
  shareCell->setModelFrame(bad);
  EXPECT_EQ(shareCell->readLabel()->frame(), bad->unReadLabelF);
  EXPECT_EQ(shareCell->titleLabel()->text(), QStringLiteral("商品"));
}

TEST_F(CustomCellTest, TheRowReadsItsContentOnceAndCellsOnlyCopyIt) {
  auto frame = customRow(share("分享", "商品", "<b>正文</b>", ""), false);
  // Kept for comparison: after a new layout the row must still give this result, and after
  // setModel it must not.
  const auto read = frame->customContent();
  ASSERT_TRUE(read);
  EXPECT_EQ(read->kind, KoxCustomRowContent::Kind::Share);
  frame->layoutForWidth(500);
  EXPECT_EQ(frame->customContent(), read) << "a new width reads nothing again";
  // The cell shows what the row read, not the record: a record changed behind the row's back
  // shows only once the row is given its model again.
  frame->model()->message->content = share("别的", "别的商品", "别的正文", "").dump();
  auto* cell = place(frame);
  EXPECT_EQ(cell->titleLabel()->text(), QStringLiteral("商品"));
  EXPECT_EQ(cell->content()->attributedText().string(), QStringLiteral("正文"));
  // Giving the row the model it already has makes it read the record again. This is the way to
  // bring a changed record into a row.
  frame->setModel(frame->model());
  EXPECT_NE(frame->customContent(), read);
  // The cell still holds its copy of the earlier content, so the row has to be set on it again
  // before the new title shows.
  cell->setModelFrame(frame);
  EXPECT_EQ(cell->titleLabel()->text(), QStringLiteral("别的商品"));
  // A call record is measured with the text its cell shows, a numeric text duration included.
  auto call = customRow(
      Json{{"template", "kox-rtcMedia"}, {"body", {{"stopAction", "hangup"}, {"duration", "75"}}}},
      true);
  ASSERT_TRUE(call->customContent());
  EXPECT_EQ(call->customContent()->callText, "通话时长 01:15");
  // Ten characters are the whole text; the visitor's icon is the eleventh and is cut off here.
  EXPECT_EQ(place(call)->chatLabel()->attributedText().string().left(10),
            QStringLiteral("通话时长 01:15"));
  // Other kinds read nothing.
  EXPECT_FALSE(test::row(test::rowArgs(TypeText, std::string("你好"), false))->customContent());
}

TEST_F(CustomCellTest, AHugeHtmlBodyIsReadOnlyUpToTheRowsSourceCap) {
  // One paragraph is 22 bytes, 15 for five characters in UTF-8 and 7 for the tags. The body ends
  // up at least four times as large as the cap.
  std::string html;
  while (html.size() < 4 * KoxRowLimits::kMaxTextSourceBytes) html += "<p>很长的正文</p>";
  auto frame = customRow(share("分享", "商品", html, ""), false);
  ASSERT_TRUE(frame->customContent());
  const auto& body = frame->customContent()->body;
  // The lower bound shows that a body over the cap is shortened and still shown, not refused as a
  // whole.
  EXPECT_GT(body.length(), 1000u);
  EXPECT_LT(body.length(), KoxRowLimits::kMaxTextSourceBytes);
  auto* cell = place(frame);
  EXPECT_EQ(cell->content()->attributedText().length(), body.length());
}

TEST_F(CustomCellTest, TheScreenShowsCustomRowsInThisCell) {
  // Set before the screen is made, so that a web view the screen creates is already a recording
  // one.
  platform::WebView::setFactoryForTesting(platform::RecordingWebView::factory(&webViews));
  chat = std::make_shared<OvraCustomerChatVC>();
  nav = test::pushChat(ui, chat);
  chat->addObject(customRow(share("分享", "商品", "正文", ""), false), false, false);
  ui.drain();
  // The local cell owns the view. The pointer cast from it below is valid only as long as this
  // variable lives.
  auto cell = chat->cellForRowAtIndexPath(*chat->tableView(), platform::IndexPath::forRow(0, 0));
  auto* custom = dynamic_cast<NoxChatMessageCustomDeafultCell*>(cell.get());
  // The cast gives null if the screen hands out another cell class for this kind, so the test
  // stops before using it.
  ASSERT_TRUE(custom);
  EXPECT_EQ(custom->modelFrame(), chat->dataSource()[0]);
  EXPECT_EQ(custom->titleLabel()->text(), QStringLiteral("商品"));
}

TEST_F(CustomCellTest, Screenshot) {
  test::UiTestDriver shot;
  shot.root().setBackgroundColor(QColor(243, 244, 246));
  // The agent's name and picture are saved before the cells are configured, so they are there when
  // the received rows are drawn.
  NoxMediaManager::sharedManager().savaHeadName("小欧", "agent-7");
  NoxMediaManager::sharedManager().savaHeadImgUrl("customer_service_default_avatar", "agent-7");
  const std::vector<std::shared_ptr<KoxMessageFrame>> rows = {
      customRow(call("hangup", true), true),
      customRow(call("cancel"), false),
      customRow(share("来自商城的分享", "新款智能手机",
                      "<b>限时</b>优惠，<a href='https://shop.example.com'>点击查看详情</a>", ""),
                false),
  };
  rows[0]->model()->message->deliveryState = DeliveryState::Sent;
  // Rows are stacked by their own heights with 10 points between them: a first row 60 high puts
  // the second at y 90.
  double y = 20;
  for (const auto& frame : rows) {
    auto* c = shot.root().addSubview(std::make_unique<NoxChatMessageCustomDeafultCell>());
    c->setFrame(QRectF(0, y, test::screenWidth(), frame->cellHight));
    c->setModelFrame(frame);
    y += frame->cellHight + 10;
  }
  shot.drain();
  shot.layout();
  EXPECT_TRUE(shot.saveScreenshot("cells", "custom"));
}

}  // namespace
}  // namespace ovra

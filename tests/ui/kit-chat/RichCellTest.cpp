// The rich-text row: elements stacked by the layout's heights, the quoted-message header for
// text, file, voice and picture quotes (the picture by a signed address keyed by its file),
// link and picture taps with their addresses, and a reused row that shows only its own
// elements.
#include "OvraClientKit/Chat/View/cell/NoxChatMessageRichCell.h"

#include <gtest/gtest.h>

#include <QUrl>
#include <QUrlQuery>
#include <memory>
#include <string>
#include <vector>

#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"
#include "OvraClientKit/Chat/Tool/NoxMessageHelper.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageRichImageCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageRichTextCell.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/RichTextMessage.h"
#include "OvraClientLib/OnLine/OnlineRequest/Model/RepliedMessageModel.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "platform/media/image/ImageLoadingService.h"
#include "platform/net/Http.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/RichLabel.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/kit-chat/ChatCellFixtures.h"
#include "tests/ui/kit-rows/RowFixtures.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra {
namespace {

using Elements = std::vector<std::shared_ptr<RichTextMessage>>;

// Drives one rich-text chat row on a test screen and checks what it draws, loads and raises. The
// fixture installs process-wide hooks (image service, quote loader, cell hooks, saved visitor and
// server values), puts the cell under a recording parent and takes the hooks out again in
// TearDown. A test builds a row from elements and an optional quote, and show() sizes, binds,
// drains and lays it out. View frames are then compared with the rectangles the row already holds.
// Taps end in the recorder's events, and quoted pictures in quoteLoads instead of a real load.
class NoHttp : public platform::HttpClient {
 public:
  int sent = 0;
  // The completion is dropped uncalled, so a request sent here stays open and no picture arrives.
  // The counter is raised before it is returned, so ids start at 1.
  platform::HttpRequestId send(platform::HttpRequest, platform::HttpCompletion) override {
    return ++sent;
  }
  void cancel(platform::HttpRequestId) override {}
};

using test::EventRecorder;

// One call of the quote loader hook. Address and key are kept apart because the address changes
// with its signature while the key has to stay the same from one showing to the next.
struct QuoteLoad {
  std::string url;
  std::string key;
};

// The measured contentF is not set here; it is read back after a row has been built from the
// element. The pointer is shared, so a test that keeps it sees what showing the row writes into
// the element.
std::shared_ptr<RichTextMessage> element(const std::string& type, const std::string& content,
                                         const std::string& url = "") {
  auto e = std::make_shared<RichTextMessage>();
  e->type = type;
  e->content = content;
  e->urlPath = url;
  return e;
}

class RichCellTest : public ::testing::Test {
 protected:
  // The service and the hooks go in before the cell is made, so the cell meets them from its
  // construction on. The saved access and enterprise ids come back as query values in the signed
  // picture address.
  void SetUp() override {
    platform::media::ImageLoadingService::setShared(&images);
    NoxMediaManager::sharedManager().resetForTesting();
    auto& save = OnlineDataSave::shareOnlineDataSave();
    save.saveVisitorId("visitor-1");
    save.saveOnlineUrl("https://cs.example.com");
    save.saveEnterpriseId("ent-1");
    save.saveAccessId("acc-1");
    test::quietCellHooks();
    // The lambda captures the fixture, so it must be taken out before the fixture is destroyed;
    // TearDown does that.
    NoxChatMessageRichCell::setQuoteLoaderForTesting(
        [this](platform::ImageView&, const std::string& url, const std::string& key) {
          quoteLoads.push_back({url, key});
        });
    recorder = ui.root().addSubview(
        std::make_unique<EventRecorder>(QRectF(0, 0, test::screenWidth(), 812)));
    // The cell is a child of the recorder so that the events it raises travel up to it.
    cell = recorder->addSubview(std::make_unique<NoxChatMessageRichCell>());
  }
  // The quote loader holds this fixture and the shared service points at a member, so both are
  // reset while the members still exist.
  void TearDown() override {
    test::clearCellHooks();
    NoxChatMessageRichCell::setQuoteLoaderForTesting({});
    platform::media::ImageLoadingService::setShared(nullptr);
  }
  // The extra is set when a quote is given and otherwise stays as rowArgs left it, which is how a
  // row without a quoted header is made. The returned row already has its rectangles and height.
  static std::shared_ptr<KoxMessageFrame> richRow(const Elements& elements,
                                                  std::shared_ptr<RepliedMessageModel> quote = {}) {
    auto a = test::rowArgs(HuvRichText, elements, false);
    if (quote) a.extra = quote;
    return test::row(a);
  }
  // The height comes from the row, so the cell is sized before it is bound; queued work then runs
  // before the final layout, and the frames read afterwards are settled.
  void show(const std::shared_ptr<KoxMessageFrame>& frame) {
    // The cell sits 40 below the recorder's top, so tap points have to be converted to the root's
    // coordinates first.
    cell->setFrame(QRectF(0, 40, test::screenWidth(), frame->cellHight));
    cell->setModelFrame(frame);
    ui.drain();
    ui.layout();
  }
  // Tests call this again after another show instead of keeping the pointers, since binding a row
  // can replace the element views.
  std::vector<platform::View*> shownElements() const { return cell->subContentView()->subviews(); }
  // The strings are content, file key and file name, in that order: quote(2, "", "", "first.png")
  // is a picture with a blank key and a name.
  static std::shared_ptr<RepliedMessageModel> quote(int type, const std::string& content = "",
                                                    const std::string& key = "",
                                                    const std::string& name = "") {
    auto q = std::make_shared<RepliedMessageModel>();
    q->messageType = type;
    q->senderName = "小李";
    q->content = content;
    q->fileKey = key;
    q->fileName = name;
    return q;
  }

  test::UiTestDriver ui;
  test::ScopedSandbox sandbox;
  // Declared before images, which is built on it, so it is destroyed after it.
  NoHttp http;
  // Its own service on the fake: the shared one keeps the client it was made with.
  platform::media::ImageLoadingService images{http};
  // The view tree under ui owns the recorder and the cell; these are plain pointers into it.
  EventRecorder* recorder = nullptr;
  NoxChatMessageRichCell* cell = nullptr;
  std::vector<QuoteLoad> quoteLoads;
};

// Each view starts where the heights before it end: 0, then h1, then h1 + h2. The unknown span
// comes last to show that it adds nothing.
TEST_F(RichCellTest, ElementsStackByTheirMeasuredHeightsAndNoQuoteHidesTheHeader) {
  auto frame = richRow({element("text", "您好，这是第一段说明文字"),
                        element("img", "", "https://cs.example.com/p.png"),
                        element("text", "第二段"), element("span", "不显示")});
  show(frame);
  EXPECT_TRUE(cell->repliedMessageView()->isHidden());
  EXPECT_EQ(cell->subContentView()->frame(), frame->richTextContentF);
  const auto views = shownElements();
  // The unknown span still gets a view, so view indexes match element indexes; its height of 0 is
  // what hides it.
  ASSERT_EQ(views.size(), 4u);
  const auto& e = cell->elements();
  const double h1 = e[0]->contentF.height;
  const double h2 = e[1]->contentF.height;
  // Views take the full width of the content area, the picture's view included.
  const double w = frame->richTextContentF.width();
  EXPECT_EQ(views[0]->frame(), QRectF(0, 0, w, h1));
  EXPECT_EQ(views[1]->frame(), QRectF(0, h1, w, h2));
  EXPECT_EQ(views[2]->frame().y(), h1 + h2);
  EXPECT_EQ(views[3]->frame().height(), 0) << "an unknown element takes no room";
  EXPECT_NE(dynamic_cast<NoxChatMessageRichTextCell*>(views[0]), nullptr);
  EXPECT_NE(dynamic_cast<NoxChatMessageRichImageCell*>(views[1]), nullptr);
  auto* text = dynamic_cast<NoxChatMessageRichTextCell*>(views[0]);
  EXPECT_EQ(text->chatLabel()->text(), QStringLiteral("您好，这是第一段说明文字"));
  EXPECT_LE(text->chatLabel()->frame().height(), h1);
}

// The cases share one content, so the type alone decides what is shown: type 1 shows the content,
// 3 and 4 a tag with the file name, 7 and 5 a tag alone although a name and a content are there.
TEST_F(RichCellTest, TheQuotedHeaderShowsTheSenderAndTheQuotedContent) {
  struct Case {
    int type;
    std::string shown;
  };
  const Case cases[] = {{1, "请问发货了吗"},
                        {3, "[文件] 合同.pdf"},
                        {4, "[视频] 演示.mp4"},
                        {7, "[音频文件]"},
                        {5, "[未知类型]"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    const std::string name = c.type == 3 ? "合同.pdf" : "演示.mp4";
    auto frame = richRow({element("text", "已经发货了")}, quote(c.type, "请问发货了吗", "", name));
    show(frame);
    EXPECT_FALSE(cell->repliedMessageView()->isHidden());
    const QRectF header = frame->repliedMessageViewF;
    EXPECT_EQ(cell->repliedMessageView()->frame(), header);
    // The sender line is as wide as the quoted content below it, not as the whole header.
    EXPECT_EQ(cell->repliedSenderName()->frame(),
              QRectF(10, 12, frame->repliedMessageContentF.width(), 18));
    EXPECT_EQ(cell->repliedSenderName()->text(), QStringLiteral("小李"));
    EXPECT_FALSE(cell->repliedContent()->isHidden());
    EXPECT_TRUE(cell->repliedImageView()->isHidden());
    EXPECT_EQ(cell->repliedContent()->frame(), frame->repliedMessageContentF);
    EXPECT_EQ(cell->repliedContent()->text().toStdString(), c.shown);
    // The upright line keeps 12 free above and below: a header 80 high would give a line of 56.
    EXPECT_EQ(cell->repliedVerticalLine()->frame(), QRectF(0, 12, 2, header.height() - 24));
    EXPECT_EQ(cell->repliedHorizontalLine()->frame(),
              QRectF(0, header.height() - 1, header.width(), 1));
  }
  // None of these types may reach the picture loader, although the non-text ones carry a file
  // name.
  EXPECT_TRUE(quoteLoads.empty());
}

// The reply is two characters and the quote much longer, so a bubble sized from the reply alone
// would let the quote stick out on the right.
TEST_F(RichCellTest, ALongQuoteOverAShortReplyStaysInsideTheBubble) {
  auto frame = richRow({element("text", "可以")},
                       quote(1, "那我明天上午再联系你们，麻烦先帮我把订单保留一下，谢谢"));
  show(frame);
  // bubbleViewF is in the cell's coordinates and the label's frame is in the header's, so the
  // label is converted before the right edges are compared.
  const QRectF content =
      cell->repliedContent()->convertRectTo(cell->repliedContent()->bounds(), cell);
  EXPECT_LE(content.right(), frame->bubbleViewF.right());
  EXPECT_EQ(frame->repliedMessageContentF.height(), 40) << "two lines";
}

// A picture quote swaps the text label for the image view at the same rectangle and asks the
// loader once per showing. The address is signed, and the key is taken from the address without
// the signing values.
TEST_F(RichCellTest, AQuotedPictureLoadsItsSignedAddressKeyedByTheFile) {
  auto frame = richRow({element("text", "看这张")}, quote(2, "", "key/1", ""));
  show(frame);
  EXPECT_FALSE(cell->repliedImageView()->isHidden());
  EXPECT_TRUE(cell->repliedContent()->isHidden());
  EXPECT_EQ(cell->repliedImageView()->frame(), frame->repliedMessageContentF);
  ASSERT_EQ(quoteLoads.size(), 1u);
  const QUrl url(QString::fromStdString(quoteLoads[0].url));
  EXPECT_EQ(url.host(), QStringLiteral("cs.example.com"));
  EXPECT_EQ(url.path(), QStringLiteral("/api/app/message/file"));
  const QUrlQuery query(url);
  // The slash in the file key travels as %2F, so the value is decoded in full before it is
  // compared.
  EXPECT_EQ(query.queryItemValue("fileKey", QUrl::FullyDecoded), QStringLiteral("key/1"));
  EXPECT_EQ(query.queryItemValue("fileName"), QStringLiteral("null")) << "a blank name";
  EXPECT_EQ(query.queryItemValue("accessId"), QStringLiteral("acc-1"));
  EXPECT_EQ(query.queryItemValue("enterpriseId"), QStringLiteral("ent-1"));
  EXPECT_EQ(query.queryItemValue("sign").size(), 32);
  EXPECT_FALSE(query.queryItemValue("timestamp").isEmpty());
  // Keyed by the whole address before signing.
  const std::string key = quoteLoads[0].key;
  // A key holding one of these values would change with each signature, and the same picture would
  // be loaded again every time its row is shown.
  for (const char* signing : {"sign=", "timestamp=", "accessId=", "enterpriseId="}) {
    EXPECT_EQ(key.find(signing), std::string::npos) << "never the signature: " << signing;
  }
  EXPECT_NE(key.find("/api/app/message/file?fileKey=key%2F1&fileName=null"), std::string::npos)
      << key;
  // A second showing, signed anew a moment later, keeps the key.
  ui.advance(std::chrono::seconds(2));
  show(frame);
  ASSERT_EQ(quoteLoads.size(), 2u);
  EXPECT_EQ(quoteLoads[1].key, key);
}

// With the file key blank, the name is what tells the addresses apart. A key made from the file
// key alone would be the same for both files and show the first picture in the second row.
TEST_F(RichCellTest, QuotedPicturesWithBlankFileKeysNeverShareAPicture) {
  show(richRow({element("text", "一")}, quote(2, "", "", "first.png")));
  show(richRow({element("text", "二")}, quote(2, "", "", "second.png")));
  show(richRow({element("text", "三")}, quote(2, "", "", "first.png")));
  ASSERT_EQ(quoteLoads.size(), 3u);
  EXPECT_NE(quoteLoads[0].key, quoteLoads[1].key);
  EXPECT_EQ(quoteLoads[0].key, quoteLoads[2].key) << "the same address is the same picture";
}

// Showing a row completes a relative picture address inside the shared element, so a second
// showing must find it complete and leave it as it is instead of putting the host in front twice.
TEST_F(RichCellTest, LinkAndPictureTapsRaiseTheirAddresses) {
  auto link = element("a", "<a>没有地址的链接</a>");
  auto picture = element("img", "", "/files/p.png");
  auto frame = richRow({link, picture});
  show(frame);
  EXPECT_EQ(picture->urlPath, "https://cs.example.com/files/p.png") << "completed once";
  show(frame);
  EXPECT_EQ(picture->urlPath, "https://cs.example.com/files/p.png");

  auto* text = dynamic_cast<NoxChatMessageRichTextCell*>(shownElements()[0]);
  ASSERT_NE(text, nullptr);
  // The tap aims at the first glyph, because the label can be wider than its text and its centre
  // could miss the link.
  const QRectF first = text->chatLabel()->glyphRectsForRange({0, 1}).front();
  ui.tap(text->chatLabel()->convertPointTo(first.center(), &ui.root()));
  ASSERT_EQ(recorder->events.size(), 1u);
  EXPECT_EQ(recorder->events[0].first, LumvoRouterClickEventUrl);
  // The fallback "?" tells a missing value from an empty one: a link without an address still
  // raises its event, with an empty string.
  EXPECT_EQ(recorder->events[0].second.at("content").valueOr<std::string>("?"), "");

  auto* image = dynamic_cast<NoxChatMessageRichImageCell*>(shownElements()[1]);
  ASSERT_NE(image, nullptr);
  ui.tap(image->picView()->convertPointTo(image->picView()->bounds().center(), &ui.root()));
  ASSERT_EQ(recorder->events.size(), 2u);
  const auto& [name, info] = recorder->events[1];
  EXPECT_EQ(name, HuvRouterEventImageTapEventName);
  EXPECT_EQ(info.at("urlPath").valueOr<std::string>(""), "https://cs.example.com/files/p.png");
  // The event does not hand over the tapped row but a fresh one without a model, so a receiver has
  // to work from urlPath and the rectangles.
  auto empty = info.at(std::string(MessageKey)).getShared<KoxMessageFrame>();
  ASSERT_NE(empty, nullptr);
  EXPECT_NE(empty, frame);
  EXPECT_EQ(empty->model(), nullptr) << "a new, empty row";
  const QRectF* small = info.at("smallRect").get<QRectF>();
  const QRectF* big = info.at("bigRect").get<QRectF>();
  // get returns a pointer, null when the value has another type, so both are checked before they
  // are compared.
  ASSERT_TRUE(small && big);
  EXPECT_EQ(*small, *big);
  EXPECT_EQ(*small, NoxMessageHelper::photoFramInWindow(image->picView()));
}

// Going from three elements and a quote to one element and none checks both leftovers: surplus
// element views and a header that stays visible.
TEST_F(RichCellTest, AReusedRowShowsOnlyItsOwnElementsAndHeader) {
  show(richRow({element("text", "一"), element("text", "二"), element("text", "三")},
               quote(1, "原来的问题")));
  ASSERT_EQ(shownElements().size(), 3u);
  auto second = richRow({element("text", "只有一段")});
  show(second);
  ASSERT_EQ(shownElements().size(), 1u);
  EXPECT_TRUE(cell->repliedMessageView()->isHidden());
  auto* text = dynamic_cast<NoxChatMessageRichTextCell*>(shownElements()[0]);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->chatLabel()->text(), QStringLiteral("只有一段"));
}

TEST_F(RichCellTest, Screenshot) {
  NoxMediaManager::sharedManager().savaHeadName("小李", "agent-7");
  NoxMediaManager::sharedManager().savaHeadImgUrl("customer_service_default_avatar", "agent-7");
  ui.root().setBackgroundColor(QColor(243, 244, 246));
  // The fixture's own cell would overlap the three rows added below, so it leaves the picture.
  cell->removeFromSuperview();
  auto first = richRow({element("text", "您好，关于退换货的规则请看下面的说明："),
                        element("a", "<a href=\"https://help.example.com/returns\">退换货说明</a>",
                                "https://help.example.com/returns"),
                        element("tr", "订单号 A20251215001 客服电话 13812345678"),
                        element("img", "", "/files/p.png")},
                       quote(1, "请问我的订单什么时候可以退款？如果已经发货了还能不能取消呢"));
  first->model()->message->showTime = true;
  first->model()->message->msgDate = kit::dateFromMillis(1765800000000);
  // The time was switched on after the row had been built, so the model is set again to work out
  // rectangles and height with the time line in them.
  first->setModel(first->model());
  auto second = richRow({element("text", "好的，已为您登记。")}, quote(7));
  auto third = richRow({element("text", "可以的")},
                       quote(1, "那我明天上午再联系你们，麻烦先帮我把订单保留一下，谢谢"));
  double y = 20;
  // Rows are placed one under the other by their own heights, so a wrong cellHight shows as a gap
  // or an overlap.
  for (const auto& r : {first, second, third}) {
    auto* c = recorder->addSubview(std::make_unique<NoxChatMessageRichCell>());
    c->setFrame(QRectF(0, y, test::screenWidth(), r->cellHight));
    c->setModelFrame(r);
    y += r->cellHight;
  }
  ui.drain();
  // The picture element as it shows once its download arrived.
  for (platform::View* v : recorder->subviews()) {
    auto* row = dynamic_cast<NoxChatMessageRichCell*>(v);
    if (!row) continue;
    for (platform::View* e : row->subContentView()->subviews()) {
      if (auto* image = dynamic_cast<NoxChatMessageRichImageCell*>(e)) {
        // NoHttp does not complete a request, so a plain picture is put into the image view by
        // hand.
        QImage picture(400, 300, QImage::Format_RGB32);
        picture.fill(QColor(120, 170, 210));
        image->picView()->setImage(platform::Image(picture, 2));
      }
    }
  }
  ui.layout();
  EXPECT_TRUE(ui.saveScreenshot("cells", "rich"));
}

}  // namespace
}  // namespace ovra

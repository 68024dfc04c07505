// The frame factory: which text a row shows, its delivery state, the picture size it keeps,
// the fields it reads from JSON, and the display helpers.
#include "OvraClientKit/Chat/Tool/NoxMessageHelper.h"

#include <gtest/gtest.h>

#include <QImage>

#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "platform/foundation/Json.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScreenProfile.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra {
namespace {

using Args = NoxMessageHelper::FrameArgs;

class NoxMessageHelperTest : public ::testing::Test {
 protected:
  void SetUp() override { test::UiTestDriver::ensureApplication(); }
  // A message from the visitor to the service with id m1; each test changes only the fields it is
  // about. Text is passed as std::string, since the recall test reads it back out of the Any with
  // get<std::string>().
  static Args args(std::string_view type, platform::Any content = {}) {
    Args a;
    a.type = std::string(type);
    a.content = std::move(content);
    a.from = "visitor-1";
    a.to = "service";
    a.msgId = "m1";
    return a;
  }
  test::ScopedSandbox sandbox;
};

// Editing is offered only when four things hold: the row is the sender's own, the original type is
// text under either of its names, the text is not empty, and less than 86,400 seconds have passed.
// Each case after the first two breaks one of them.
TEST_F(NoxMessageHelperTest, RecallOffersEditingOnlyForTheVisitorsRecentText) {
  const std::int64_t now = test::at("Asia/Shanghai", 2026, 3, 1, 12, 0, 0);
  // Pins the clock so that the age of a message is exact and the limit can be tested at its edge:
  // 86,340 seconds still allow editing, 86,400 do not.
  test::ScopedWallClock clock(now);
  struct Case {
    const char* name;
    bool isSender;
    std::string originalType;
    platform::Any content;
    double ageSeconds;
    std::string text;
    bool editable;
  };
  const Case cases[] = {
      {"23h59m", true, "text", std::string("hello"), 86340, "你撤回了一条消息 重新编辑", true},
      {"row type", true, std::string(TypeText), std::string("hi"), 10, "你撤回了一条消息 重新编辑",
       true},
      {"exactly a day", true, "text", std::string("hello"), 86400, "你撤回了一条消息", false},
      {"later", true, "text", std::string("hello"), 90000, "你撤回了一条消息", false},
      {"picture", true, "image", std::string("[图片]"), 10, "你撤回了一条消息", false},
      {"empty text", true, "text", std::string(""), 10, "你撤回了一条消息", false},
      {"no text", true, "text", platform::Json::object(), 10, "你撤回了一条消息", false},
      {"other side", false, "text", std::string("hello"), 10, "对方撤回了一条消息", false},
      {"service withdrawal", true, "WithdrawMessage", std::string("hello"), 10,
       "对方撤回了一条消息", false},
  };
  for (const Case& c : cases) {
    Args a = args(TypeRevoke, c.content);
    a.isSender = c.isSender;
    a.originalType = c.originalType;
    a.sendTime = static_cast<double>(now) - c.ageSeconds * 1000;
    auto frame = NoxMessageHelper::createMessageFrame(a);
    const auto& record = *frame->model()->message;
    EXPECT_EQ(record.contentText(), c.text) << c.name;
    EXPECT_EQ(record.revokeContent.has_value(), c.editable) << c.name;
    if (c.editable) {
      // The row shows the notice, while revokeContent keeps the recalled text so that it can be
      // edited again.
      EXPECT_EQ(*record.revokeContent, *c.content.get<std::string>()) << c.name;
    }
    EXPECT_EQ(record.deliveryState, DeliveryState::Sent) << c.name;
  }
}

// In these cases Sending applies only when isSender is set, receivedSenderByYourself is not, and
// the type is not TypeUnsupport; the others start as Sent. The row is on the sender's side if
// either flag is set, so false with true gives Sent on that side.
TEST_F(NoxMessageHelperTest, DeliveryStateAndSideFollowTheSenderFlags) {
  struct Case {
    std::string_view type;
    bool isSender;
    bool receivedSenderByYourself;
    DeliveryState state;
    bool side;
  };
  const Case cases[] = {
      {TypeText, false, false, DeliveryState::Sent, false},
      {TypeText, true, false, DeliveryState::Sending, true},
      {TypeText, true, true, DeliveryState::Sent, true},
      {TypeText, false, true, DeliveryState::Sent, true},
      {TypeUnsupport, true, false, DeliveryState::Sent, true},
      {TypePic, true, false, DeliveryState::Sending, true},
  };
  for (const Case& c : cases) {
    Args a = args(c.type, std::string("x"));
    a.isSender = c.isSender;
    a.receivedSenderByYourself = c.receivedSenderByYourself;
    auto frame = NoxMessageHelper::createMessageFrame(a);
    EXPECT_EQ(frame->model()->message->deliveryState, c.state) << c.type;
    EXPECT_EQ(frame->model()->isSender, c.side) << c.type;
    EXPECT_TRUE(frame->tabBarSelect.empty());
    EXPECT_GT(frame->cellHight, 0) << c.type;
  }
}

TEST_F(NoxMessageHelperTest, PreviewTextsAndCarriedFields) {
  const auto card = platform::Json{{"subTitle", "s"}};
  struct Case {
    std::string_view type;
    std::string text;
  };
  // The same content goes in for every type, and only TypeText shows it; the others replace it
  // with a fixed label.
  for (const Case& c :
       {Case{TypePic, "[图片]"}, Case{TypeVoice, "[语音]"}, Case{TypeVideo, "[视频]"},
        Case{TypeUnsupport, "[未知的消息类型]"}, Case{TypeCommodityCard, "[商品卡片]"},
        Case{TypeCommodityCardDetails, "[商品卡片详情]"}, Case{TypeText, "原文"}}) {
    auto frame = NoxMessageHelper::createMessageFrame(args(c.type, std::string("原文")));
    EXPECT_EQ(frame->model()->message->contentText(), c.text) << c.type;
  }
  auto cardRow = NoxMessageHelper::createMessageFrame(args(TypeCommodityCard, card));
  ASSERT_TRUE(cardRow->model()->message->extraJson());
  EXPECT_EQ(*cardRow->model()->message->extraJson(), card) << "the card moves into extra";

  Args pic = args(TypePic, std::string("x"));
  // Fractions are cut off, not rounded: 120.9 becomes 120, where rounding would give 121.
  pic.picSize = QSizeF(120.9, 80.2);
  pic.picType = "jpg";
  pic.path = "/tmp/a.jpg";
  pic.urlPath = "https://h/a.jpg";
  pic.voiceDuration = 1200;
  // A double holds whole numbers up to 2^53 exactly, so this millisecond count survives the trip
  // through sendTime without losing its last digits.
  pic.sendTime = 1700000000123.0;
  pic.bigImgFileId = "big";
  auto frame = NoxMessageHelper::createMessageFrame(pic);
  const auto& model = *frame->model();
  EXPECT_EQ(model.picWidth, 120);
  EXPECT_EQ(model.picHeight, 80);
  EXPECT_EQ(model.mediaPath, "/tmp/a.jpg");
  EXPECT_EQ(model.urlPath, "https://h/a.jpg");
  EXPECT_EQ(model.message->voiceDuration, 1200);
  EXPECT_EQ(kit::millisOf(model.message->msgDate), 1700000000123);
  EXPECT_EQ(model.message->bigImageFileId, "big");
  EXPECT_EQ(model.message->messageId, "m1");
  EXPECT_FALSE(model.message->senderName);
}

TEST_F(NoxMessageHelperTest, ThumbnailUrlComesFromTheWholeMessageJson) {
  struct Case {
    std::optional<std::string> json;
    std::optional<std::string> thumb;
  };
  // The URL is looked up as content, then thumbnailImageURL. Text that does not parse, a content
  // that is not an object, a missing key and missing JSON each leave it unset instead of failing.
  const Case cases[] = {
      {R"({"content":{"thumbnailImageURL":"https://h/t.jpg"}})", "https://h/t.jpg"},
      {R"({"content":"not a dictionary"})", std::nullopt},
      {R"({"content":{"other":1}})", std::nullopt},
      {"not json", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    Args a = args(TypePic);
    a.fullJSONString = c.json;
    EXPECT_EQ(NoxMessageHelper::createMessageFrame(a)->model()->thumbURL, c.thumb)
        << c.json.value_or("(none)");
  }
}

TEST_F(NoxMessageHelperTest, RobotListTitleAndCountFromItsJson) {
  struct Case {
    platform::Any content;
    std::string title;
    int count;
  };
  // The content may be JSON text or a parsed object. Title and count are read independently: a
  // blank title becomes empty while its one card still counts, and cards that are not an array
  // count as 0.
  const Case cases[] = {
      {std::string(R"({"text":"猜你想问","cards":[{"a":1},{"a":2},{"a":3}]})"), "猜你想问", 3},
      {platform::Json{{"text", "t"}, {"cards", platform::Json::array()}}, "t", 0},
      {std::string(R"({"text":"   ","cards":[1]})"), "", 1},
      {std::string(R"({"cards":"no list"})"), "", 0},
      {std::string("not json"), "", 0},
      {std::string("[1,2]"), "", 0},
  };
  for (const Case& c : cases) {
    auto frame = NoxMessageHelper::createMessageFrame(args(TypeRobotCombinationList, c.content));
    EXPECT_EQ(frame->model()->combinationTitle, c.title);
    EXPECT_EQ(frame->model()->combinationNum, c.count);
    EXPECT_EQ(frame->model()->combinationSubTitle, "");
  }
}

TEST_F(NoxMessageHelperTest, FileTypesIconsAndDurationTexts) {
  EXPECT_EQ(NoxMessageHelper::fileTypeDictionary().size(), 35u) << "mp3 is listed once";
  struct Type {
    const char* extension;
    std::optional<int> code;
  };
  // The lookup is case-sensitive: "mp3" gives 1, "MP3" nothing. An unlisted extension yields no
  // value rather than a code for unknown.
  for (const Type& t :
       {Type{"mp3", 1}, Type{"ape", 1}, Type{"mpeg", 2}, Type{"htm", 3}, Type{"pdf", 4},
        Type{"docx", 5}, Type{"xls", 6}, Type{"pptx", 7}, Type{"svg", 8}, Type{"MP3", std::nullopt},
        Type{"txt", std::nullopt}, Type{"", std::nullopt}}) {
    EXPECT_EQ(NoxMessageHelper::fileType(t.extension), t.code) << t.extension;
  }
  struct Icon {
    int code;
    const char* name;
  };
  // Icon codes follow their own numbering: 4 is pdf for fileType above but Fileppt here. Codes
  // without an icon of their own, such as 0, fall back to Fileunknown.
  for (const Icon& i :
       {Icon{1, "Filemp3"}, Icon{4, "Fileppt"}, Icon{5, "Filedoc"}, Icon{6, "FileExcel"},
        Icon{9, "Filetxt"}, Icon{7, "Fileunknown"}, Icon{0, "Fileunknown"}}) {
    EXPECT_EQ(NoxMessageHelper::allocationImageName(i.code), i.name) << i.code;
  }
  EXPECT_FALSE(NoxMessageHelper::allocationImage(1).isNull());
  EXPECT_FALSE(NoxMessageHelper::allocationImage(7).isNull());
  struct Duration {
    std::uint64_t seconds;
    const char* text;
  };
  // Minutes are not carried into hours, so 3600 seconds read "60:00"; 75 seconds are 1 minute and
  // 15 seconds.
  for (const Duration& d : {Duration{0, "00:00"}, Duration{75, "01:15"}, Duration{3599, "59:59"},
                            Duration{3600, "60:00"}}) {
    EXPECT_EQ(NoxMessageHelper::timeDurationFormatter(d.seconds), d.text) << d.seconds;
  }
}

TEST_F(NoxMessageHelperTest, TimeTextsUseTheDeviceZoneAndWholeSeconds) {
  test::ScopedTimeZone zone("Asia/Tokyo");
  // With the extra 999 milliseconds, rounding would give second 10; the text still shows 09, so
  // the fraction is dropped. currentMessageTime below keeps it.
  const std::int64_t t = test::at("Asia/Tokyo", 2026, 5, 6, 7, 8, 9) + 999;
  EXPECT_EQ(NoxMessageHelper::timeFormatWithDate(t), "07:08");
  EXPECT_EQ(NoxMessageHelper::timeFormatWithDate2(t), "26/05/06 07:08");
  EXPECT_EQ(NoxMessageHelper::timeFormatWithDate3(std::to_string(t)), "2026-05-06 07:08:09");
  test::ScopedWallClock clock(t);
  EXPECT_EQ(NoxMessageHelper::currentMessageTime(), t);
}

TEST_F(NoxMessageHelperTest, LargerFrameKeepsTheAspectRatioAndRefusesAZeroWidthPicture) {
  platform::Button button(QRectF(0, 0, 100, 100));
  EXPECT_EQ(NoxMessageHelper::photoLargerInWindow(&button), QRectF()) << "no picture";
  QImage wide(200, 100, QImage::Format_ARGB32);
  wide.fill(Qt::red);
  button.setBackgroundImage(platform::Image(wide));
  const QSizeF screen = platform::ScreenProfile::main().size();
  // The picture is scaled to a width of 375, so the height is 100 × 375 / 200 = 187.5, and the
  // rest of the screen height is split evenly above and below.
  EXPECT_EQ(NoxMessageHelper::photoLargerInWindow(&button),
            QRectF(0, (screen.height() - 187.5) / 2, 375, 187.5));
  QImage tall(100, 1000, QImage::Format_ARGB32);
  tall.fill(Qt::red);
  button.setBackgroundImage(platform::Image(tall));
  // The height is 1000 × 375 / 100 = 3750. Centring a frame taller than the screen would give a
  // negative top, so it starts at 0 instead.
  EXPECT_EQ(NoxMessageHelper::photoLargerInWindow(&button), QRectF(0, 0, 375, 3750));
  // Keeping the aspect ratio means dividing by the picture's width, so a width of 0 has to be
  // refused; the answer is an empty rectangle, the same as for no picture or no button.
  button.setBackgroundImage(platform::Image(QImage(0, 10, QImage::Format_ARGB32)));
  EXPECT_EQ(NoxMessageHelper::photoLargerInWindow(&button), QRectF());
  EXPECT_EQ(NoxMessageHelper::photoFramInWindow(nullptr), QRectF());
  EXPECT_EQ(NoxMessageHelper::photoLargerInWindow(nullptr), QRectF());
}

}  // namespace
}  // namespace ovra

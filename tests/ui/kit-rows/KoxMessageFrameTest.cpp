// Row layout: each row kind on both sides under the look-and-feel switches, asserted as
// relations to the measured text (never font metrics), plus the edge cases the cells rely on.
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>

#include "OvraClientKit/Chat/Model/KoxRowStillReader.h"
#include "OvraClientKit/Chat/Model/OvraSatisfactionTabBarFrameModel.h"
#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "OvraClientLib/OnLine/OnlineRequest/Model/OvraGetInvestigationInfoModel.h"
#include "platform/ui/Image.h"
#include "platform/ui/TagCloudView.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/kit-rows/RowFixtures.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra {
namespace {

using test::measured;
using test::regular;
using test::row;
using test::rowArgs;

// Builds chat rows through the rowArgs and row helpers and compares the rectangles in
// KoxMessageFrame with sums of margins, bands and separately measured text. The look-and-feel
// switches have to be in place before a row is built, because the expected positions follow from
// them. A row is laid out when it is built; a video row gets its shape again once the still reader
// has answered, and layoutForWidth or setModel lays out an existing row anew. The media store and
// the still reader are shared between tests and reset in SetUp, while the shared survey info is
// set by the survey test itself, before each row that reads it.
class KoxMessageFrameTest : public ::testing::Test {
 protected:
  // GoogleTest calls this after the fixture's members are constructed, so the resets run with the
  // UI driver and the sandbox already in place. Without them a still saved by one test could
  // change the height of a video row in another.
  void SetUp() override {
    NoxMediaManager::sharedManager().resetForTesting();
    KoxRowStillReader::resetForTesting();
  }
  // Declared ahead of S and W on purpose to keep: members initialise in declaration order, so the
  // driver exists before the two widths are asked for.
  test::UiTestDriver ui;
  test::ScopedSandbox sandbox;
  // S is the full row width and W the widest a line of text may run; the expectations are written
  // in these two, so they hold without a fixed screen size.
  const double S = test::screenWidth();
  const double W = test::textWidth();
};

// Runs four switch sets, both sides, with and without the time line: 16 layouts checked against
// the same formulas. Only T, N and the portrait width change between them, so a failure in one
// combination points at the term that was left out.
TEST_F(KoxMessageFrameTest, TextRowsFollowTheMeasuredTextOnBothSidesUnderEverySwitchSet) {
  const std::string text = "您好，请问有什么可以帮您？[微笑] <b>订单</b> 12345";
  const QSizeF m = measured(text, W, regular(16));
  // The values in a set alternate portrait, name, portrait, name, one pair for each side. The sets
  // mix them so that a row that read the other side's switch would fail.
  const test::Switches switchSets[] = {{true, false, true, true},
                                       {false, false, false, false},
                                       {true, true, false, true},
                                       {false, true, true, false}};
  for (const auto& switches : switchSets) {
    test::ScopedSwitches scoped(switches);
    for (bool sender : {true, false}) {
      for (bool showTime : {false, true}) {
        auto a = rowArgs(TypeText, std::string(text), sender);
        a.showTime = showTime;
        auto f = row(a);
        SCOPED_TRACE(::testing::Message()
                     << "sender " << sender << " time " << showTime << " portraits "
                     << switches.visitorPortrait << switches.robotPortrait);
        // T is the time band and N the name band; both push the bubble down. With both shown the
        // bubble starts at 20 + 22 + 10 = 52, with neither at 10.
        const double T = showTime ? 20 : 0;
        EXPECT_EQ(f->topTimeViewF, showTime ? QRectF(0, 0, S, 20) : QRectF());
        const bool named = sender ? switches.visitorName : switches.robotName;
        const double N = named ? 22 : 0;
        // The 22 is 10 of padding on the left, 10 on the right and the 2 points by which the label
        // is wider than its text. Qt compares QSizeF and QRectF approximately, so EXPECT_EQ
        // tolerates rounding in these sums.
        EXPECT_EQ(f->bubbleViewF.size(), QSizeF(m.width() + 22, m.height() + 20));
        EXPECT_EQ(f->bubbleViewF.y(), T + N + 10);
        EXPECT_EQ(f->chatLabelF, QRectF(f->bubbleViewF.x() + 10, f->bubbleViewF.y() + 10,
                                        m.width() + 2, m.height()));
        if (sender) {
          const bool portrait = switches.visitorPortrait;
          // A hidden portrait keeps a position with zero size, because the bubble is placed 8 to
          // the left of it. The bubble therefore ends at S - 58 with a portrait and at S - 18
          // without one.
          EXPECT_EQ(f->headImageViewF,
                    portrait ? QRectF(S - 50, T + 10, 40, 40) : QRectF(S - 10, T + 10, 0, 0));
          EXPECT_EQ(f->bubbleViewF.right(), f->headImageViewF.x() - 8);
          // The band runs from 7 to the bubble's right edge. For S = 375 that is 7 + 310 = 317
          // with a portrait, and the extra 40 makes it 357 without one.
          EXPECT_EQ(f->headNameF,
                    named ? QRectF(7, T + 10, S - 65 + (portrait ? 0 : 40), 20) : QRectF());
          // The spinner is a 40-point square touching the bubble's left edge and centred on its
          // height. The retry button shares the rectangle, so the two occupy the same spot.
          EXPECT_EQ(f->activityF,
                    QRectF(f->bubbleViewF.x() - 40, f->bubbleViewF.center().y() - 20, 40, 40));
          EXPECT_EQ(f->retryButtonF, f->activityF);
          EXPECT_EQ(f->unReadLabelF,
                    QRectF(f->bubbleViewF.x() - 53, f->bubbleViewF.bottom() - 15, 53, 15));
        } else {
          // A is 0 when the portrait is off, so the bubble starts at 58 or at 18. The name band
          // starts one point before the bubble and ends 5 short of the row's edge in both cases.
          const double A = switches.robotPortrait ? 40 : 0;
          EXPECT_EQ(f->headImageViewF, QRectF(10, T + 10, A, A));
          EXPECT_EQ(f->bubbleViewF.x(), 10 + A + 8);
          EXPECT_EQ(f->headNameF, named ? QRectF(A + 17, T + 10, S - A - 22, 20) : QRectF());
          EXPECT_EQ(f->activityF, QRectF());
          EXPECT_EQ(f->unReadLabelF, QRectF());
        }
        // The portrait ignores the name band, so its bottom is T + 50 when shown. A short bubble
        // can end above that, which is why the taller of the two decides the row's height.
        EXPECT_EQ(f->cellHight, std::max(f->bubbleViewF.bottom(), f->headImageViewF.bottom()) + 10);
      }
    }
  }
}

TEST_F(KoxMessageFrameTest, BothPortraitsOffPutTheVisitorsBubbleEighteenFromTheEdge) {
  test::ScopedSwitches off({false, false, false, false});
  auto f = row(rowArgs(TypeText, std::string("hi"), true));
  EXPECT_EQ(f->headImageViewF, QRectF(S - 10, 10, 0, 0));
  EXPECT_EQ(f->bubbleViewF.right(), S - 18);
  // The service's own echo of a visitor's row ("customer" in from) gets no read mark.
  auto a = rowArgs(TypeText, std::string("hi"), true);
  // isSender stays true and only the from value changes, so the missing read mark is due to that
  // value and not to the side the row is on.
  a.from = "customer-9";
  EXPECT_EQ(row(a)->unReadLabelF, QRectF());
}

// Covers how a picture is scaled and where the review badge and buttons go around it. The same
// picture is laid out for both sides, since the visitor sees one badge and the other side two
// buttons.
TEST_F(KoxMessageFrameTest, PictureSizes) {
  struct Case {
    QSizeF size;
    std::string type;
    QSizeF shown;
  };
  // The expected sizes follow one rule for non-gif pictures: bring the shorter side to 150, then
  // shrink if the longer side passes 300. So 120x80 grows by 1.875 to 225x150, while 4000x1000
  // would be 600x150 and is halved to 300x75. An unknown size of 0x0 gives 150x150, and a gif is
  // 80x80 whatever its size.
  const Case cases[] = {
      {{0, 0}, "jpg", {150, 150}},      {{4000, 1000}, "jpg", {300, 75}},
      {{1000, 4000}, "jpg", {75, 300}}, {{200, 100}, "png", {300, 150}},
      {{100, 200}, "png", {150, 300}},  {{4000, 1000}, "gif", {80, 80}},
      {{0, 0}, "gif", {80, 80}},        {{120, 80}, "jpg", {225, 150}},
  };
  test::ScopedSwitches on({true, false, true, false});
  for (const Case& c : cases) {
    auto a = rowArgs(TypePic, std::string(), true);
    a.picSize = c.size;
    a.picType = c.type;
    auto visitor = row(a);
    EXPECT_EQ(visitor->picViewF.size(), c.shown) << c.size.width() << "x" << c.size.height();
    EXPECT_EQ(visitor->bubbleViewF.size(), c.shown);
    // With no time and no name band the picture still starts at 30, so one that is 150 high ends
    // at 180 and its row is 190 high.
    EXPECT_EQ(visitor->picViewF.y(), 30);
    const QSizeF badge = measured("待审核", W, regular(12));
    // The badge ends 10 to the left of the picture and is 10 wider and higher than its text. Its
    // top is measured from the text height alone, so it reaches 10 below the picture's bottom
    // edge.
    EXPECT_EQ(visitor->aduitStatusViewF, QRectF(visitor->picViewF.x() - 10 - (badge.width() + 10),
                                                visitor->picViewF.bottom() - badge.height(),
                                                badge.width() + 10, badge.height() + 10));
    EXPECT_EQ(visitor->aduitApprovedViewF, QRectF());
    // Without a name band the picture starts below the bubble's top; the row still holds it.
    EXPECT_EQ(visitor->cellHight, visitor->picViewF.bottom() + 10);

    a.isSender = false;
    auto other = row(a);
    // Both button captions are measured as one string, spaces included, and the result is split in
    // two. Each button is half the text plus 10 wide, and they meet at the picture's centre line.
    const QSizeF buttons = measured("   不合格    通过   ", W, regular(12));
    EXPECT_EQ(other->bubbleViewF.height(), c.shown.height() + buttons.height() + 10);
    EXPECT_EQ(other->aduitRejectedViewF.width() * 2, buttons.width() + 20);
    EXPECT_EQ(other->aduitRejectedViewF.right(), other->aduitApprovedViewF.x());
    EXPECT_DOUBLE_EQ(other->aduitRejectedViewF.right(), other->picViewF.center().x());
    EXPECT_EQ(other->aduitRejectedViewF.y(), other->picViewF.bottom() + 20);
    EXPECT_GE(other->cellHight, other->picViewF.bottom() + 10);
  }
}

// The bubble grows 5 points a second, rounded down: 1999 ms would be 9.995 and gives 9, and 10000
// ms gives 50. A negative length counts as 0, and an hour stops at the cap of 215 instead of
// running off the row.
TEST_F(KoxMessageFrameTest, VoiceWidthGrowsWithTheLengthUpToTheCap) {
  test::ScopedSwitches on({true, false, true, false});
  struct Case {
    std::int64_t ms;
    double visitorExtra;
    double otherExtra;
  };
  // Caps: visitor 2 x 325 - 375 - 60 = 215; other 375 - 2 x 50 - 60 = 215.
  const Case cases[] = {
      {0, 0, 0}, {-5000, 0, 0}, {1999, 9, 9}, {10000, 50, 50}, {3600000, 215, 215}};
  for (const Case& c : cases) {
    auto a = rowArgs(TypeVoice, std::string(), true);
    a.voiceDuration = c.ms;
    auto visitor = row(a);
    EXPECT_EQ(visitor->bubbleViewF.size(), QSizeF(60 + c.visitorExtra, 40)) << c.ms;
    // Without a name band the bubble starts at 10: icon and length 8 points into it.
    EXPECT_EQ(visitor->durationLabelF, QRectF(visitor->bubbleViewF.x() + 10, 18, 50, 20));
    // The two sides mirror each other: the visitor's icon sits by the right edge with the length
    // on the left, the other side has the icon 10 in from the left and the length at the right.
    EXPECT_EQ(visitor->voiceIconF, QRectF(visitor->bubbleViewF.right() - 22, 18, 13, 20));
    a.isSender = false;
    auto other = row(a);
    EXPECT_EQ(other->bubbleViewF.size(), QSizeF(80 + c.otherExtra, 40)) << c.ms;
    EXPECT_EQ(other->voiceIconF, QRectF(other->bubbleViewF.x() + 10, 18, 13, 20));
    EXPECT_EQ(other->durationLabelF.right(), other->bubbleViewF.right() - 4);
    // The 8-point dot sits outside the bubble, 6 past its right edge, so it moves along as the
    // bubble gets wider.
    EXPECT_EQ(other->redViewF,
              QRectF(other->bubbleViewF.right() + 6, other->bubbleViewF.center().y() - 4, 8, 8));
    // Stays at 80 for every length in the table, although the bubble around it grows to as much as
    // 295.
    EXPECT_EQ(other->topViewF.width(), 80);
  }
}

// Guards the vertical offsets against the name band. The bubble is 40 high, so with names it spans
// 32 to 72 and the icon 40 to 60; an icon left at 18 would lie above the bubble.
TEST_F(KoxMessageFrameTest, VoiceIconAndLengthSitInsideTheBubbleWithOrWithoutANameBand) {
  for (const bool names : {false, true}) {
    test::ScopedSwitches on({true, names, true, names});
    for (const bool isSender : {true, false}) {
      auto a = rowArgs(TypeVoice, std::string(), isSender);
      a.voiceDuration = 5000;
      auto f = row(a);
      SCOPED_TRACE(std::string(names ? "names " : "no names ") + (isSender ? "visitor" : "other"));
      // Under a 22-point name band the bubble starts at 32 and the icon at T + 40.
      EXPECT_EQ(f->voiceIconF.y(), names ? 40 : 18);
      EXPECT_TRUE(f->bubbleViewF.contains(f->voiceIconF));
      EXPECT_GE(f->durationLabelF.top(), f->bubbleViewF.top());
      EXPECT_LE(f->durationLabelF.bottom(), f->bubbleViewF.bottom());
    }
  }
}

// Checks the two-step layout of a video row: first from the picture size in the message, then from
// the still. The width stays 150 and the height is the height-to-width ratio times 140.
TEST_F(KoxMessageFrameTest, VideoTakesItsShapeFromTheStillOnceReadElseThePictureSize) {
  test::ScopedSwitches on({true, false, true, false});
  auto& store = NoxMediaManager::sharedManager();
  QImage portrait(90, 160, QImage::Format_RGB32);
  portrait.fill(Qt::darkCyan);
  // The still is found through the video's base name, clip.jpg for clip.mp4, so it has to be saved
  // before the first case reads it. That case then goes from about 46.7 high to about 248.9.
  ASSERT_FALSE(store.saveVideoImage(platform::Image(portrait), "clip.jpg").empty());
  struct Case {
    std::string mediaPath;
    QSizeF picSize;
    double laidOut;  // before the still is read: the picture size (0 counts as 150)
    double read;     // once the reader answered
  };
  // Only the first path has a still. The others must keep their first height after the read,
  // including the 0x0 size, which counts as 150x150, and the path ending in "..", which names no
  // video.
  const Case cases[] = {
      {"/local/Chat/Video/clip.mp4", {300, 100}, 100.0 / 300 * 140, 160.0 / 90 * 140},
      {"/local/Chat/Video/other.mp4", {300, 150}, 150.0 / 300 * 140, 150.0 / 300 * 140},
      {"/local/Chat/Video/other.mp4", {0, 0}, 140, 140},
      {"/local/Chat/..", {200, 100}, 100.0 / 200 * 140, 100.0 / 200 * 140},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mediaPath);
    auto a = rowArgs(TypeVideo, std::string(), false);
    a.path = c.mediaPath;
    a.picSize = c.picSize;
    auto f = row(a);
    EXPECT_DOUBLE_EQ(f->bubbleViewF.height(), c.laidOut) << "laid out without reading a file";
    EXPECT_EQ(f->bubbleViewF.width(), 150);
    EXPECT_EQ(f->picViewF, f->bubbleViewF);
    int answers = 0;
    // The callback holds f and answers by reference, so the wait below has to finish before this
    // pass of the loop ends. It must be called exactly once even when there is no still, or a
    // caller would wait for nothing.
    KoxRowStillReader::readStill(f, [&](const std::shared_ptr<KoxMessageFrame>& r,
                                        const platform::Image&, KoxRowStillReader::Kind) {
      EXPECT_EQ(r, f);
      ++answers;
    });
    test::waitForStills(ui);
    EXPECT_EQ(answers, 1);
    EXPECT_DOUBLE_EQ(f->bubbleViewF.height(), c.read);
    // The picture fills the bubble, so the second layout has to move both rectangles together.
    EXPECT_EQ(f->picViewF, f->bubbleViewF);
  }
}

TEST_F(KoxMessageFrameTest, FixedSizeRowsAndCards) {
  test::ScopedSwitches on({true, false, true, false});
  struct Case {
    std::string_view type;
    QSizeF bubble;
  };
  for (const Case& c : {Case{TypeFile, {253, 95}}, Case{TypePicText, {253, 120}},
                        Case{TypeCustomFile, {247, 85}}, Case{TypeRobotWelcome, {260, 460}},
                        Case{TySystomCombination, {260, 230}}, Case{TypeCustom, {260, 133}}}) {
    // The content is deliberately broken JSON: these kinds have a fixed size that must not depend
    // on whether the content can be parsed.
    auto f = row(rowArgs(c.type, std::string("{not json"), false));
    EXPECT_EQ(f->bubbleViewF.size(), c.bubble) << c.type;
  }
  auto share = row(rowArgs(TypeCustom, std::string(R"({"title":"t"})"), false));
  EXPECT_EQ(share->custPictureF.size(), QSizeF(76, 76));
  EXPECT_EQ(share->custTitleF.right(), share->bubbleViewF.right() - 20);
  EXPECT_EQ(share->custContentF.bottom(), share->custPictureF.bottom());

  // A call record is a text row 20 points wider.
  const std::string call =
      R"({"template":"kox-rtcMedia","body":{"stopAction":"hangup","duration":65}})";
  // The expected text comes from the same kitUtils function with the action and duration from the
  // body, so the check holds whatever wording it returns. The 42 is the usual 22 of a text row
  // plus the extra 20.
  auto callRow = row(rowArgs(TypeCustom, call, true));
  const std::string shown = kitUtils::transferStopAction("hangup", true, 65);
  const QSizeF m = measured(shown, W, regular(16));
  EXPECT_EQ(callRow->bubbleViewF.size(), QSizeF(m.width() + 42, m.height() + 20));
  EXPECT_EQ(callRow->chatLabelF.width(), m.width() + 22);
  // With no body there is no action or duration to turn into words, and the row is as wide as the
  // plain word "hangup" needs.
  auto bare = row(rowArgs(TypeCustom, std::string(R"({"template":"kox-rtcMedia"})"), true));
  EXPECT_EQ(bare->bubbleViewF.width(), measured("hangup", W, regular(16)).width() + 42);

  auto file = row(rowArgs(TypeCustomFile, std::string(R"({"fileName":"a.pdf"})"), true));
  EXPECT_EQ(file->custFileTypeDescF.x(), file->custFilePictureF.right() + 4);
  // On this card the rectangle is used as a full-width strip, 247 wide and 36 high, 12 below the
  // file type line, not as half of a button pair.
  EXPECT_EQ(file->aduitRejectedViewF,
            QRectF(file->bubbleViewF.x(), file->custFileTypeDescF.bottom() + 12, 247, 36));
  // An empty object is enough: the card spans the whole row from the origin, with no portrait,
  // margin or name band.
  EXPECT_EQ(row(rowArgs(TypeCommodityCard, platform::Json::object(), false))->bubbleViewF,
            QRectF(0, 0, S, 112));
}

// The bubble is the card's height plus 60, plus the transport block if there is one, plus 20. With
// a description and extra info that is 98 + 60 + 63 + 20 = 241; with neither it is 85 + 60 + 20 =
// 165.
TEST_F(KoxMessageFrameTest, CommodityDetailsConstantsFollowTheCard) {
  test::ScopedSwitches on({true, false, true, false});
  auto card =
      KoxCommodityCardMessage::cardWithJson({{"description", "d"}, {"extraInfo", {"a", "b", "c"}}});
  auto described = row(rowArgs(TypeCommodityCardDetails, card, false));
  EXPECT_EQ(described->commodityViewHeightLayout, 98);
  EXPECT_EQ(described->transportDetailsHeightLayout, 63);
  EXPECT_EQ(described->bubbleViewF.height(), 158 + 63 + 20);
  EXPECT_EQ(described->contentViewLeftLayout, 64);
  EXPECT_EQ(described->contentViewWidthLayout, S - 50 - 28);
  // Content of the wrong kind must not fail; it is laid out like a card with no description and no
  // extra info.
  auto visitor = row(rowArgs(TypeCommodityCardDetails, std::string("not a card"), true));
  EXPECT_EQ(visitor->commodityViewHeightLayout, 85);
  EXPECT_EQ(visitor->bubbleViewF.height(), 145 + 20);
  // Both sides give up the same 50 points of width, so the content is equally wide. Only the left
  // edge differs: 50 + 14 = 64 on the other side and 14 for the visitor.
  EXPECT_EQ(visitor->contentViewLeftLayout, 14);
  EXPECT_EQ(visitor->contentViewWidthLayout, S - 50 - 28);
  EXPECT_FALSE(visitor->foldAndUnfold);
}

TEST_F(KoxMessageFrameTest, NoticesSystemRecallAndQueue) {
  test::ScopedSwitches on({true, false, true, false});
  const std::string notice = "客服 小王 已接入，很高兴为您服务";
  auto system = row(rowArgs(TypeSystem, notice, false));
  const QFont twelve = platform::FontAliases::shared().systemFont(12);
  // A notice wraps at S - 40, wider than the text in a bubble, and gets 10 points on top of its
  // measured height.
  EXPECT_EQ(system->cellHight, measured(notice, S - 40, twelve).height() + 10);

  for (bool sender : {true, false}) {
    // The short text fits on one line; the 120 letters without a space test the limit, where the
    // label may not get wider than S - 100 plus 10.
    for (const std::string& text : {std::string("对方撤回了一条消息"), std::string(120, 'w')}) {
      const double tw = measured(text, S - 100, regular(12)).width();
      const double lw = std::min(tw, S - 100) + 10;
      auto a = rowArgs(TypeEventQueue, text, sender);
      auto queue = row(a);
      // The label is moved 20 left of centre to make room for the 50-point title that follows it,
      // which starts 5 after the label ends.
      EXPECT_EQ(queue->chatLabelF, QRectF((S - lw) / 2 - 20, 0, lw, 22));
      EXPECT_EQ(queue->custTitleF, QRectF((S - lw) / 2 + lw - 15, 0, 50, 22));
      // Uses the measured width without the limit, unlike the label, so the two can differ for a
      // long text.
      EXPECT_EQ(queue->bubbleViewF.width(), 20 + tw);
      EXPECT_EQ(queue->headImageViewF.height(), 22);
      a.type = std::string(TypeRevoke);
      a.showTime = true;
      a.originalType = "image";
      auto recall = row(a);
      // The text is read back from the built model, since the recall row shows what the model
      // holds, which need not be the text passed in.
      const std::string shown = recall->model()->message->contentText();
      const double rw = std::min(measured(shown, S - 100, regular(12)).width(), S - 100) + 10;
      EXPECT_EQ(recall->chatLabelF, QRectF((S - rw) / 2, 30, rw, 22));
      EXPECT_EQ(recall->cellHight, 20 + 10 + 22 + 10);
      // The inner switches turn the names on for the second recall row only. They go out of scope
      // with this pass, so the next one finds its first recall label at 30 again. The name band
      // moves the label from 30 to 52 and the row must grow with it, from 62 to 84.
      test::ScopedSwitches named({true, true, true, true});
      auto below = row(a);
      EXPECT_EQ(below->chatLabelF.y(), 20 + 22 + 10);
      EXPECT_EQ(below->cellHight, below->chatLabelF.bottom() + 10) << "the label stays in its row";
    }
  }
}

// The same tags and configuration go into the layout and into the expectation, so the space
// reserved in the bubble matches what the tag view will draw.
TEST_F(KoxMessageFrameTest, TaggedTextMeasuresItsTagsWithTheDrawingConfiguration) {
  test::ScopedSwitches on({true, false, true, false});
  auto model = test::tagModel(
      "选择您要咨询的问题：",
      {"物流", "退货退款怎么申请", "发票", "😀😀😀😀😀😀😀", "   ", "6", "7", "8", "9th tag is dropped"});
  ASSERT_TRUE(model);
  const auto tags = KoxMessageFrame::textTags(*model);
  // Nine tags went in and eight may come out. The check has to stop the test, because the lines
  // below index into the list.
  ASSERT_EQ(tags.size(), 8u);
  // Text longer than the limit is cut to five characters and three dots. An emoji here takes two
  // UTF-16 units, so cutting by units would leave half of one at the end.
  EXPECT_EQ(tags[1].text.toStdString(), "退货退款怎...");
  EXPECT_EQ(tags[1].attachment, "退货退款怎么申请") << "a tap sends the whole text";
  EXPECT_EQ(tags[3].text.toStdString(), "😀😀😀😀😀...") << "pairs are never split";
  EXPECT_EQ(tags[4].text.toStdString(), "   ");
  EXPECT_EQ(tags[0].style.backgroundColor, QColor(16, 162, 243));
  const auto config = KoxMessageFrame::textTagCloudConfig();
  // The extra parentheses keep the commas inside the braces from being read as separate macro
  // arguments.
  EXPECT_EQ(config.contentInsets, (platform::EdgeInsets{8, 0, 8, 0}));

  auto f = row(rowArgs(TypeTextTag, model, false));
  const QSizeF m = measured(model->text, W, regular(16));
  const double c = platform::TagCloudView::contentHeight(tags, config, W);
  EXPECT_GT(c, 0);
  double right = 0;
  for (const QRectF& t : platform::TagCloudView::tagFrames(tags, config, W)) {
    right = std::max(right, t.right());
  }
  // The bubble encloses the text and the tags, which sit 10 in like the text.
  EXPECT_EQ(f->textTagBubbleViewF, f->bubbleViewF);
  // Text needs its width plus 22, tags only their rightmost edge plus 20, and the larger wins.
  // Text 150 wide with tags reaching 200 gives 220.
  EXPECT_EQ(f->bubbleViewF.width(), std::max(m.width() + 22, right + 20));
  EXPECT_EQ(f->bubbleViewF.height(), m.height() + 20 + c);
  // The view starts after 10 of padding, the text and another 10, and is c high, so it ends
  // exactly at the bubble's bottom. It keeps the width W the tags were wrapped for, even in a
  // narrower bubble.
  EXPECT_EQ(f->textTagViewF,
            QRectF(f->bubbleViewF.x() + 10, f->bubbleViewF.y() + m.height() + 20, W, c));
  EXPECT_EQ(f->chatLabelF,
            QRectF(f->bubbleViewF.x() + 10, f->bubbleViewF.y() + 10, m.width() + 2, m.height()));
}

TEST_F(KoxMessageFrameTest, RichTextStacksElementsAndQuotesTheEarlierMessage) {
  test::ScopedSwitches on({true, false, true, false});
  auto message = RichTextMessage::initMessageWithContent(
      "<p>第一段文字</p><img src=\"https://h/a.png\"/><p>第二段</p>");
  ASSERT_TRUE(message);
  ASSERT_GE(message->elements.size(), 2u);
  // Elements are stacked, so the widest sets the width and the heights add up. A picture or video
  // is counted as a W by W square, as its real size plays no part here.
  double rw = 0, rh = 0;
  for (const auto& e : message->elements) {
    const QSizeF s = (e->type == "img" || e->type == "video")
                         ? QSizeF(W, W)
                         : measured(e->content, W, regular(16));
    rw = std::max(rw, s.width());
    rh += s.height();
  }
  auto plain = row(rowArgs(HuvRichText, message->elements, false));
  EXPECT_EQ(plain->bubbleViewF.size(), QSizeF(rw + 20, rh + 20));
  EXPECT_EQ(plain->repliedMessageViewF, QRectF());
  // The same HTML given as text is parsed the same way.
  auto fromText = row(rowArgs(HuvRichText, std::string(message->content), false));
  EXPECT_EQ(fromText->bubbleViewF, plain->bubbleViewF);

  struct Quote {
    int type;
    std::string preview;
    double q;
  };
  // Content and file name are the same in every case, so only the type picks the preview. A quote
  // is 47 higher than its content: 18 + 47 = 65 for a line of text and 82 + 47 = 129 for type 2,
  // which has no preview text. A type with no preview of its own gets the unknown label.
  for (const Quote& c :
       {Quote{1, "短", 65}, Quote{2, "", 129}, Quote{3, "[文件] a.pdf", 65},
        Quote{4, "[视频] a.pdf", 65}, Quote{7, "[音频文件]", 65}, Quote{9, "[未知类型]", 65}}) {
    auto quoted = std::make_shared<RepliedMessageModel>();
    quoted->messageType = c.type;
    quoted->content = "短";
    quoted->fileName = "a.pdf";
    auto a = rowArgs(HuvRichText, message->elements, false);
    a.extra = quoted;
    auto f = row(a);
    EXPECT_EQ(f->repliedMessageContent, c.preview) << c.type;
    EXPECT_EQ(f->repliedMessageViewF.height(), c.q) << c.type;
    EXPECT_EQ(f->bubbleViewF.height(), rh + 20 + c.q) << c.type;
    EXPECT_EQ(f->repliedMessageContentF.height(), c.type == 2 ? 82 : 18);
  }
}

// One answer holds an element of each kind, including an unknown one, so that both the single
// heights and their sum can be checked.
TEST_F(KoxMessageFrameTest, RobotAnswerElementsAndHotIssuePages) {
  test::ScopedSwitches on({true, false, true, false});
  platform::Json questions = platform::Json::array();
  for (int i = 0; i < 7; ++i) questions.push_back("问题 " + std::to_string(i));
  questions[5] = std::string(200, 'x');  // a long question: 60 high
  auto answer = test::robotAnswer(platform::Json::array(
      {{{"type", "5"}, {"text", "<p>您好</p>"}},
       {{"type", "2"}, {"text", "k"}},
       {{"type", "7"}, {"text", "k"}},
       {{"type", "3"}, {"text", "k"}},
       {{"type", "15"}, {"text", "猜你想问"}, {"cards", questions}, {"selectPageData", 1}},
       {{"type", "16"}, {"text", "热门"}, {"cards", questions}, {"selectPageData", 9}},
       {{"type", "17"},
        {"text", "分类"},
        {"data", {{{"name", "a"}, {"topics", {"q1", "q2"}}}}},
        {"selectData", 3}},
       {{"type", "99"}}}));
  ASSERT_EQ(answer.size(), 8u);
  // Laying out the row writes contentF and the question heights into the shared elements, which is
  // why they are read through answer afterwards.
  auto f = row(rowArgs(TypeRobotCombination, answer, false));
  EXPECT_EQ(answer[1]->contentF.width, W);
  EXPECT_EQ(answer[1]->contentF.height, W);
  EXPECT_EQ(answer[2]->contentF.height, 40);
  EXPECT_EQ(answer[3]->contentF.width, 247);
  ASSERT_TRUE(answer[0]->richTextMessage);
  // A page holds five questions. Page 1 therefore starts at index 5 with the long one, 60 high,
  // followed by an ordinary one of 38, together 98.
  EXPECT_EQ(answer[4]->hotSubIssueH, (std::vector<double>{60, 38})) << "second page: 5 and 6";
  EXPECT_EQ(answer[4]->tableViewH, 98);
  EXPECT_EQ(answer[5]->hotSubIssueH.size(), 5u) << "a page past the end gives the first";
  EXPECT_TRUE(answer[6]->hotSubIssueH.empty()) << "no such category: no entries";
  EXPECT_EQ(answer[6]->contentF.height, 24 + 24 + 29) << "title at least 24, tab row 29";
  // An unknown type takes no room, so it adds nothing to the sum and the rest of the answer is
  // still shown.
  EXPECT_EQ(answer[7]->contentF.height, 0);
  double sum = 0;
  for (const auto& e : answer) sum += e->contentF.height;
  EXPECT_EQ(f->bubbleViewF.size(), QSizeF(std::max(W, 247.0) + 20, sum + 20))
      << "a file element makes the answer at least 247 wide";
  EXPECT_EQ(f->robotCombinationF.height(), sum);
  EXPECT_LE(f->hotIssueTitleF.width(), W - 26);

  const platform::Json list = questions;
  EXPECT_EQ(KoxMessageFrame::getSubIssueItem(list, 1).size(), 2u);
  // A negative page gives the first page, just as a page past the end does, so a stale page number
  // still shows questions.
  EXPECT_EQ(KoxMessageFrame::getSubIssueItem(list, -1), KoxMessageFrame::getSubIssueItem(list, 0));
  EXPECT_EQ(KoxMessageFrame::getSubIssueItem(platform::Json::array({1, 2}), 4).size(), 2u);
}

// Covers an element with both a flat list and categories. The flat list wins, so one question of
// 38 is laid out instead of the three topics, and the 29 of the tab row is not added.
TEST_F(KoxMessageFrameTest, HotIssueTitleAsShownAndFlatListOverCategories) {
  test::ScopedSwitches on({true, false, true, false});
  const platform::Json categories = {{{"name", "a"}, {"topics", {"q1", "q2", "q3"}}}};
  auto answer = test::robotAnswer(platform::Json::array(
      {{{"type", "15"}, {"text", "  "}, {"cards", {"c1"}}, {"data", categories}}}));
  auto f = row(rowArgs(TypeRobotCombination, answer, false));
  // A blank title shows the default one and is measured as such.
  auto named = test::robotAnswer(
      platform::Json::array({{{"type", "15"}, {"text", "猜你想问"}, {"cards", {"c1"}}}}));
  auto g = row(rowArgs(TypeRobotCombination, named, false));
  EXPECT_GT(f->hotIssueTitleF.width(), 0);
  EXPECT_EQ(f->hotIssueTitleF, g->hotIssueTitleF);
  // The non-empty flat list is shown: one question, no tab row.
  EXPECT_EQ(answer[0]->hotSubIssueH.size(), 1u);
  EXPECT_EQ(answer[0]->contentF.height, g->hotIssueTitleF.height() + 24 + 38);
}

// Three cards take 30 each, 90 in all, and the list adds its title and 30. The topic row has a
// fixed width of 260, and its two entries make 60 + 15 + 20 = 95.
TEST_F(KoxMessageFrameTest, RobotListsAndTopics) {
  test::ScopedSwitches on({true, false, true, false});
  auto list = row(rowArgs(TypeRobotCombinationList,
                          std::string(R"({"text":"推荐商品","cards":[{},{},{}]})"), false));
  const double th = measured("推荐商品", W, regular(16)).height();
  const double sh = 0;  // an empty subtitle takes no room
  EXPECT_EQ(list->bubbleViewF.size(), QSizeF(W + 20, th + sh + 90 + 30));
  EXPECT_EQ(list->custContentF.height(), 90);
  auto topics = row(rowArgs(TypeRobotSelectCombination,
                            std::string(R"({"text":"请选择","cards":[1,2]})"), false));
  // The factory counts cards of lists only; topic rows get their count from the screen.
  EXPECT_EQ(topics->model()->combinationNum, 0);
  EXPECT_EQ(topics->bubbleViewF.size(), QSizeF(260, 2 * 30 + 0 + 15 + 20));
  EXPECT_EQ(topics->custContentF,
            QRectF(topics->bubbleViewF.x() + 10, topics->bubbleViewF.y() + 20, 240, 60));
}

// Heights are a fixed part, the welcome text, the tags and 56. The fixed part is 172 while the
// survey is open and 110 once it is rated or submitted. SetUp does not clear the shared survey
// info, so the test empties its options again at the end.
TEST_F(KoxMessageFrameTest, SurveyTagsStarsAndBadSettings) {
  test::ScopedSwitches on({true, false, true, false});
  const double w2 = S - 32;
  const double welcome =
      measured("感谢您的咨询，请对本次服务进行评价", w2 - 20, regular(13)).height();
  const std::string open = R"({"alreadyInvestigation":"0","uniqueId":"u"})";
  struct Case {
    const char* name;
    std::string content;
    std::string extra;
    double starWidth;
    std::size_t tags;
    double height;
  };
  (void)OvraGetInvestigationInfoModel::updateWithResult(
      {{"options", platform::Json::array({{{"star", 2}}})}});
  // The stars share the width w2 evenly, and a count of 0 must give width 0 rather than a division
  // by zero. Tags show only for the rated survey, whose star 2 comes from the shared info set
  // above. They stand two to a row, so three need two rows: 2 x (12 + 30) = 84.
  const Case cases[] = {
      {"open, no options", test::surveySettings(5, false), open, w2 / 5, 0, 172 + welcome + 56},
      {"open, star 0 chosen", test::surveySettings(5, true, {"a", "b", "c"}), open, w2 / 5, 0,
       172 + welcome + 56},
      {"rated: star 2 of the shared info", test::surveySettings(5, true, {"a", "b", "c"}),
       R"({"alreadyInvestigation":"1"})", w2 / 5, 3, 110 + welcome + 84 + 56},
      {"submitted", test::surveySettings(3, false), R"({"alreadyInvestigation":"-1"})", w2 / 3, 0,
       110 + welcome + 56},
      {"no stars", test::surveySettings(0, false), open, 0, 0, 172 + welcome + 56},
      {"not json", "{{{", "also not json", 0, 0, 172 + 0 + 56},
  };
  for (const Case& c : cases) {
    auto a = rowArgs(TypeInvestigation, c.content, false);
    a.extra = c.extra;
    auto f = row(a);
    EXPECT_DOUBLE_EQ(f->satisfactionStarWidth, c.starWidth) << c.name;
    EXPECT_EQ(f->tabBarFrame.size(), c.tags) << c.name;
    // Settings that can't be parsed have no welcome text, so the title height is left out here and
    // counted as 0 in the total. The conversion to std::string compares the characters, not two
    // pointers.
    if (std::string(c.name) != "not json") {
      EXPECT_EQ(f->satisfactionTitleHeight, welcome) << c.name;
    }
    EXPECT_DOUBLE_EQ(f->bubbleViewF.height(), c.height) << c.name;
    EXPECT_EQ(f->bubbleViewF.topLeft(), QPointF(0, 0));
  }
  // The chosen star names tags out of range: none.
  (void)OvraGetInvestigationInfoModel::updateWithResult(
      {{"options", platform::Json::array({{{"star", 9}}})}});
  auto a = rowArgs(TypeInvestigation, test::surveySettings(5, true, {"a"}), false);
  a.extra = std::string(R"({"alreadyInvestigation":"1"})");
  auto outOfRange = row(a);
  // The star itself is kept as given, but with settings for five stars there is no ninth set of
  // tags, so the list stays empty and takes no height.
  EXPECT_EQ(outOfRange->satisfactionSelectStar, 9);
  EXPECT_TRUE(outOfRange->tabBarFrame.empty());
  EXPECT_EQ(outOfRange->satisfactionSelectStarTagHeight, 0);
  // No shared options: star 0.
  (void)OvraGetInvestigationInfoModel::updateWithResult({{"options", platform::Json::array()}});
  // The arguments are unchanged; only the shared info differs, so the row has to be built again
  // after each update to pick up the star.
  auto none = row(a);
  EXPECT_EQ(none->satisfactionSelectStar, 0);

  (void)OvraGetInvestigationInfoModel::updateWithResult(
      {{"options", platform::Json::array({{{"star", 1}}})}});
  auto tagged = row(a);
  ASSERT_EQ(tagged->tabBarFrame.size(), 1u);
  const auto& t = *tagged->tabBarFrame[0];
  EXPECT_FLOAT_EQ(t.x, 25);
  EXPECT_FLOAT_EQ(t.y, 12);
  // The frame stores floats, so the expected width is cast as well and compared with float
  // precision. For S = 375, w2 is 343 and a tag is 137 wide.
  EXPECT_FLOAT_EQ(t.w, static_cast<float>((w2 - 69) / 2));
  EXPECT_FLOAT_EQ(t.h, 30);
  // A rerun keeps the visitor's chosen tags and recomputes the frames.
  tagged->tabBarSelect = {"a"};
  // setModel runs the whole layout again on the same row. The chosen tags have to survive it,
  // while the frames must be replaced and not added to, so there is still one.
  tagged->setModel(tagged->model());
  EXPECT_EQ(tagged->tabBarSelect, (std::vector<std::string>{"a"}));
  EXPECT_EQ(tagged->tabBarFrame.size(), 1u);
  (void)OvraGetInvestigationInfoModel::updateWithResult({{"options", platform::Json::array()}});
}

TEST_F(KoxMessageFrameTest, ARowIsLaidOutForTheWidthItIsGivenNotTheScreens) {
  const std::string text = std::string(60, 'x') + " 您好，请问有什么可以帮您？";
  for (bool sender : {true, false}) {
    SCOPED_TRACE(sender);
    auto f = row(rowArgs(TypeText, std::string(text), sender));
    EXPECT_EQ(f->layoutWidth(), S);
    const double narrowHeight = f->cellHight;
    // The widths go up, down and up again so that anything left from a wider or narrower layout
    // would show. The last one differs from S, which the check after the loop relies on.
    for (double width : {500.0, 320.0, 640.0}) {
      f->layoutForWidth(width);
      EXPECT_EQ(f->layoutWidth(), width);
      // The text limit follows the given width, less 140: 360 for a row of 500 and 180 for one of
      // 320.
      const QSizeF m = measured(text, width - 140, regular(16));
      EXPECT_EQ(f->bubbleViewF.size(), QSizeF(m.width() + 22, m.height() + 20));
      EXPECT_LE(f->bubbleViewF.right(), width);
      if (sender) {
        EXPECT_EQ(f->headImageViewF.x(), width - 50);
      }
    }
    // A model set again keeps the width the row was given.
    f->setModel(f->model());
    EXPECT_EQ(f->layoutWidth(), 640);
    f->layoutForWidth(S);
    // Back at the first width the height must be the same as at the start, so repeated layouts add
    // nothing up.
    EXPECT_EQ(f->cellHight, narrowHeight);
  }
}

TEST_F(KoxMessageFrameTest, HandleImageKeepsTheAspectRatio) {
  const QSizeF screen = platform::ScreenProfile::main().size();
  // Without a width there is no ratio to keep. The result is Qt's default QSizeF, which is invalid
  // at -1 by -1 and not 0x0.
  EXPECT_EQ(KoxMessageFrame::handleImage({0, 10}), QSizeF());
  // The longer side is set from the screen and the other follows the ratio: a tall picture gets
  // 0.22 of the screen's height and, at 1:4, a quarter of that as width; a wide one gets 0.38 of
  // the screen's width.
  const QSizeF tall = KoxMessageFrame::handleImage({100, 400});
  EXPECT_DOUBLE_EQ(tall.height(), 0.22 * screen.height());
  EXPECT_DOUBLE_EQ(tall.width(), 0.22 * screen.height() / 4);
  const QSizeF wide = KoxMessageFrame::handleImage({1000, 100});
  EXPECT_DOUBLE_EQ(wide.width(), 0.38 * screen.width());
  EXPECT_DOUBLE_EQ(wide.height(), 0.038 * screen.width());
}

}  // namespace
}  // namespace ovra

// What one hostile message costs a row: past the row caps a rich, robot or card row lays out
// nothing more, says it was cut, and keeps the message whole. The work a layout does is read
// from the layout's own counters (elements and texts laid out, their units), so a message a
// hundred times larger past a cap must cost exactly as much as one just past it; so must a
// hot-issue list whose questions are a hundred thousand characters long. A system notice is cut
// as the rows' texts are and says so under its label.
#include <gtest/gtest.h>

#include <QDir>
#include <QFontMetricsF>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OvraClientKit/Chat/Model/KoxElementLayout.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxRowLimits.h"
#include "OvraClientKit/Chat/Model/KoxRowText.h"
#include "OvraClientKit/Chat/Model/KoxRowTexts.h"
#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"
#include "OvraClientKit/Chat/View/cell/NoxChatSystemCell.h"
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Robot/OSRobotCombinationCell.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/CombinationMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/KoxCommodityCardMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/RichTextMessage.h"
#include "platform/foundation/Json.h"
#include "platform/ui/Label.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/kit-rows/RowFixtures.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra {
namespace {

using platform::Json;
using Rich = std::vector<std::shared_ptr<RichTextMessage>>;

Rich richElements(const std::string& type, std::size_t n, const std::string& text) {
  Rich out;
  for (std::size_t i = 0; i < n; ++i) {
    auto e = std::make_shared<RichTextMessage>();
    e->type = type;
    e->content = text;
    e->urlPath = type == "a" ? "javascript:alert(" + std::to_string(i) + ")" : "/p.png";
    out.push_back(std::move(e));
  }
  return out;
}

Json answerOf(const char* type, std::size_t n) {
  Json list = Json::array();
  for (std::size_t i = 0; i < n; ++i) {
    list.push_back(
        {{"type", type},
         {"text", std::string(type) == "5" ? "<p>第" + std::to_string(i) + "条</p>" : "k"}});
  }
  return list;
}

// One payload of a kind, made n units large.
struct Payload {
  const char* name;
  std::function<NoxMessageHelper::FrameArgs(std::size_t n)> make;
  std::size_t justPast;  // n just past the cap that applies
};

KoxMessageFrame::LayoutWork workOf(const std::function<void()>& layOut) {
  const auto before = KoxMessageFrame::layoutWork();
  layOut();
  const auto after = KoxMessageFrame::layoutWork();
  return {after.elements - before.elements, after.texts - before.texts,
          after.textUnits - before.textUnits};
}

class RowCapsTest : public ::testing::Test {
 protected:
  void SetUp() override { NoxMediaManager::sharedManager().resetForTesting(); }
  test::UiTestDriver ui;
  test::ScopedSandbox sandbox;
};

const std::vector<Payload>& payloads() {
  static const std::vector<Payload> all = {
      {"robot text elements",
       [](std::size_t n) {
         return test::rowArgs(TypeRobotCombination, test::robotAnswer(answerOf("5", n)), false);
       },
       KoxRowLimits::kMaxElements + 1},
      {"robot pictures",
       [](std::size_t n) {
         return test::rowArgs(TypeRobotCombination, test::robotAnswer(answerOf("2", n)), false);
       },
       KoxRowLimits::kMaxPictures + 1},
      {"rich links to javascript:",
       [](std::size_t n) {
         return test::rowArgs(HuvRichText,
                              richElements("a", n, "<a href='javascript:x'>点这里</a>"), false);
       },
       KoxRowLimits::kMaxElements + 1},
      {"rich table rows",
       [](std::size_t n) {
         return test::rowArgs(HuvRichText, richElements("tr", n, "一行 | 二列 | 13812345678"),
                              false);
       },
       KoxRowLimits::kMaxTableRows + 1},
      {"rich text past the message's text budget",
       [](std::size_t n) {
         return test::rowArgs(HuvRichText, richElements("text", n, std::string(2000, 'x')), false);
       },
       KoxRowLimits::kMaxMessageTextUnits / 2000 + 1},
      {"one long text of links",
       [](std::size_t n) {
         std::string text;
         // 25 units a link.
         for (std::size_t i = 0; i < n; ++i) {
           text += "https://a.example.com/" + std::to_string(10 + i % 90) + " ";
         }
         return test::rowArgs(TypeText, text, false);
       },
       KoxRowLimits::kMaxTextUnits / 25 + 1},
      {"card extra info",
       [](std::size_t n) {
         Json lines = Json::array();
         for (std::size_t i = 0; i < n; ++i) lines.push_back({{"name", "行"}, {"value", i}});
         return test::rowArgs(TypeCommodityCardDetails,
                              KoxCommodityCardMessage::cardWithJson({{"extraInfo", lines}}), false);
       },
       KoxRowLimits::kMaxCardExtraInfo + 1},
  };
  return all;
}

TEST_F(RowCapsTest, PastACapARowCostsNoMoreAndSaysItWasCut) {
  for (const Payload& p : payloads()) {
    SCOPED_TRACE(p.name);
    std::shared_ptr<KoxMessageFrame> near, far;
    const auto nearWork = workOf([&] { near = test::row(p.make(p.justPast)); });
    const auto farWork = workOf([&] { far = test::row(p.make(p.justPast * 100)); });
    EXPECT_EQ(farWork.elements, nearWork.elements);
    EXPECT_EQ(farWork.texts, nearWork.texts);
    EXPECT_EQ(farWork.textUnits, nearWork.textUnits);
    EXPECT_LE(nearWork.elements, KoxRowLimits::kMaxElements + KoxRowLimits::kMaxTableRows);
    EXPECT_LE(nearWork.textUnits, KoxRowLimits::kMaxMessageTextUnits);
    for (const auto& frame : {near, far}) {
      EXPECT_TRUE(frame->isCut());
      ASSERT_TRUE(frame->cutNoticeText());
      EXPECT_EQ(frame->cutNoticeText()->text().string(),
                QString::fromUtf8(KoxRowLimits::kCutNotice));
      EXPECT_TRUE(frame->bubbleViewF.contains(frame->cutNoticeF)) << "inside its bubble";
      EXPECT_GE(frame->cellHight, frame->cutNoticeF.bottom());
      EXPECT_LE(frame->shownRichElements().size() + frame->shownAnswerElements().size(),
                KoxRowLimits::kMaxElements + KoxRowLimits::kMaxTableRows);
    }
  }
}

TEST_F(RowCapsTest, UnderTheCapsNothingIsCutAndTheMessageStaysWhole) {
  for (const Payload& p : payloads()) {
    SCOPED_TRACE(p.name);
    auto args = p.make(p.justPast - 1);
    const auto frame = test::row(args);
    EXPECT_FALSE(frame->isCut());
    EXPECT_FALSE(frame->cutNoticeText());
    EXPECT_TRUE(frame->cutNoticeF.isEmpty());
  }
  // A cut message is kept whole in its record: only what the row shows stops.
  auto answer = test::robotAnswer(answerOf("5", 1000));
  auto frame = test::row(test::rowArgs(TypeRobotCombination, answer, false));
  ASSERT_NE(frame->model()->message->contentListOf<CombinationMessage>(), nullptr);
  EXPECT_EQ(frame->model()->message->contentListOf<CombinationMessage>()->size(), 1000u);
  EXPECT_EQ(frame->shownAnswerElements().size(), KoxRowLimits::kMaxElements);
}

TEST_F(RowCapsTest, TheRobotCellDrawsOnlyWhatItsRowShows) {
  auto frame =
      test::row(test::rowArgs(TypeRobotCombination, test::robotAnswer(answerOf("2", 5000)), false));
  auto* cell = ui.root().addSubview(std::make_unique<OSRobotCombinationCell>());
  cell->setFrame(QRectF(0, 0, test::screenWidth(), frame->cellHight));
  cell->setModelFrame(frame);
  ui.drain();
  EXPECT_EQ(cell->subContentView()->subviews().size(), KoxRowLimits::kMaxPictures);
  ASSERT_NE(cell->cutNoticeLabel(), nullptr);
  EXPECT_FALSE(cell->cutNoticeLabel()->isHidden());
  EXPECT_EQ(cell->cutNoticeLabel()->frame(), frame->cutNoticeF);
}

TEST_F(RowCapsTest, HotIssueEntriesStopAtTheirCap) {
  Json cards = Json::array();
  for (int i = 0; i < 100000; ++i) cards.push_back("问题" + std::to_string(i));
  auto answer = test::robotAnswer(Json::array({{{"type", "15"}, {"cards", cards}}}));
  ASSERT_EQ(answer.size(), 1u);
  EXPECT_EQ(KoxElementLayout::hotIssueEntries(*answer[0]).size(),
            KoxRowLimits::kMaxHotIssueEntries);
  answer[0]->selectPageData = 50000;  // far past the entries shown: the first page
  auto frame = test::row(test::rowArgs(TypeRobotCombination, answer, false));
  EXPECT_EQ(answer[0]->hotSubIssueH.size(), KoxMessageFrame::kHotIssuePageSize);
}

TEST_F(RowCapsTest, HotIssueQuestionsAndTitlesAreMeasuredUpToTheirCap) {
  // Five questions and a title of n characters each (Chinese and Latin mixed).
  const auto answerOfLength = [](std::size_t n) {
    std::string text;
    for (std::size_t i = 0; i < n / 3 + 1; ++i) text += "退货a";
    text = QString::fromStdString(text).left(static_cast<qsizetype>(n)).toStdString();
    Json cards = Json::array();
    for (int i = 0; i < 5; ++i) cards.push_back(text);
    return test::robotAnswer(Json::array({{{"type", "15"}, {"text", text}, {"cards", cards}}}));
  };
  const std::size_t cap = KoxRowLimits::kMaxHotIssueQuestionUnits;
  std::shared_ptr<KoxMessageFrame> near, far;
  auto nearAnswer = answerOfLength(cap + 1);
  auto farAnswer = answerOfLength(100000);
  const auto nearWork =
      workOf([&] { near = test::row(test::rowArgs(TypeRobotCombination, nearAnswer, false)); });
  const auto farWork =
      workOf([&] { far = test::row(test::rowArgs(TypeRobotCombination, farAnswer, false)); });
  EXPECT_EQ(farWork.texts, nearWork.texts);
  EXPECT_EQ(farWork.textUnits, nearWork.textUnits);
  EXPECT_LE(farWork.textUnits, 6 * cap) << "five questions and the title";
  // Both are long questions: two lines each, whatever their length.
  EXPECT_EQ(farAnswer[0]->hotSubIssueH, nearAnswer[0]->hotSubIssueH);
  EXPECT_EQ(farAnswer[0]->hotSubIssueH, std::vector<double>(5, 60));
  EXPECT_EQ(far->hotIssueTitleF, near->hotIssueTitleF);
  // What a question shows stops at the cap; the question itself stays whole.
  const Json& question = farAnswer[0]->cards[0];
  EXPECT_EQ(QString::fromStdString(KoxMessageFrame::hotIssueShownText(question)).size(),
            static_cast<qsizetype>(cap));
  EXPECT_EQ(QString::fromStdString(KoxMessageFrame::hotIssueEntryText(question)).size(), 100000);
  // A short question is shown as it is.
  EXPECT_EQ(KoxMessageFrame::hotIssueShownText(Json("如何退货？")), "如何退货？");
}

TEST_F(RowCapsTest, ASystemNoticeOfAQuarterMebibyteOfDigitsShowsItsBeginningWrappedAndTheCut) {
  std::string digits;
  while (digits.size() < std::size_t{256} * 1024) digits += "1234567890";
  auto frame = test::row(test::rowArgs(TypeSystem, digits, false));
  EXPECT_TRUE(frame->isCut());
  const auto text = frame->messageText();
  ASSERT_TRUE(text);
  const QString shown = text->text().string();
  // Compared as sizes and prefixes: a failure would print a quarter of a megabyte.
  EXPECT_EQ(shown.size(), static_cast<qsizetype>(KoxRowLimits::kMaxTextUnits));
  EXPECT_TRUE(digits.starts_with(shown.toStdString())) << "its beginning";
  EXPECT_TRUE(frame->model()->message->contentText() == digits) << "the record stays whole";

  // The digits fill each line of the label to its width, one line after the other.
  const platform::TextLayout& layout = *text->layout();
  const double width = frame->chatLabelF.width();
  EXPECT_LE(layout.width(), width);
  const double digit = QFontMetricsF(text->style().font).horizontalAdvance(QStringLiteral("0"));
  const std::vector<platform::TextRange> lines = layout.lineRanges();
  EXPECT_GE(static_cast<double>(lines.size()), shown.size() * digit / width);
  std::size_t next = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lines[i].location, next);
    next = lines[i].location + lines[i].length;
    const auto rects = layout.rectsForRange(lines[i]);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_LE(rects[0].width(), layout.width());
    if (i + 1 < lines.size()) {
      EXPECT_GT(rects[0].width(), layout.width() - 2 * digit);
    }
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_EQ(next, static_cast<std::size_t>(shown.size()));

  // The label is as tall as what it shows measures, and the cut notice is centred under it.
  const QSizeF measured =
      test::measured(shown.toStdString(), test::screenWidth() - 40, KoxRowTexts::systemFont(12));
  EXPECT_DOUBLE_EQ(frame->chatLabelF.height(), std::trunc(measured.height()) + 3);
  ASSERT_TRUE(frame->cutNoticeText());
  EXPECT_EQ(frame->cutNoticeText()->text().string(), QString::fromUtf8(KoxRowLimits::kCutNotice));
  EXPECT_GE(frame->cutNoticeF.top(), frame->chatLabelF.bottom());
  EXPECT_NEAR(frame->cutNoticeF.center().x(), test::screenWidth() / 2, 1);
  EXPECT_GE(frame->cutNoticeF.width(), frame->cutNoticeText()->size().width());
  EXPECT_GE(frame->cellHight, frame->cutNoticeF.bottom());

  ui.root().setBackgroundColor(QColor(243, 244, 246));
  auto* cell = ui.root().addSubview(std::make_unique<NoxChatSystemCell>());
  cell->setFrame(QRectF(0, 0, test::screenWidth(), frame->cellHight));
  cell->setMessageF(frame);
  ui.drain();
  ui.layout();
  EXPECT_EQ(cell->contentLabel()->frame(), frame->chatLabelF);
  EXPECT_EQ(cell->contentLabel()->text(), shown);
  ASSERT_NE(cell->cutNoticeLabel(), nullptr);
  EXPECT_FALSE(cell->cutNoticeLabel()->isHidden());
  EXPECT_EQ(cell->cutNoticeLabel()->frame(), frame->cutNoticeF);
  EXPECT_EQ(cell->cutNoticeLabel()->text(), QString::fromUtf8(KoxRowLimits::kCutNotice));
  // The whole row, from the notice's first digits to the cut notice under it.
  QDir().mkpath(QStringLiteral(OVRA_SCREENS_DIR "/rows"));
  EXPECT_TRUE(ui.savePng(QStringLiteral(OVRA_SCREENS_DIR "/rows/system-notice-cut.png"), cell, 1));

  // A notice within the caps is shown whole and not cut.
  auto whole = test::row(test::rowArgs(TypeSystem, digits.substr(0, 5000), false));
  EXPECT_FALSE(whole->isCut());
  EXPECT_FALSE(whole->cutNoticeText());
  EXPECT_TRUE(whole->cutNoticeF.isEmpty());
  EXPECT_EQ(whole->messageText()->text().string().size(), 5000);
  EXPECT_DOUBLE_EQ(whole->cellHight, whole->chatLabelF.height() - 3 + 10);
}

}  // namespace
}  // namespace ovra

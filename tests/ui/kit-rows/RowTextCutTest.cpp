// A row text past the row's unit cap shows its beginning and the cut notice, whatever it
// holds and whichever row lays it out: the text row, the tagged-text row (its tags kept), a
// rich text's "text", "tr" and "a" elements, a robot answer's rich text and the placeholder of
// an unsupported row. Just inside the cap the same text shows whole with no notice. The row
// is as tall as what it shows measures, and its cell draws that text.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OvraClientKit/Category/KitTextEngine.h"
#include "OvraClientKit/Chat/Model/KoxRowLimits.h"
#include "OvraClientKit/Chat/Model/KoxRowText.h"
#include "OvraClientKit/Chat/Model/KoxRowTexts.h"
#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageTextCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageTextTagCell.h"
#include "OvraClientKit/Chat/View/chatBox/NoxFaceManager.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/RichTextMessage.h"
#include "platform/foundation/Json.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/RichLabel.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/kit-rows/RowFixtures.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra {
namespace {

using platform::Json;
using Frame = std::shared_ptr<KoxMessageFrame>;
using platform::View;

constexpr std::size_t kCap = KoxRowLimits::kMaxTextUnits;
// How far under the cap a cut may stop: the marks of the cells left empty after it in its
// row and of the table's end, a character, a line break.
constexpr std::size_t kSlack = 16;

// Chinese text of n characters, in sentences.
std::string chinese(std::size_t n) {
  static const QString sentence = QStringLiteral("您好，您的订单已经发出，请注意查收。");
  QString out;
  while (static_cast<std::size_t>(out.size()) < n) out += sentence;
  return out.left(static_cast<qsizetype>(n)).toStdString();
}

// A table of three columns holding about n characters, 40 to a cell.
std::string tableOf(std::size_t n) {
  std::string out = "<table border=1>";
  for (std::size_t held = 0; held < n;) {
    out += "<tr>";
    for (int c = 0; c < 3; ++c, held += 40) out += "<td>" + chinese(40) + "</td>";
    out += "</tr>";
  }
  return out + "</table>";
}

// The same table in one cell: the cap falls in its only row.
std::string oneCellOf(std::size_t n) {
  return "<table><tr><td>" + chinese(n) + "</td></tr></table>";
}

// The cut's characters without the marks of the empty cells and table ends after them.
QString beginningOf(const QString& cut) {
  qsizetype end = cut.size();
  while (end > 0 && (cut.at(end - 1) == QChar(0xFDD0) || cut.at(end - 1) == QChar(0xFDD1))) --end;
  return cut.left(end);
}

// One way a text reaches the cap: the row it makes and the shown text of that row.
struct Path {
  const char* name;
  std::function<Frame(const std::string& html)> row;
  std::function<std::shared_ptr<const KoxRowText>(const KoxMessageFrame&)> shown;
  // The height the row gives the shown text.
  std::function<double(const KoxMessageFrame&)> heightGiven;
};

std::shared_ptr<RichTextMessage> element(const std::string& type, const std::string& content) {
  auto e = std::make_shared<RichTextMessage>();
  e->type = type;
  e->content = content;
  if (type == "a") e->urlPath = "https://help.example.com/a";
  return e;
}

std::vector<Path> paths() {
  const auto messageText = [](const KoxMessageFrame& f) { return f.messageText(); };
  const auto labelHeight = [](const KoxMessageFrame& f) { return f.chatLabelF.height(); };
  const auto firstRich = [](const KoxMessageFrame& f) {
    return f.elementText(*f.shownRichElements().at(0));
  };
  const auto firstRichHeight = [](const KoxMessageFrame& f) {
    return f.shownRichElements().at(0)->contentF.height;
  };
  const auto richRow = [](const char* type) {
    return [type](const std::string& html) {
      return test::row(test::rowArgs(
          HuvRichText, std::vector<std::shared_ptr<RichTextMessage>>{element(type, html)}, false));
    };
  };
  return {
      {"a text row",
       [](const std::string& html) { return test::row(test::rowArgs(TypeText, html, false)); },
       messageText, labelHeight},
      {"the visitor's text row",
       [](const std::string& html) { return test::row(test::rowArgs(TypeText, html, true)); },
       messageText, labelHeight},
      {"a tagged-text row",
       [](const std::string& html) {
         return test::row(
             test::rowArgs(TypeTextTag, test::tagModel(html, {"查物流", "退换货"}), false));
       },
       messageText, labelHeight},
      {"a rich text's text element", richRow("text"), firstRich, firstRichHeight},
      {"a rich text's table row", richRow("tr"), firstRich, firstRichHeight},
      {"a rich text's link", richRow("a"), firstRich, firstRichHeight},
      {"a robot answer's rich text",
       [](const std::string& html) {
         // The markup reaches the text element as text, written escaped in the answer.
         QString escaped = QString::fromStdString(html).toHtmlEscaped();
         return test::row(test::rowArgs(
             TypeRobotCombination,
             test::robotAnswer(Json::array({{{"type", "5"}, {"text", escaped.toStdString()}}})),
             false));
       },
       [](const KoxMessageFrame& f) {
         return f.elementText(*f.shownPartsOf(*f.shownAnswerElements().at(0)).at(0));
       },
       [](const KoxMessageFrame& f) {
         return f.shownPartsOf(*f.shownAnswerElements().at(0)).at(0)->contentF.height;
       }},
  };
}

// Saves the first (or last) 640 points of a cell as rows/<state>.png.
bool saveScreen(test::UiTestDriver& ui, platform::View* cell, double height, bool end,
                const QString& state) {
  QDir().mkpath(QStringLiteral(OVRA_SCREENS_DIR "/rows"));
  View* parent = cell->superview();
  auto* screen =
      ui.root().addSubview(std::make_unique<View>(QRectF(0, 0, test::screenWidth(), 640)));
  screen->setClipsToBounds(true);
  screen->setBackgroundColor(QColor(243, 244, 246));
  screen->addSubview(cell);
  cell->setFrame(QRectF(0, end ? 640 - height : 0, test::screenWidth(), height));
  ui.drain();
  ui.layout();
  const bool saved = ui.savePng(QStringLiteral(OVRA_SCREENS_DIR "/rows/") + state + ".png", screen);
  parent->addSubview(cell);
  screen->removeFromSuperview();
  return saved;
}

class RowTextCutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NoxMediaManager::sharedManager().resetForTesting();
    NoxFaceManager::resetForTesting();
  }
  test::UiTestDriver ui;
  test::ScopedSandbox sandbox;
};

TEST_F(RowTextCutTest, ATablePastTheCapShowsItsBeginningInEveryRowThatLaysItOut) {
  struct Text {
    const char* name;
    std::string html;
    bool cut;
  };
  const std::vector<Text> texts = {
      {"a table of 10,200 characters", tableOf(10200), true},
      {"one cell of 10,200 characters", oneCellOf(10200), true},
      {"a text, then a table past the cap", "<p>" + chinese(300) + "</p>" + tableOf(10200), true},
      {"a table of 9,600 characters", tableOf(9600), false},
      {"one cell of 9,990 characters", oneCellOf(9990), false},
  };
  for (const Path& path : paths()) {
    for (const Text& t : texts) {
      SCOPED_TRACE(std::string(path.name) + ", " + t.name);
      const QString whole = KitTextEngine::importHtml(t.html).string();
      const Frame frame = path.row(t.html);
      ASSERT_TRUE(frame);
      const auto shown = path.shown(*frame);
      ASSERT_TRUE(shown);
      const QString text = shown->text().string();
      EXPECT_EQ(frame->isCut(), t.cut);
      EXPECT_EQ(frame->cutNoticeText() != nullptr, t.cut);
      if (!t.cut) {
        EXPECT_EQ(text, whole) << "whole";
        EXPECT_TRUE(frame->cutNoticeF.isEmpty());
        continue;
      }
      EXPECT_LE(shown->text().length(), kCap);
      EXPECT_GE(shown->text().length() + kSlack, kCap) << "as much as the cap allows";
      EXPECT_TRUE(whole.startsWith(beginningOf(text))) << "the text's beginning";
      // Measured and given room as what it shows: a bubble of many lines, not an empty one.
      EXPECT_GT(shown->size().height(), 50 * 22.0);
      EXPECT_DOUBLE_EQ(path.heightGiven(*frame), shown->size().height());
      EXPECT_TRUE(frame->bubbleViewF.contains(frame->cutNoticeF));
      EXPECT_GE(frame->cellHight, frame->cutNoticeF.bottom());
    }
  }
}

TEST_F(RowTextCutTest, TheTaggedTextRowKeepsItsTagsAndItsBubbleHoldsTheNotice) {
  for (const std::string& text : {tableOf(10200), chinese(12000)}) {
    const auto frame =
        test::row(test::rowArgs(TypeTextTag, test::tagModel(text, {"查物流", "退换货"}), false));
    ASSERT_TRUE(frame->isCut());
    EXPECT_GT(frame->textTagViewF.height(), 0);
    EXPECT_GE(frame->textTagViewF.top(), frame->chatLabelF.bottom());
    EXPECT_GE(frame->cutNoticeF.top(), frame->textTagViewF.bottom() - 8) << "under the tags";
    // The cell draws its bubble at textTagBubbleViewF.
    EXPECT_TRUE(frame->textTagBubbleViewF.contains(frame->cutNoticeF));
    EXPECT_TRUE(frame->textTagBubbleViewF.contains(frame->chatLabelF));
  }
  // Where a long tagged text stops: its tags, then the notice, in the bubble.
  const auto frame = test::row(
      test::rowArgs(TypeTextTag, test::tagModel(chinese(12000), {"查物流", "退换货"}), false));
  auto* cell = ui.root().addSubview(std::make_unique<NoxChatMessageTextTagCell>());
  cell->setFrame(QRectF(0, 0, test::screenWidth(), frame->cellHight));
  cell->setModelFrame(frame);
  ui.drain();
  EXPECT_EQ(cell->bubbleView()->frame(), frame->textTagBubbleViewF);
  EXPECT_TRUE(saveScreen(ui, cell, frame->cellHight, true, "text-tag-cut-end"));
}

TEST_F(RowTextCutTest, AnEmojiPlaceholderPastTheCapShowsItsBeginningWithItsPictures) {
  const QFont& font = test::regular(16);
  const auto shownOf = [&](const std::string& text) {
    return NoxFaceManager::transferMessageString(text, font, Qt::black,
                                                 KitTextEngine::lineHeight(font))
        .string();
  };
  const std::string piece = "好的[微笑]收到😀谢谢[OK]👍🏽";
  std::string body;
  for (int i = 0; i < 1000; ++i) body += piece;
  // Letters before it put the cap between a thumb and its skin tone.
  const QString bodyShown = shownOf(body);
  const qsizetype tone =
      bodyShown.lastIndexOf(QStringLiteral("🏽"), static_cast<qsizetype>(kCap));
  ASSERT_GT(tone, 0);
  const std::string text = std::string(kCap - static_cast<std::size_t>(tone), 'x') + body;
  const QString whole = shownOf(text);
  ASSERT_EQ(whole.mid(static_cast<qsizetype>(kCap), 2), QStringLiteral("🏽"));

  const auto shown = KoxRowTexts::emojiText(text, Qt::black, test::textWidth());
  EXPECT_TRUE(shown->isCut());
  const QString cut = shown->text().string();
  EXPECT_TRUE(whole.startsWith(cut));
  EXPECT_EQ(cut.size(), static_cast<qsizetype>(kCap) - 2) << "the thumb goes with its tone";
  EXPECT_GT(shown->text().attachments().size(), 100u);

  std::string inside;
  for (int i = 0; i < 500; ++i) inside += piece;
  EXPECT_FALSE(KoxRowTexts::emojiText(inside, Qt::black, test::textWidth())->isCut());
}

TEST_F(RowTextCutTest, ACutTableRowDrawsItsBeginningAndTheNotice) {
  const std::string html = "<p>以下是您近期的订单：</p>" + tableOf(10200);
  const Frame frame = test::row(test::rowArgs(TypeText, html, false));
  ASSERT_TRUE(frame->isCut());
  ui.root().setBackgroundColor(QColor(243, 244, 246));
  auto* cell = ui.root().addSubview(std::make_unique<NoxChatMessageTextCell>());
  cell->setFrame(QRectF(0, 0, test::screenWidth(), frame->cellHight));
  cell->setModelFrame(frame);
  ui.drain();
  ui.layout();
  EXPECT_EQ(cell->chatLabel()->attributedText().string(), frame->messageText()->text().string());
  EXPECT_GE(frame->messageText()->text().length() + kSlack, kCap) << "the table's beginning";
  EXPECT_GT(cell->chatLabel()->frame().height(), 50 * 22.0);
  ASSERT_NE(cell->cutNoticeLabel(), nullptr);
  EXPECT_FALSE(cell->cutNoticeLabel()->isHidden());
  EXPECT_EQ(cell->cutNoticeLabel()->frame(), frame->cutNoticeF);
  // The row's first and last screens: the table's beginning, and where it stops.
  EXPECT_TRUE(saveScreen(ui, cell, frame->cellHight, false, "text-table-cut-start"));
  EXPECT_TRUE(saveScreen(ui, cell, frame->cellHight, true, "text-table-cut-end"));
}

// A table as an office program writes it: three columns, a header row, cell paragraphs.
std::string officeTable(bool fixedWidths) {
  const std::string td = fixedWidths ? "<td width=189 valign=top style='border:solid windowtext "
                                       "1.0pt;padding:0cm 5.4pt 0cm 5.4pt'>"
                                     : "<td valign=top style='padding:0cm 5.4pt 0cm 5.4pt'>";
  const auto row = [&](const char* a, const char* b, const char* c) {
    return "<tr>" + td + "<p class=MsoNormal>" + a + "</p></td>" + td + "<p class=MsoNormal>" + b +
           "</p></td>" + td + "<p class=MsoNormal>" + c + "</p></td></tr>";
  };
  return "<p class=MsoNormal>您好，以下是您的订单：</p><table class=MsoTableGrid border=1 "
         "cellspacing=0 cellpadding=0 style='border-collapse:collapse;border:none'>" +
         row("<b>订单号</b>", "<b>商品</b>", "<b>状态</b>") + row("1024", "蓝牙耳机", "已发货") +
         row("1025", "手机壳（黑色）", "待付款") + row("1026", "充电线", "已签收") + "</table>";
}

// Where a row text's layout draws when nothing clips it, from its origin.
QRectF inkOf(const platform::TextLayout& layout) {
  QImage image(static_cast<int>(test::screenWidth()) * 2,
               static_cast<int>(std::ceil(layout.usedSize().height())) * 2 + 8,
               QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    painter.scale(2, 2);
    layout.draw(painter, QPointF(0, 0));
  }
  int left = image.width(), top = image.height(), right = -1, bottom = -1;
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(line[x]) == 0) continue;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return {};
  return QRectF(left / 2.0, top / 2.0, (right - left + 1) / 2.0, (bottom - top + 1) / 2.0);
}

// A text holding a table is measured as wide as it draws: the row's bubble holds every column
// of it, whole or cut, and a table wider than a row may be is laid out within it.
TEST_F(RowTextCutTest, ATableRowsBubbleHoldsTheWholeTable) {
  const struct {
    const char* name;
    std::string html;
    const char* screen;
  } texts[] = {
      {"an office table", officeTable(false), "text-table-office"},
      {"an office table of fixed columns wider than a row", officeTable(true),
       "text-table-office-wide"},
      {"a table of 200 characters", tableOf(200), nullptr},
      {"a table past the cap", "<p>以下是您近期的订单：</p>" + tableOf(10200), nullptr},
      {"a table in a table",
       "<table border=1><tr><td>外层</td><td><table border=1><tr><td>内层一</td><td>内层二</td>"
       "</tr></table></td></tr></table>",
       nullptr},
  };
  ui.root().setBackgroundColor(QColor(243, 244, 246));
  for (const auto& t : texts) {
    SCOPED_TRACE(t.name);
    const Frame frame = test::row(test::rowArgs(TypeText, t.html, false));
    ASSERT_TRUE(frame);
    const auto text = frame->messageText();
    ASSERT_TRUE(text);
    const QRectF ink = inkOf(*text->layout());
    const QSizeF measured = text->size();
    EXPECT_LE(ink.right(), measured.width() + 0.5) << "measured " << measured.width();
    EXPECT_LE(ink.bottom(), measured.height() + 0.5);
    auto* cell = ui.root().addSubview(std::make_unique<NoxChatMessageTextCell>());
    cell->setFrame(QRectF(0, 0, test::screenWidth(), frame->cellHight));
    cell->setModelFrame(frame);
    ui.drain();
    ui.layout();
    // The label showing it lies inside the bubble, and the bubble inside the screen.
    EXPECT_TRUE(cell->bubbleView()->frame().contains(cell->chatLabel()->frame()));
    EXPECT_LE(cell->bubbleView()->frame().right(), test::screenWidth());
    if (t.screen) {
      EXPECT_TRUE(saveScreen(ui, cell, frame->cellHight, false, t.screen));
    }
    cell->removeFromSuperview();
    ui.drain();
  }
}

// Every row that lays a table out measures it as wide as its layout draws it.
TEST_F(RowTextCutTest, EveryRowThatLaysOutATableMeasuresItAsItDraws) {
  const std::string tables[] = {
      officeTable(false),
      officeTable(true),
      "<table border=1><tr><td>外层</td><td><table border=1><tr><td>内层一</td><td>内层二</td>"
      "</tr></table></td></tr></table>",
  };
  for (const Path& path : paths()) {
    for (const std::string& html : tables) {
      SCOPED_TRACE(std::string(path.name) + ", " + html.substr(0, 60));
      const Frame frame = path.row(html);
      ASSERT_TRUE(frame);
      const auto shown = path.shown(*frame);
      ASSERT_TRUE(shown);
      const QSizeF measured = shown->size();
      const QRectF ink = inkOf(*shown->layout());
      EXPECT_FALSE(ink.isEmpty());
      EXPECT_LE(ink.right(), measured.width() + 0.5) << "measured " << measured.width();
      EXPECT_LE(measured.width(), test::screenWidth());
    }
  }
}

}  // namespace
}  // namespace ovra

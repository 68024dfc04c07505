// The plain labels of card, file and survey rows show at most what the rows' other texts show
// (KoxRowLimits::kMaxTextUnits units of a field, its beginning), however long the field the
// service sends; and a flood of cards with huge fields leaves the shared label layout cache
// within its byte bound once their rows are gone.
#include <gtest/gtest.h>

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/KoxRowLimits.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageCommodityCardCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageCommodityCardDetailsCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageCustomFileCell.h"
#include "OvraClientKit/Chat/View/cell/NoxGroupFileCell.h"
#include "OvraClientKit/Chat/View/cell/NoxTransportDetailsTableCell.h"
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Event/OSEventSatisfactionCell.h"
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Robot/OSRobotCombinationCell.h"
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Robot/OSRobotCombinationFileSubview.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/KoxCommodityCardMessage.h"
#include "OvraClientLib/Src/Message/OvraClientKitCommodityCardOption.h"
#include "platform/ui/Label.h"
#include "platform/ui/RichLabel.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextLayoutCache.h"
#include "tests/support/foundation/HeldBytes.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/kit-chat/ChatCellFixtures.h"
#include "tests/ui/kit-rows/RowFixtures.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra {
namespace {

using platform::Json;

// n bytes of Chinese and Latin text (with an emoji now and then), beginning with mark.
std::string hugeField(std::size_t n, char mark, bool emoji = true) {
  // Whole pieces are appended, so no character is split and the result may run past n by up to 5
  // bytes. The four pieces take 6 + 5 + 4 + 1 = 16 bytes but 10 UTF-16 units, so a million bytes
  // come to about 625,000 units. An n of 1 or less gives just the mark.
  std::string out(1, mark);
  static const char* const pieces[] = {"退货", "order", "😀", " "};
  for (std::size_t i = 0; out.size() < n; ++i) {
    if (emoji || i % 4 != 2) out += pieces[i % 4];
  }
  return out;
}

std::shared_ptr<KoxCommodityCardMessage> cardWith(const std::string& field, const char* which) {
  Json card = {{"subTitle", "手机"},
               {"description", "黑色"},
               {"price", "99"},
               {"time", "2024-12-15"},
               {"status", "运输中"},
               {"extraInfo", Json::array({{{"name", "订单号"}, {"value", "A1"}},
                                          {{"name", "快递"}, {"value", "顺丰"}}})}};
  const std::string key = which;
  if (key == "order") {
    card["extraInfo"][0]["value"] = field;
  } else if (key == "line name") {
    card["extraInfo"][1]["name"] = field;
  } else if (key == "line value") {
    card["extraInfo"][1]["value"] = field;
  } else {
    // Other names are taken as top-level keys. A misspelt one would add a key and leave the card's
    // texts short.
    card[key] = field;
  }
  return KoxCommodityCardMessage::cardWithJson(card);
}

// A label of a row shown with one huge field, and what it shows around the field.
struct LabelField {
  const char* name;
  // Builds the row, reads the label and takes the row down again, so the entries can run one after
  // another in one driver. The text comes back by value because the label goes with its cell.
  std::function<QString(test::UiTestDriver& ui, const std::string& field)> shown;
  QString before;       // what the label puts in front of the field
  bool middle = false;  // a file name: the label cuts it in the middle, keeping its end
};

// The label's getter comes as a member pointer, so one helper serves six entries. The arguments
// which and label must name the same text: a mismatched pair would read one of the card's short
// values.
QString detailsLabel(test::UiTestDriver& ui, const std::string& field, const char* which,
                     platform::Label* (NoxChatMessageCommodityCardDetailsCell::*label)() const) {
  auto frame = test::row(test::rowArgs(TypeCommodityCardDetails, cardWith(field, which), false));
  auto* cell = ui.root().addSubview(std::make_unique<NoxChatMessageCommodityCardDetailsCell>());
  cell->setFrame(QRectF(0, 0, test::screenWidth(), frame->cellHight));
  cell->setModelFrame(frame);
  ui.layout();
  QString text = (cell->*label)()->text();
  cell->removeFromSuperview();
  return text;
}

// A transport line is a cell of the table inside the card cell. Row 1 is asked for directly, since
// cardWith puts the huge text into extraInfo[1].
QString transportLine(test::UiTestDriver& ui, const std::string& field, const char* which) {
  auto frame = test::row(test::rowArgs(TypeCommodityCardDetails, cardWith(field, which), false));
  auto* cell = ui.root().addSubview(std::make_unique<NoxChatMessageCommodityCardDetailsCell>());
  cell->setFrame(QRectF(0, 0, test::screenWidth(), frame->cellHight));
  cell->setModelFrame(frame);
  ui.layout();
  auto line =
      cell->cellForRowAtIndexPath(*cell->transportDetails(), platform::IndexPath::forRow(1, 0));
  // A line of another type leaves the text empty, which the cap test then rejects as too short.
  auto* shown = dynamic_cast<NoxTransportDetailsTableCell*>(line.get());
  QString text;
  if (shown)
    text = std::string(which) == "line name" ? shown->name()->text() : shown->value()->text();
  cell->removeFromSuperview();
  return text;
}

// Both label tests walk this list, so an entry here puts a further label under both checks. The
// prefix is kept apart from the field so that it can be cut off: a price of 99 shows as ￥99, and
// dropping the one unit of the prefix gives back 99.
const std::vector<LabelField>& labelFields() {
  using Details = NoxChatMessageCommodityCardDetailsCell;
  // Built on the first call and then kept. The lambdas capture nothing and get the running test's
  // driver as an argument, so no entry holds on to an earlier fixture.
  static const std::vector<LabelField> fields = {
      {"card order number",
       [](test::UiTestDriver& ui, const std::string& f) {
         return detailsLabel(ui, f, "order", &Details::orderNumber);
       },
       QStringLiteral("订单号：#")},
      {"card time",
       [](test::UiTestDriver& ui, const std::string& f) {
         return detailsLabel(ui, f, "time", &Details::time);
       },
       QString()},
      {"card title",
       [](test::UiTestDriver& ui, const std::string& f) {
         return detailsLabel(ui, f, "subTitle", &Details::commodityTitle);
       },
       QString()},
      {"card subtitle",
       [](test::UiTestDriver& ui, const std::string& f) {
         return detailsLabel(ui, f, "description", &Details::commoditySubTitle);
       },
       QString()},
      {"card price",
       [](test::UiTestDriver& ui, const std::string& f) {
         return detailsLabel(ui, f, "price", &Details::price);
       },
       QStringLiteral("￥")},
      {"card status",
       [](test::UiTestDriver& ui, const std::string& f) {
         return detailsLabel(ui, f, "status", &Details::transportStatus);
       },
       QString()},
      {"card transport line name",
       [](test::UiTestDriver& ui, const std::string& f) {
         return transportLine(ui, f, "line name");
       },
       QString()},
      {"card transport line value",
       [](test::UiTestDriver& ui, const std::string& f) {
         return transportLine(ui, f, "line value");
       },
       QString()},
      {"offered card title",
       [](test::UiTestDriver& ui, const std::string& f) {
         auto offer = std::make_shared<OvraClientKitCommodityCardOption>();
         offer->subTitle = f;
         offer->price = "99";
         auto frame = test::row(test::rowArgs(TypeCommodityCard, offer, true));
         auto* cell = ui.root().addSubview(std::make_unique<NoxChatMessageCommodityCardCell>());
         cell->setFrame(QRectF(0, 0, test::screenWidth(), frame->cellHight));
         cell->setModelFrame(frame);
         QString text = cell->commodityTitle()->text();
         cell->removeFromSuperview();
         return text;
       },
       QString()},
      {"offered card price",
       [](test::UiTestDriver& ui, const std::string& f) {
         auto offer = std::make_shared<OvraClientKitCommodityCardOption>();
         offer->subTitle = "手机";
         offer->price = f;
         auto frame = test::row(test::rowArgs(TypeCommodityCard, offer, true));
         auto* cell = ui.root().addSubview(std::make_unique<NoxChatMessageCommodityCardCell>());
         cell->setFrame(QRectF(0, 0, test::screenWidth(), frame->cellHight));
         cell->setModelFrame(frame);
         QString text = cell->price()->text();
         cell->removeFromSuperview();
         return text;
       },
       QStringLiteral("￥")},
      {"file card name",
       [](test::UiTestDriver& ui, const std::string& f) {
         auto a =
             test::rowArgs(TypeCustomFile, Json{{"fileKey", "k1"}, {"fileName", f}}.dump(), false);
         a.originalType = "file";
         a.urlPath = "https://files.example.com/f?fileKey=k1";
         auto frame = test::row(a);
         auto* cell = ui.root().addSubview(std::make_unique<NoxChatMessageCustomFileCell>());
         cell->setFrame(QRectF(0, 0, test::screenWidth(), frame->cellHight));
         cell->setModelFrame(frame);
         QString text = cell->custFileTypeDescLabel()->text();
         cell->removeFromSuperview();
         return text;
       },
       QString(), true},
      {"robot file name",
       [](test::UiTestDriver& ui, const std::string& f) {
         auto answer =
             test::robotAnswer(Json::array({{{"type", "3"}, {"text", "k"}, {"name", f}}}));
         auto frame = test::row(test::rowArgs(TypeRobotCombination, answer, false));
         auto* cell = ui.root().addSubview(std::make_unique<OSRobotCombinationCell>());
         cell->setFrame(QRectF(0, 0, test::screenWidth(), frame->cellHight));
         cell->setModelFrame(frame);
         ui.layout();
         QString text;
         // The file part is found among the subviews by its type. With none there the text stays
         // empty and fails the lower bound of the cap test.
         for (platform::View* v : cell->subContentView()->subviews()) {
           if (auto* file = dynamic_cast<OSRobotCombinationFileSubview*>(v)) {
             text = file->custFileTypeDescLabel()->text();
           }
         }
         cell->removeFromSuperview();
         return text;
       },
       QString(), true},
      {"group file name",
       [](test::UiTestDriver& ui, const std::string& f) {
         auto message = std::make_shared<KoxNoxMessage>();
         message->lnk = Json{{"s", 10}, {"x", 1}, {"n", f}}.dump();
         auto* cell = ui.root().addSubview(std::make_unique<NoxGroupFileCell>());
         cell->setFrame(QRectF(0, 0, test::screenWidth(), 80));
         // This cell takes a message and no layout model, hence the fixed height of 80, and its
         // label is read after the driver has settled.
         cell->setMessage(message);
         (void)ui.settle();
         QString text = cell->nameLabel()->text();
         cell->removeFromSuperview();
         return text;
       },
       QString(), true},
      {"survey welcome",
       [](test::UiTestDriver& ui, const std::string& f) {
         Json settings = Json::parse(test::surveySettings(5, true, {"快"}));
         settings["investigation"]["welcome"] = f;
         auto a = test::rowArgs(TypeInvestigation, settings.dump(), false);
         a.extra = Json{{"alreadyInvestigation", "0"}, {"uniqueId", "u-1"}}.dump();
         auto frame = test::row(a);
         auto* cell = ui.root().addSubview(std::make_unique<OSEventSatisfactionCell>());
         cell->setFrame(QRectF(0, 0, test::screenWidth(), frame->cellHight));
         cell->setModelFrame(frame);
         QString text = cell->titleLabel()->text();
         cell->removeFromSuperview();
         return text;
       },
       QString()},
  };
  return fields;
}

// The layout cache is shared by the whole process. Clearing it before and after a test keeps other
// tests' layouts out of the byte counts here and these huge texts out of theirs.
class RowLabelCapsTest : public test::ChatCellTest {
 protected:
  void SetUp() override {
    ChatCellTest::SetUp();
    platform::TextLayoutCache::shared().clear();
  }
  void TearDown() override {
    platform::TextLayoutCache::shared().clear();
    ChatCellTest::TearDown();
  }
  test::UiTestDriver ui;
  test::ScopedSandbox sandbox;
};

TEST_F(RowLabelCapsTest, AHugeFieldShowsItsBeginningUpToTheRowCap) {
  // The Q in front and the .pdf ending give the two ends texts of their own, so a label that cuts
  // at the end can be told from one that cuts in the middle.
  const std::string field = hugeField(1000000, 'Q') + "结尾.pdf";
  const QString whole = QString::fromStdString(field);
  const auto cap = static_cast<qsizetype>(KoxRowLimits::kMaxTextUnits);
  for (const LabelField& f : labelFields()) {
    SCOPED_TRACE(f.name);
    const QString shown = f.shown(ui, field);
    ASSERT_TRUE(shown.startsWith(f.before)) << shown.left(20).toStdString();
    const QString part = shown.mid(f.before.size());
    if (f.middle) {
      // Its beginning and its end around an ellipsis, as the label's middle cut shows it.
      EXPECT_LE(part.size(), cap);
      // With a cap of 100, say, the part would have 98 to 100 units and the ellipsis would stand
      // at index 48 or later.
      EXPECT_GE(part.size(), cap - 2);
      const qsizetype dots = part.indexOf(QChar(0x2026));
      // indexOf gives -1 when there is no ellipsis, so this check has to stop the test: left(-1)
      // and mid(0) below would both take the whole text.
      ASSERT_GE(dots, cap / 2 - 2);
      EXPECT_TRUE(whole.startsWith(part.left(dots)));
      EXPECT_TRUE(whole.endsWith(part.mid(dots + 1)));
      EXPECT_TRUE(part.endsWith(QStringLiteral("结尾.pdf")));
      continue;
    }
    // The cap counts what the label shows of the field with its prefix (a line name has its
    // colon after); a cut before an emoji keeps it whole.
    EXPECT_LE(part.size(), cap + 1);
    // The prefix may use up units of the cap. The order number's prefix of five units lowers the
    // floor to cap - 6 and the price's single sign to cap - 2; without a prefix it is cap - 1.
    EXPECT_GE(part.size(), cap - f.before.size() - 1) << "and not much less";
    // The comparison stops one unit short of the cap. When a line name is cut one unit early to
    // spare an emoji, its colon stands at index cap - 1, where the field has something else.
    EXPECT_TRUE(whole.startsWith(part.left(cap - 1))) << "its beginning";
    // An emoji takes two units, and a cut between them would leave a high surrogate as the last
    // one.
    EXPECT_FALSE(part.left(cap).back().isHighSurrogate()) << "no character split";
    // Labels cut at the end get here; the file names have left the pass at continue. The layouts
    // of one huge text are dropped before the next label is shown.
    platform::TextLayoutCache::shared().clear();
  }
}

TEST_F(RowLabelCapsTest, AShortFieldShowsWhole) {
  const std::string field = "退货order😀";
  for (const LabelField& f : labelFields()) {
    SCOPED_TRACE(f.name);
    const QString shown = f.shown(ui, field);
    // A line name is followed by its colon, so the test asks for a beginning and not for equality.
    // File names must come through without an ellipsis here.
    EXPECT_TRUE(shown.startsWith(f.before + QString::fromStdString(field))) << shown.toStdString();
  }
}

// Cards whose six text fields are 100,000 characters each, shown and gone with their rows: what
// the label layouts leave behind is the cache's bound, counted and on the heap.
TEST_F(RowLabelCapsTest, AFloodOfHugeCardsLeavesTheLabelCacheWithinItsBound) {
  platform::TextLayoutCache& cache = platform::TextLayoutCache::shared();
  // Taken before the first card, so that the difference at the end is what the ten cards leave
  // behind.
  const std::int64_t before = test::heldHeapBytes();
  for (int i = 0; i < 10; ++i) {
    Json card = {{"extraInfo", Json::array()}};
    for (const char* key : {"subTitle", "description", "price", "time", "status"}) {
      // The mark runs from A to J, so these texts differ from card to card and one card's layouts
      // can't serve the next. Within a card these five fields get equal text. hugeField counts
      // bytes: without emoji a round of 12 bytes is 8 units, so 100,000 bytes are about 66,700
      // units.
      card[key] = hugeField(100000, static_cast<char>('A' + i), false);
    }
    card["extraInfo"].push_back({{"name", "订单号"}, {"value", hugeField(100000, 'z', false)}});
    auto frame = test::row(test::rowArgs(TypeCommodityCardDetails,
                                         KoxCommodityCardMessage::cardWithJson(card), false));
    auto* cell = ui.root().addSubview(std::make_unique<NoxChatMessageCommodityCardDetailsCell>());
    cell->setFrame(QRectF(0, 0, test::screenWidth(), frame->cellHight));
    cell->setModelFrame(frame);
    ui.layout();
    (void)ui.render(cell, 1);
    // The cell goes first, then the drain runs what is still queued, and the frame goes at the end
    // of the pass. Memory held after the loop is then not that of live rows.
    cell->removeFromSuperview();
    ui.drain();
  }
  const std::int64_t held = test::heldHeapBytes() - before;
  // The cache's own count has to keep to its limit exactly. The heap figure covers everything
  // allocated since the start, so it is allowed half as much again as the default limit.
  EXPECT_LE(cache.bytes(), cache.byteLimit());
  EXPECT_LE(held, static_cast<std::int64_t>(platform::TextLayoutCache::kDefaultBytes * 3 / 2))
      << held << " bytes still held after the rows went";
}

}  // namespace
}  // namespace ovra

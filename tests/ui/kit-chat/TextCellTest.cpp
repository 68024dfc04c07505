// The text row's builder: which runs become tappable and with which event, emoji pictures,
// HTML links, mentions, taps after the row is gone, and the label sized as the row measured.
#include "OvraClientKit/Chat/View/cell/NoxChatMessageTextCell.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QSet>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OvraClientKit/Category/KitTextEngine.h"
#include "OvraClientKit/Category/KitTextTapTarget.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/KoxRowText.h"
#include "OvraClientKit/Chat/Model/KoxRowTexts.h"
#include "OvraClientKit/Chat/Model/YodEmotion.h"
#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"
#include "OvraClientKit/Chat/View/chatBox/NoxFaceManager.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/WorkMeter.h"
#include "platform/ui/EmojiLayoutFace.h"
#include "platform/ui/EmojiText.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/RichLabel.h"
#include "platform/ui/ScreenProfile.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/kit-chat/ChatCellFixtures.h"
#include "tests/ui/kit-rows/RowFixtures.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra {
namespace {

using Events = std::vector<std::pair<std::string, std::string>>;

// Runs message text through the text cell's own builder or the shared row-text builder, then
// checks what came out: highlight ranges, attachments, colours, and the events raised by taps. The
// cell sits inside a RouterRecorder, so a tap handler's event ends in recorder->events, which is
// cleared before the tap under test. Calling tapAction directly skips hit testing; tests that go
// through ui.tap must first give the cell its frame, drain and lay out, because the glyph
// positions come from the laid-out label. Cost is checked by differences between WorkMeter
// snapshots, and drawing by counting pixels of a rendered image.
class TextCellTest : public test::ChatCellTest {
 protected:
  // The base set-up runs first. The two face names are taken from the catalogue, so the emoji
  // tests do not depend on how a given emoji is called. With fewer than two faces the assertion
  // ends set-up before the list is indexed, and the test body is not run.
  void SetUp() override {
    ChatCellTest::SetUp();
    // The recorder covers the whole root, so a tap converted to root coordinates falls inside it.
    // Ownership goes to the view tree; recorder and cell are plain pointers into it.
    recorder = ui.root().addSubview(std::make_unique<test::RouterRecorder>(ui.root().bounds()));
    cell = recorder->addSubview(std::make_unique<NoxChatMessageTextCell>());
    cell->setFrame(QRectF(0, 0, test::screenWidth(), 200));
    auto faces = NoxFaceManager::customEmotion();
    ASSERT_TRUE(faces && faces->size() >= 2);
    face1 = (*faces)[0]->face_name;
    face2 = (*faces)[1]->face_name;
  }
  // Passes the font's own line height, which also becomes the side of the emoji pictures. The cell
  // needs no model for this: the builder works from the text alone.
  platform::AttributedString build(const std::string& text) {
    const QFont font = test::regular(16);
    return cell->transferMessageString(text, font, Qt::black, KitTextEngine::lineHeight(font));
  }
  // Taps every highlight in order and returns the events raised.
  Events tapAll(const platform::AttributedString& s) {
    // Cleared first, so the returned list holds the events of this call and none from an earlier
    // one. A handler gets its range and the text shown there; for an HTML link the event still
    // carries the link's target, not that shown text.
    recorder->events.clear();
    for (const auto& [range, h] : s.highlights()) {
      h->tapAction(range, s.substring(range).string());
    }
    return recorder->events;
  }

  // Declared before the raw view pointers and the sandbox: members are destroyed in reverse order,
  // so the driver goes after them. A pointer below is valid until its view is taken out of the
  // tree and released.
  test::UiTestDriver ui;
  test::ScopedSandbox sandbox;
  test::RouterRecorder* recorder = nullptr;
  NoxChatMessageTextCell* cell = nullptr;
  std::string face1, face2;
};

// Held as std::string, the type of both halves of an Events pair, so expected and raised events
// compare by value.
const std::string kUrlClickEvent(LumvoRouterClickEventUrl);
const std::string kPhone(LumvoRouterClickEventPhone);
const std::string kOrder(LumvoRouterClickEventOrderNumber);

TEST_F(TextCellTest, RunsBecomeTheirHighlights) {
  struct Case {
    std::string text;
    Events events;
  };
  // The cases mark the borders between kinds. Five digits (12345) count as a phone number while
  // four (1234) give nothing; 12345678abc is one order number, without a second event for its
  // digits; an IP address or a www name is a link without a scheme, and ends where the Chinese
  // text begins. What was typed is passed on unchanged, capitals included.
  const Case cases[] = {
      {"电话13812345678或010-12345678", {{kPhone, "13812345678"}, {kPhone, "010-12345678"}}},
      {"订单12345678abc已发货", {{kOrder, "12345678abc"}}},
      {"12345 hello", {{kPhone, "12345"}}},  // a word is no order number
      {"HTTP://WWW.EXAMPLE.COM", {{kUrlClickEvent, "HTTP://WWW.EXAMPLE.COM"}}},
      {"访问192.168.1.1吧", {{kUrlClickEvent, "192.168.1.1"}}},
      {"看 https://shop.example.com/a?b=1 和 www.example.com",
       {{kUrlClickEvent, "https://shop.example.com/a?b=1"}, {kUrlClickEvent, "www.example.com"}}},
      {"没有可点的 1234", {}},
      {"[不存在的]", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Whole lists are compared, so an extra run, a missing one or a wrong order fails as much as a
    // wrong value does.
    EXPECT_EQ(tapAll(build(c.text)), c.events);
  }
}

TEST_F(TextCellTest, CatalogueEmojiBecomePicturesAndRangesFollow) {
  const std::string text = face1 + face2 + "https://example.com/x";
  // Replacing a name by a picture shortens the text. With two pictures in front, the link starts
  // at place 2 however long the two names were, so link ranges must refer to the text after the
  // replacement.
  const platform::AttributedString s = build(text);
  EXPECT_EQ(s.attachments().size(), 2u);
  // U+FFFC is the object replacement character: one unit stands for a whole picture, and the
  // attachment hangs on it.
  EXPECT_EQ(s.string(), QString(QChar(0xFFFC)) + QChar(0xFFFC) + "https://example.com/x");
  EXPECT_EQ(tapAll(s), (Events{{kUrlClickEvent, "https://example.com/x"}}));
  // A bracketed name that is not in the catalogue stays as typed, and does not stop the known name
  // after it from turning into a picture.
  const platform::AttributedString unknown = build("[不在目录里]" + face1);
  EXPECT_EQ(unknown.attachments().size(), 1u);
  EXPECT_TRUE(unknown.string().startsWith("[不在目录里]"));
  const auto attachment = unknown.attachments()[0].second;
  // The same font and line height as in build(), so the expected picture is a square exactly one
  // line high.
  const double line = KitTextEngine::lineHeight(test::regular(16));
  EXPECT_EQ(attachment->bounds.size(), QSizeF(line, line));
}

// A row of many typed emoji lays them out in the stand-in of the colour face, which Qt measures
// without decoding a picture for each glyph at every layout, and still shows each in colour.
TEST_F(TextCellTest, ARowOfTypedEmojiIsLaidOutWithoutTheirPicturesAndShownInColour) {
  ASSERT_TRUE(platform::EmojiLayoutFace::isStandIn());
  std::string text;
  for (int i = 0; i < 1000; ++i) text += "\U0001F600";
  auto frame = test::row(test::rowArgs(TypeText, text, false));
  // The row is measured before the cell sees it, and the cell takes the measured height, so the
  // whole block of emoji fits in the picture rendered later.
  cell->setFrame(QRectF(0, 0, test::screenWidth(), frame->cellHight));
  cell->setModelFrame(frame);
  ui.drain();
  ui.layout();
  const platform::AttributedString shown = cell->chatLabel()->attributedText();
  const auto runs = platform::emojitext::emojiRuns(shown.string());
  // Neighbouring emoji are not merged: a thousand equal ones in a row give a thousand runs, so the
  // loop below looks at each one separately.
  ASSERT_EQ(runs.size(), 1000u);
  int elsewhere = 0;
  for (const platform::TextRange& run : runs) {
    const auto font = shown.attributesAt(run.location).font;
    // A run without a font counts as a miss too. That is tested first, so family() is not asked of
    // an empty value.
    elsewhere += !font || font->family() != platform::EmojiLayoutFace::family();
  }
  EXPECT_EQ(elsewhere, 0) << "emoji laid out in the colour face itself";
  const QImage drawn = ui.render(cell, 1);
  int yellow = 0;
  for (int y = 0; y < drawn.height(); ++y) {
    for (int x = 0; x < drawn.width(); ++x) {
      const QColor c = drawn.pixelColor(x, y);
      // Strong red and green with little blue. White, black and grey fail this, so bubble, text
      // and background add nothing to the count.
      yellow += c.red() > 200 && c.green() > 150 && c.blue() < 100;
    }
  }
  EXPECT_GT(yellow, 1000 * 50) << "each face drawn in colour";
}

TEST_F(TextCellTest, HtmlLinksRaiseTheirTargetFirstAnchorOnly) {
  // Two anchors share one target, so the expected list holds one event, not two.
  const auto s = build(
      R"(<a href="https://t.example.com/a">点这里</a>或<a href="https://t.example.com/a">那里</a>)");
  EXPECT_EQ(tapAll(s), (Events{{kUrlClickEvent, "https://t.example.com/a"}}));
  const auto v = build(R"(<a href="https://t.example.com/b">13812345678</a>)");
  // The match over the link's visible text wins.
  EXPECT_EQ(tapAll(v), (Events{{kPhone, "13812345678"}}));
}

TEST_F(TextCellTest, ALinkWhoseAnchorHoldsMarkupIsTappableOverItsWholeText) {
  using Builder = std::function<platform::AttributedString(const std::string&)>;
  const QFont font = test::regular(16);
  // The investigation row's builder takes its tap target from the caller. It is pointed at the
  // recorder here, so events from that builder arrive in the same list as those of the other two.
  const auto target = std::make_shared<KitTextTapTarget>();
  target->setView(recorder);
  auto* label = recorder->addSubview(std::make_unique<platform::Label>());
  // Every row that builds message text: the text row, the rows laid out from their texts
  // (tagged text, rich-text and robot text elements) and the investigation row.
  const std::pair<const char*, Builder> builders[] = {
      {"text row", [&](const std::string& t) { return build(t); }},
      {"laid-out rows",
       [&](const std::string& t) {
         // The text is shown in the label, with the recorder handed over, before it is returned:
         // the events of its links are expected in the recorder. The null record means there is no
         // mention list to apply.
         const auto made = KoxRowTexts::messageText(t, Qt::black, 300, nullptr);
         made->showIn(*label, recorder);
         return made->text();
       }},
      {"investigation row",
       [&](const std::string& t) {
         return KitTextEngine::messageText(t, font, Qt::black, KitTextEngine::lineHeight(font),
                                           target, false);
       }},
  };
  struct Case {
    std::string html;
    std::vector<std::pair<QString, std::string>> links;  // shown text, target
  };
  // Markup in the middle of an anchor, an anchor made mostly of styled pieces, and two anchors
  // with plain text between them. The last reads 先一二中三四 once imported, so the links must cover
  // places 1 to 2 and 4 to 5 and leave 中 out.
  const Case cases[] = {
      {R"(<a href="https://t.example.com/c">点<b>这里</b>看</a>)",
       {{"点这里看", "https://t.example.com/c"}}},
      {R"(<a href="https://t.example.com/d"><i>整</i><b>段</b>加<u>粗</u></a>)",
       {{"整段加粗", "https://t.example.com/d"}}},
      {R"(先<a href="https://t.example.com/e">一<b>二</b></a>中<a href="https://t.example.com/f"><b>三</b>四</a>)",
       {{"一二", "https://t.example.com/e"}, {"三四", "https://t.example.com/f"}}},
  };
  for (const auto& [name, builder] : builders) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(name) + ": " + c.html);
      const platform::AttributedString s = builder(c.html);
      const auto highlights = s.highlights();
      // A link cut at its inner tags would give three highlights for 点, 这里 and 看 where one is
      // expected. The assertion also guards the indexing of both lists below.
      ASSERT_EQ(highlights.size(), c.links.size());
      for (std::size_t i = 0; i < c.links.size(); ++i) {
        EXPECT_EQ(s.substring(highlights[i].first).string(), c.links[i].first);
        recorder->events.clear();
        // The handler is given the visible text, yet the event must carry the address from the
        // anchor.
        highlights[i].second->tapAction(highlights[i].first, c.links[i].first);
        EXPECT_EQ(recorder->events, (Events{{kUrlClickEvent, c.links[i].second}}));
      }
    }
  }
}

// The link blue on the visitor's blue bubble cannot be read: there the runs keep the text's
// colour and are underlined, and still tap; the received side keeps the link blue.
TEST_F(TextCellTest, TappableRunsOnTheVisitorsBubbleKeepTheTextColourUnderlined) {
  // Holds one run of each kind in a known order: order number, phone number, link. The later use
  // of highlights[1] as the phone number depends on that order.
  const std::string text =
      "订单号是 20261216-0815，电话 13812345678，见 https://shop.example.com/o/1";
  auto* label = recorder->addSubview(std::make_unique<platform::Label>());
  for (const bool visitor : {true, false}) {
    SCOPED_TRACE(visitor ? "visitor" : "agent");
    auto frame = test::row(test::rowArgs(TypeText, text, visitor));
    const platform::AttributedString shown = frame->messageText()->text();
    const auto highlights = shown.highlights();
    ASSERT_EQ(highlights.size(), 3u);
    for (const auto& [range, h] : highlights) {
      // Compared through rgb(), which leaves out alpha and the way the QColor was made, so only
      // the three colour channels matter.
      const QColor expected =
          visitor ? KoxRowTexts::textColour(true) : KitTextEngine::highlightColor();
      EXPECT_EQ(h->color.rgb(), expected.rgb())
          << shown.string().mid(range.location, range.length).toStdString();
      // A run that has no underline attribute counts as not underlined. The side itself is the
      // expected value: true for the visitor, false for the agent.
      EXPECT_EQ(shown.attributesAt(range.location).underline.value_or(false), visitor);
    }
    // As with the laid-out rows above, the text is shown with the recorder before its handler is
    // called. One label serves both sides in turn.
    frame->messageText()->showIn(*label, recorder);
    recorder->events.clear();
    highlights[1].second->tapAction(highlights[1].first, "13812345678");
    EXPECT_EQ(recorder->events, (Events{{kPhone, "13812345678"}}));
  }
}

// Counted, not timed: restyling the runs is one change of the text, so ten times the links
// lay no more paragraphs out (each change outside one lays its paragraph out again).
TEST_F(TextCellTest, TheVisitorsBubbleRestylesAllItsRunsInOneChange) {
  // The built text is thrown away; what counts is how far the layout counter moved while it was
  // made. The text has no line break, so it stays one paragraph whatever the number of links.
  const auto layouts = [](int links) {
    std::string text;
    for (int i = 0; i < links; ++i)
      text += "见 https://shop.example.com/o/" + std::to_string(i) + " ";
    const auto before = platform::WorkMeter::snapshot();
    (void)KoxRowTexts::messageText(text, KoxRowTexts::textColour(true), 235, nullptr, 0, true);
    return (platform::WorkMeter::snapshot() - before).textLayouts;
  };
  // One layout for each restyled link would put the first count 90 above the second.
  EXPECT_EQ(layouts(100), layouts(10));
}

TEST_F(TextCellTest, ATapOnTheStyledPartOfALinkReachesTheScreen) {
  // Shown as 点这里看, with 这里 in bold: the tap has to land on the bold part, not on the plain text
  // around it.
  auto frame = test::row(test::rowArgs(
      TypeText, std::string(R"(<a href="https://t.example.com/c">点<b>这里</b>看</a>)"), false));
  cell->setModelFrame(frame);
  ui.drain();
  ui.layout();
  // Place 1, length 2 is 这里. The rectangles are in the label's coordinates and exist once the
  // label is laid out, hence the drain and layout before and the conversion to root coordinates
  // for the tap.
  const auto rects = cell->chatLabel()->glyphRectsForRange({1, 2});
  ASSERT_FALSE(rects.empty());
  recorder->events.clear();
  ui.tap(cell->chatLabel()->convertPointTo(rects.front().center(), &ui.root()));
  EXPECT_EQ(recorder->events, (Events{{kUrlClickEvent, "https://t.example.com/c"}}));
}

TEST_F(TextCellTest, HtmlImportReadsNoPictureFile) {
  // A real picture on disk, all magenta: had the text read it, the row would draw it.
  const auto picture = sandbox.path() / "private.png";
  {
    // The inner block closes the stream, so the picture's bytes are on disk before any text that
    // names it is built.
    std::ofstream out(picture, std::ios::binary);
    out << test::pngBytes(40, 40, QColor(255, 0, 255));
  }
  // Three kinds of source: a file URL, a bare path and a web address. The text between the images
  // must survive even though the images are dropped.
  const std::string html = "<img src=\"file://" + picture.string() + "\">文字<img src=\"" +
                           picture.string() + "\"><img src=\"https://img.example.com/x.png\">";
  EXPECT_TRUE(build(html).string().contains("文字"));
  // The builder alone has passed; now the same text goes through measuring, the cell and drawing,
  // where a picture could still be loaded late.
  auto frame = test::row(test::rowArgs(TypeText, html, false));
  cell->setModelFrame(frame);
  ui.drain();
  ui.layout();
  EXPECT_NE(cell->chatLabel()->attributedText().string().indexOf(QStringLiteral("文字")), -1);
  const QImage shown = ui.render(cell);
  int magenta = 0;
  for (int y = 0; y < shown.height(); ++y) {
    for (int x = 0; x < shown.width(); ++x) {
      const QColor c = shown.pixelColor(x, y);
      // The limits leave room for blending at edges. The picture has 40 x 40 = 1600 magenta
      // pixels, so even a scaled-down copy would show, and the expected count is exactly zero.
      magenta += c.red() > 200 && c.green() < 60 && c.blue() > 200;
    }
  }
  EXPECT_EQ(magenta, 0) << "the picture file was read and drawn";
}

TEST_F(TextCellTest, TapAfterCellIsGoneRaisesNothing) {
  const auto s = build("13812345678");
  // The list keeps the handlers beyond the life of the cell they were built by.
  const auto highlights = s.highlights();
  ASSERT_EQ(highlights.size(), 1u);
  recorder->events.clear();
  // takeFromSuperview() hands back ownership and reset() destroys the cell at once. The recorder
  // stays in the tree, so an empty list means the handler found its cell gone, not that nobody was
  // listening.
  cell->takeFromSuperview().reset();
  cell = nullptr;
  highlights[0].second->tapAction(highlights[0].first, "13812345678");
  EXPECT_TRUE(recorder->events.empty());
}

TEST_F(TextCellTest, RowShowsMentionsInRedAndLabelSizedAsMeasured) {
  auto args = test::rowArgs(TypeText, std::string("Hi Tom, Tom here"), false);
  // The names come as one comma-separated string inside the extra JSON. Ann is listed but absent
  // from the text, which must not disturb Tom.
  args.extra = std::string(R"({"atNameList":"Tom,Ann"})");
  auto frame = test::row(args);
  cell->setModelFrame(frame);
  ui.drain();
  const platform::AttributedString shown = cell->chatLabel()->attributedText();
  const auto at = shown.find("Tom");
  EXPECT_EQ(shown.attributesAt(at.location).foregroundColor, QColor(255, 59, 48));
  // The search goes on from the end of the first match. In "Hi Tom, Tom here" the first Tom takes
  // places 3 to 5, so looking from 6 finds the second at 8, which must not be red.
  const auto second = shown.find("Tom", at.end());
  EXPECT_NE(shown.attributesAt(second.location).foregroundColor, QColor(255, 59, 48));
  const QRectF label = cell->chatLabel()->frame();
  EXPECT_EQ(label.topLeft(), frame->chatLabelF.topLeft());
  EXPECT_EQ(label.height(), frame->chatLabelF.height());
  // The row keeps two points of slack beside the measured text.
  EXPECT_NEAR(label.width(), frame->chatLabelF.width() - 2, 1.0);
}

// Which characters a mention list colours: the first place of each name the message holds,
// each name on its own (one inside or across another alike), a name given twice once.
TEST_F(TextCellTest, MentionsColourTheFirstPlaceOfEachNameTheMessageHolds) {
  struct Case {
    const char* name;
    const char* text;
    const char* names;
    const char* red;  // "x" under each red character
  };
  // Places are worked out for each name apart and then joined. In xabcx, ab takes 1 to 2 and bc
  // takes 2 to 3, so 1 to 3 are red. In "Tommy Tom" the first place of Tom is inside Tommy, so the
  // separate Tom stays plain; in "Tom Tommy" it is the opening word, and both are red.
  const Case cases[] = {
      {"overlapping", "xabcx", "ab,bc", ".xxx."},
      {"inside another", "Tommy Tom", "Tommy,Tom", "xxxxx...."},
      {"a shorter name first", "Tom Tommy", "Tommy,Tom", "xxx.xxxxx"},
      {"the end of a longer one", "xab b", "ab,b", ".xx.."},
      {"repeated", "Ann Ann", "Ann,Ann", "xxx...."},
      {"empty names", "Ann", ",,Ann,", "xxx"},
      {"absent", "Ann", "Bob", "..."},
      {"a longer name with the same start", "abcd abx", "abx,abc", "xxx..xxx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KoxNoxMessage record;
    // The record's content and the text being built are the same string, so a place found in one
    // is the same place in the other.
    record.content = std::string(c.text);
    record.extra = platform::Json{{"atNameList", c.names}}.dump();
    const auto made = KoxRowTexts::messageText(c.text, Qt::black, 235, &record);
    const platform::AttributedString& shown = made->text();
    std::string red;
    for (std::size_t i = 0; i < shown.length(); ++i) {
      // One mark for each unit of the text. The cases are plain ASCII, so the marks line up with
      // the letters and a failure shows which place is wrong.
      red += shown.attributesAt(i).foregroundColor == QColor(255, 59, 48) ? 'x' : '.';
    }
    EXPECT_EQ(red, c.red);
  }
}

// Counted, not timed: a message naming ten times the people colours them in one change of its
// text, and the search for the names, which reads the text only through a reader counting each
// unit it hands out, reads the text and the message a few times in all, not once for each name.
TEST_F(TextCellTest, MentionsCostTheTextOnceWhateverTheirNumber) {
  // layouts and scanned hold what the mentions add to a build without them; units is the length of
  // the text in UTF-16 units, the measure for judging scanned.
  struct Cost {
    std::int64_t layouts = 0, scanned = 0, units = 0;
  };
  const auto cost = [](int people) {
    KoxNoxMessage record;
    std::string text;
    std::string names;
    for (int i = 0; i < people; ++i) {
      // Each person adds a short phrase with a numbered name, so 客服1 is also the start of 客服10 and
      // names share prefixes. Ten people make 70 units of text and a hundred make 790.
      text += "请@客服" + std::to_string(i) + "看，";
      names += (i ? "," : "") + std::string("客服") + std::to_string(i);
    }
    record.content = text;
    record.extra = platform::Json{{"atNameList", names}}.dump();
    // The same text built without a record gives the base cost. Subtracting it leaves the work of
    // finding and colouring the names.
    const auto plain = [&] {
      const auto before = platform::WorkMeter::snapshot();
      (void)KoxRowTexts::messageText(text, Qt::black, 235);
      return platform::WorkMeter::snapshot() - before;
    }();
    const auto before = platform::WorkMeter::snapshot();
    (void)KoxRowTexts::messageText(text, Qt::black, 235, &record);
    const auto all = platform::WorkMeter::snapshot() - before;
    return Cost{all.textLayouts - plain.textLayouts, all.textScanned - plain.textScanned,
                QString::fromStdString(text).size()};
  };
  const Cost ten = cost(10), hundred = cost(100);
  EXPECT_EQ(hundred.layouts, ten.layouts);
  EXPECT_GT(ten.scanned, 0) << "the names are looked for";
  // For a hundred people the limit is 4 x 790 = 3160 units. A full pass for each name would read
  // 100 x 790 = 79,000.
  EXPECT_LE(hundred.scanned, 4 * hundred.units);
  // From ten people to a hundred the text grows about 11 times, so a cost in step with its length
  // stays under 15, while one that also grew with the number of names would be near 110.
  EXPECT_LE(hundred.scanned, 15 * ten.scanned);
  // Past the cap names are not read: a thousand cost as the first hundred do.
  const Cost thousand = cost(1000);
  EXPECT_EQ(thousand.layouts, ten.layouts);
  // A thousand people make 8890 units, again about 11 times the text, so the same factor of 15
  // holds for the growth of the text.
  EXPECT_LE(thousand.scanned, 15 * hundred.scanned);
}

TEST_F(TextCellTest, RealTapOnAPhoneNumberReachesTheScreen) {
  // The number is the whole message, so the centre of the label lies on the tappable run.
  auto frame = test::row(test::rowArgs(TypeText, std::string("13812345678"), false));
  cell->setModelFrame(frame);
  ui.drain();
  ui.layout();
  recorder->events.clear();
  const QPointF p =
      cell->chatLabel()->convertPointTo(cell->chatLabel()->bounds().center(), &ui.root());
  ui.tap(p);
  EXPECT_EQ(recorder->events, (Events{{kPhone, "13812345678"}}));
}

// What a row area of a shot shows: more colours than the background alone (bubble, text).
bool textRowPainted(const QImage& shot, const QRectF& area) {
  // The area is in points and the shot in pixels, hence the scale. Clipping to the shot keeps
  // pixel() inside the image; an area wholly outside leaves nothing to scan and returns false.
  const double scale = platform::ScreenProfile::main().scale();
  const QRect px = QRectF(area.topLeft() * scale, area.size() * scale).toRect() & shot.rect();
  QSet<QRgb> colours;
  // Looks at every second pixel in both directions and stops at the third colour, which is enough
  // to decide.
  for (int y = px.top(); y <= px.bottom() && colours.size() < 3; y += 2) {
    for (int x = px.left(); x <= px.right() && colours.size() < 3; x += 2) {
      colours.insert(shot.pixel(x, y));
    }
  }
  return colours.size() >= 3;
}

void screenshot(test::UiTestDriver& ui, const std::vector<NoxMessageHelper::FrameArgs>& rows,
                const char* state) {
  ui.root().setBackgroundColor(QColor(243, 244, 246));
  double y = 20;
  std::vector<QRectF> areas;
  for (const auto& a : rows) {
    auto frame = test::row(a);
    // Set before the cell receives the frame, so the row is filled in with the delivery state
    // already at Sent.
    frame->model()->message->deliveryState = DeliveryState::Sent;
    auto* c = ui.root().addSubview(std::make_unique<NoxChatMessageTextCell>());
    c->setFrame(QRectF(0, y, test::screenWidth(), frame->cellHight));
    c->setModelFrame(frame);
    // Kept so that, once the picture is taken, each row can be looked for at its own place; an
    // empty row fails even if its neighbours are drawn.
    areas.push_back(c->frame());
    y += frame->cellHight;
  }
  ui.drain();
  ui.layout();
  EXPECT_TRUE(ui.saveScreenshot("cells", state));
  const QImage shot = ui.render();
  for (const QRectF& area : areas) EXPECT_TRUE(textRowPainted(shot, area)) << state;
}

TEST_F(TextCellTest, Screenshots) {
  // The agent's name and picture are stored under its id before the rows are built.
  NoxMediaManager::sharedManager().savaHeadName("小李", "agent-7");
  NoxMediaManager::sharedManager().savaHeadImgUrl("customer_service_default_avatar", "agent-7");
  recorder->setHidden(true);
  {
    // Each block makes its own driver, so the rows of one picture are gone before the next is
    // drawn.
    test::UiTestDriver shot;
    screenshot(shot,
               {test::rowArgs(TypeText,
                              std::string("订单号 SO20261215001 已发货，物流电话 0755-1234567 "
                                          "或 13812345678，详情见 https://shop.example.com/o/1"),
                              false),
                test::rowArgs(TypeText,
                              std::string(R"(请看<a href="https://help.example.com">帮助中心</a>)"),
                              false),
                test::rowArgs(TypeText, std::string("好的，我的订单是 A123456789"), true)},
               "text-links");
  }
  {
    test::UiTestDriver shot;
    screenshot(shot,
               {test::rowArgs(TypeText, std::string("谢谢" + face1 + face2), true),
                test::rowArgs(TypeText, std::string(face1 + " 不客气 [不在目录里]"), false)},
               "text-emoji");
  }
  {
    test::UiTestDriver shot;
    auto a = test::rowArgs(TypeText, std::string("Tom 和 Ann 你们好，Tom 请看一下"), false);
    // The mention list is not a parameter of rowArgs, so it is put on the arguments before they
    // are measured.
    a.extra = std::string(R"({"atNameList":"Tom,Ann"})");
    screenshot(shot, {a}, "text-mention");
  }
}

}  // namespace
}  // namespace ovra

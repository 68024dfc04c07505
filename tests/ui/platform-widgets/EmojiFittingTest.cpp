// Emoji from the colour font: the scan that finds them, the text view that gives them the look
// of emoji pictures as the text is edited, at a cost that does not grow with what else the text
// holds, and the stand-in face they are laid out in, which places and draws them as the colour
// face does.
#include <gtest/gtest.h>

#include <QImage>
#include <QInputMethodEvent>
#include <QPainter>
#include <QRawFont>
#include <QString>
#include <QtEndian>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/WorkMeter.h"
#include "platform/ui/AttributedString.h"
#include "platform/ui/EmojiLayoutFace.h"
#include "platform/ui/EmojiStandInFont.h"
#include "platform/ui/EmojiText.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/TextView.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

std::string runsOf(const QString& text) {
  std::string out;
  for (const TextRange& r : emojitext::emojiRuns(text)) {
    out += "[" + std::to_string(r.location) + "," + std::to_string(r.length) + "]";
  }
  return out;
}

TEST(EmojiRunsTest, EachSequenceIsOneRunAndTextStyleStaysText) {
  struct Case {
    const char* text;
    const char* runs;
  };
  const Case cases[] = {
      {"a😀b", "[1,2]"},
      {"👍🏻👍", "[0,4][4,2]"},   // a skin tone belongs to its emoji
      {"👨‍👩‍👧", "[0,8]"},  // joined members are one
      {"❤️", "[0,2]"},              // asked for as emoji
      {"❤©™", ""},                      // text unless asked for
      {"©️", "[0,2]"},
      {"☺‍😀", "[0,4]"},         // a joined member shows as emoji
      {"☺︎", ""},                  // asked for as text
      {"🇨🇳🇺", "[0,4][4,2]"},           // flags pair up; one alone is one run
      {"1️⃣#⃣1", "[0,3][3,2]"},  // keycaps; a digit alone is text
      {"1\xEF\xB8\x8F", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(runsOf(u(c.text)), c.runs);
  }
  // Half a pair is no emoji and leaves the character after it alone.
  const QChar high(0xD83D);
  EXPECT_EQ(runsOf(u("好") + high + u("a")), "");
  EXPECT_EQ(runsOf(u("好") + high), "");
  EXPECT_EQ(runsOf(high + u("😀")), "[1,2]");
}

// Counted, not timed: the scan reaches the text only through a reader that counts every unit
// it hands out, so a scan that went back over the text would show it. Each unit is read a few
// times at most, and ten times the text is read ten times as much, not a hundred.
TEST(EmojiRunsTest, TheScanReadsTheTextOnce) {
  test::UiTestDriver ui;
  const QString unit = u("😀👍🏻❤️👨‍👩‍👧🇨🇳1️⃣a©");
  const auto scanned = [&](int n) {
    const QString text = unit.repeated(n);
    const auto before = WorkMeter::snapshot();
    (void)emojitext::emojiRuns(text);
    return (WorkMeter::snapshot() - before).textScanned;
  };
  const std::int64_t small = scanned(100), large = scanned(1000);
  EXPECT_GT(small, 0);
  EXPECT_LE(large, std::int64_t(4) * 1000 * unit.size());
  EXPECT_LE(large, 12 * small);
}

class TextViewEmojiFittingTest : public ::testing::Test {
 protected:
  void SetUp() override { view = make(); }
  TextView* make() {
    auto* tv = ui.root().addSubview(std::make_unique<TextView>(QRectF(0, 0, 300, 200)));
    tv->setFont(FontAliases::shared().font("PingFangSC-Regular", 16));
    tv->setFitsFontEmoji(true);
    return tv;
  }
  // Face, size and raise of every unit of the view's text.
  static std::vector<std::string> looks(const TextView& tv) {
    const AttributedString text = tv.attributedText();
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.length(); ++i) {
      const TextAttributes a = text.attributesAt(i);
      const QFont f = a.font.value_or(QFont());
      out.push_back(std::to_string(i) + " " + f.family().toStdString() + " " +
                    std::to_string(f.pixelSize()) + "px " + std::to_string(f.pointSizeF()) +
                    "pt raised " + std::to_string(a.baselineOffset.value_or(0)));
    }
    return out;
  }
  test::UiTestDriver ui;
  TextView* view = nullptr;
};

// Whatever an edit does to the emoji around it (joins, splits, a skin tone, a keycap, a
// selector, text typed beside one, a paste over lines), the text looks as the same text fitted
// whole looks.
TEST_F(TextViewEmojiFittingTest, EditsLeaveTheLookTheWholeTextFittedGives) {
  enum Action { Type, Delete, Paste };
  struct Case {
    const char* name;
    const char* start;
    TextRange selection;
    Action action;
    const char* text;
  };
  const Case cases[] = {
      {"text after an emoji", "好😀", {3, 0}, Type, "ab"},
      {"an emoji between words", "你好世界", {2, 0}, Type, "😀"},
      {"a selector makes © an emoji", "©a", {1, 0}, Type, "\xEF\xB8\x8F"},
      {"the selector goes again", "©️a", {2, 0}, Delete, ""},
      {"a join goes", "☺‍😀", {0, 2}, Delete, ""},
      {"a join comes", "☺😀", {1, 0}, Type, "‍"},
      {"a skin tone", "👍好", {2, 0}, Type, "🏻"},
      {"a keycap mark", "1️好", {2, 0}, Type, "⃣"},
      {"a flag's second half", "🇨好", {2, 0}, Type, "🇳"},
      {"all replaced", "a😀b", {0, 4}, Type, "x"},
      {"a new line between emoji", "😀😀", {2, 0}, Type, "\n"},
      {"lines pasted", "你好😀世界", {2, 0}, Paste, "😀a😀\n😀b\n\nc😀"},
      {"an emoji deleted", "a😀😀b", {5, 0}, Delete, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view->setText(u(c.start));
    view->setSelectedRange(c.selection);
    switch (c.action) {
      case Type:
        ASSERT_TRUE(view->insertText(u(c.text)));
        break;
      case Delete:
        ASSERT_TRUE(view->deleteBackward());
        break;
      case Paste:
        Pasteboard::general().setString(u(c.text));
        view->paste();
        break;
    }
    TextView* whole = make();
    whole->setText(view->text());
    EXPECT_EQ(looks(*view), looks(*whole)) << view->text().toStdString();
    whole->removeFromSuperview();
  }
}

// One edit is laid out once, and costs the same beside 20 emoji as beside 200: only what the
// edit touched is restyled, in one pass. A whole text set at once is laid out once more.
TEST_F(TextViewEmojiFittingTest, AnEditLaysOutOnceWhateverElseTheTextHolds) {
  enum Action { Type, Delete, Paste, SetWhole };
  struct Case {
    const char* name;
    Action action;
    const char* text;
  };
  const Case cases[] = {
      {"a letter typed", Type, "a"},        {"an emoji typed", Type, "😀"},
      {"an emoji deleted", Delete, ""},     {"emoji pasted", Paste, "😀😀😀"},
      {"the whole text set", SetWhole, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto cost = [&](int emoji) {
      const QString text = u("😀").repeated(emoji);
      view->setText(text);
      view->setSelectedRange({std::size_t(emoji), 0});  // between two emoji
      const auto before = WorkMeter::snapshot();
      switch (c.action) {
        case Type:
          view->insertText(u(c.text));
          break;
        case Delete:
          view->deleteBackward();
          break;
        case Paste:
          Pasteboard::general().setString(u(c.text));
          view->paste();
          break;
        case SetWhole:
          view->setText(text);
          break;
      }
      return WorkMeter::snapshot() - before;
    };
    const WorkMeter::Counts small = cost(20), large = cost(200);
    EXPECT_LE(small.textLayouts, c.action == SetWhole ? 2 : 1);
    EXPECT_EQ(large.textLayouts, small.textLayouts);
    // The edited line is laid out again: ten times its length, ten times the characters.
    EXPECT_LE(large.textCharacters, 12 * small.textCharacters);
  }
}

// The emoji's pixels of a shot: where their colour faces are drawn.
std::vector<bool> emojiPixels(const QImage& shot) {
  std::vector<bool> out;
  out.reserve(std::size_t(shot.width()) * std::size_t(shot.height()));
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) {
      const QColor c = shot.pixelColor(x, y);
      out.push_back(c.red() > 180 && c.green() > 120 && c.blue() < 110);
    }
  }
  return out;
}

// The text view draws each colour picture on the glyph it laid out, also while a composition
// shown inside the text moves what follows it: as where the composed text typed for real puts it.
TEST_F(TextViewEmojiFittingTest, PicturesLandOnTheirGlyphsBesideAComposition) {
  view->setText(u("好😀a😀b"));
  TextView* typed = make();
  typed->setFrame(view->frame().translated(0, 210));
  typed->setText(u("好😀azan😀b"));
  ASSERT_TRUE(view->becomeFirstResponder());
  view->setSelectedRange({4, 0});
  QInputMethodEvent composing(QStringLiteral("zan"), {});
  ASSERT_TRUE(view->inputMethodEvent(composing));
  ASSERT_EQ(view->markedText(), QStringLiteral("zan"));
  ui.layout();
  const std::vector<bool> composed = emojiPixels(ui.render(view, 2));
  const std::vector<bool> expected = emojiPixels(ui.render(typed, 2));
  EXPECT_GT(std::count(expected.begin(), expected.end(), true), 200) << "both emoji drawn";
  EXPECT_TRUE(composed == expected);
}

// The look lays emoji out in a face whose pictures are empty: Qt measures a colour bitmap
// face's glyphs by decoding their pictures, each time, for every layout.
TEST(EmojiLayoutFaceTest, TheLookLaysEmojiOutInAFaceWithoutPictures) {
  test::UiTestDriver ui;
  const QFont font = FontAliases::shared().font("PingFangSC-Regular", 16);
  const emojitext::EmojiLook look = emojitext::emojiLook(font, QFontMetricsF(font).lineSpacing());
  ASSERT_TRUE(EmojiLayoutFace::isStandIn());
  EXPECT_EQ(look.font.family(), EmojiLayoutFace::family());
  EXPECT_NE(look.font.family(), FontAliases::emojiFamily());
  const QRawFont laidOutIn = QRawFont::fromFont(look.font);
  const QRawFont colour = QRawFont::fromFont(QFont(FontAliases::emojiFamily()));
  EXPECT_EQ(laidOutIn.familyName(), look.font.family()) << "no other face took its place";
  ASSERT_GT(colour.fontTable("CBDT").size(), 1'000'000) << "the colour face's pictures";
  EXPECT_LT(laidOutIn.fontTable("CBDT").size(), colour.fontTable("CBDT").size() / 50);
}

// Text whose emoji runs carry the look in face family, laid out and drawn by a text layout.
struct LaidOut {
  TextLayout layout;
  std::vector<TextRange> runs;
};
std::unique_ptr<LaidOut> layOut(const QString& text, const QString& family, double width,
                                int lines) {
  const QFont font = FontAliases::shared().font("PingFangSC-Regular", 16);
  emojitext::EmojiLook look = emojitext::emojiLook(font, QFontMetricsF(font).lineSpacing());
  QFont face(family);
  face.setPixelSize(look.font.pixelSize());
  TextAttributes base, emoji;
  base.font = font;
  base.foregroundColor = Qt::black;
  emoji.font = face;
  emoji.baselineOffset = look.baselineOffset;
  auto out = std::make_unique<LaidOut>();
  AttributedString shown(text, base);
  out->runs = emojitext::emojiRuns(text);
  for (const TextRange& run : out->runs) shown.addAttributes(run, emoji);
  TextLayout::Style style;
  style.font = font;
  style.lineBreakMode = lines == 1 ? LineBreakMode::TruncateTail : LineBreakMode::WordWrap;
  style.numberOfLines = lines;
  out->layout.setStyle(style);
  out->layout.setText(shown);
  out->layout.layout(width);
  return out;
}
QImage drawn(const TextLayout& layout, double scale) {
  QImage image(QSize(int(std::ceil(layout.usedSize().width() * scale)) + 2,
                     int(std::ceil(layout.usedSize().height() * scale)) + 2),
               QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.scale(scale, scale);
  layout.draw(painter, QPointF(0, 0));
  return image;
}
int colourful(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) count += image.pixelColor(x, y).hsvSaturation() > 80;
  }
  return count;
}

// Laid out in the stand-in, emoji take the places and lines the colour face gives them and
// come out as the same pixels, raised as the look raises them, on screens of either scale.
TEST(EmojiLayoutFaceTest, EmojiTakeThePlacesAndPixelsTheColourFaceGivesThem) {
  test::UiTestDriver ui;
  ASSERT_TRUE(EmojiLayoutFace::isStandIn());
  struct Case {
    const char* text;
    double width;
    int lines = 0;
  };
  const Case cases[] = {
      {"😀", 200},
      {"好😀a👍🏻b", 200},
      {"👨‍👩‍👧 家", 200},       // joined members are one glyph
      {"🇨🇳1️⃣❤️", 200},        // a flag, a keycap, a selector
      {"‍👩‍‍", 200},                // joiners with nothing to join
      {"你好😀😀😀世界😀😀😀😀😀😀😀😀😀😀一二三😀", 90},  // lines break where they did
      {"一行😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀", 120, 1},      // cut short with an ellipsis
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const QString text = u(c.text);
    const auto colour = layOut(text, FontAliases::emojiFamily(), c.width, c.lines);
    const auto standIn = layOut(text, EmojiLayoutFace::family(), c.width, c.lines);
    EXPECT_EQ(standIn->layout.usedSize(), colour->layout.usedSize());
    EXPECT_EQ(standIn->layout.lineRanges(), colour->layout.lineRanges());
    EXPECT_EQ(standIn->layout.isTruncated(), c.lines == 1);
    for (const TextRange& run : colour->runs) {
      EXPECT_EQ(standIn->layout.rectsForRange(run), colour->layout.rectsForRange(run));
    }
    for (double scale : {1.0, 2.0}) {
      const QImage expected = drawn(colour->layout, scale);
      const QImage shot = drawn(standIn->layout, scale);
      EXPECT_TRUE(shot == expected) << "scale " << scale;
      if (!colour->runs.empty() && text.contains(u("😀"))) {
        EXPECT_GT(colourful(shot), 20) << "the pictures are drawn";
      }
    }
  }
}

// Bitmap tables in the shape of the colour face's: one strike, one index subtable.
struct Bitmaps {
  std::uint16_t indexFormat = 1, imageFormat = 17;
  std::vector<QByteArray> pictures = {QByteArray("PNG-one"), QByteArray(), QByteArray("PNG-3")};
  std::uint32_t imageData = 4;

  static void put(QByteArray& out, std::uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.append(char((value >> (8 * i)) & 0xFF));
  }
  EmojiStandInFont::Bitmaps make() const {
    const int metrics = imageFormat == 18 ? 8 : 5;
    QByteArray data;
    put(data, 0x00030000, 4);
    std::vector<std::uint32_t> offsets{0};
    for (const QByteArray& picture : pictures) {
      if (!picture.isEmpty()) {
        QByteArray record(metrics, '\0');
        record[0] = char(128);  // height
        record[1] = char(136);  // width
        record[4] = char(136);  // advance
        data += record;
        put(data, std::uint32_t(picture.size()), 4);
        data += picture;
      }
      offsets.push_back(std::uint32_t(data.size()) - 4);
    }
    QByteArray locations;
    put(locations, 0x00030000, 4);
    put(locations, 1, 4);  // one strike
    QByteArray strike;
    put(strike, 56, 4);  // its subtable array
    put(strike, 0, 4);
    put(strike, 1, 4);  // one subtable
    strike += QByteArray(48 - strike.size(), '\0');
    locations += strike;
    put(locations, 1, 2);  // first glyph
    put(locations, std::uint32_t(pictures.size()), 2);
    put(locations, 8, 4);
    put(locations, indexFormat, 2);
    put(locations, imageFormat, 2);
    put(locations, imageData, 4);
    for (std::uint32_t o : offsets) put(locations, o, indexFormat == 3 ? 2 : 4);
    return {locations, data};
  }
};

// Every picture goes and every glyph keeps its metrics; a table cut short, pointing past its
// end, or of another index or image format is refused whole, however it is cut.
TEST(EmojiStandInFontTest, PicturesGoMetricsStayAndBrokenTablesAreRefused) {
  struct Kept {
    const char* name;
    Bitmaps tables;
    int metrics;
  };
  Bitmaps big;
  big.imageFormat = 18;
  Bitmaps shortOffsets;
  shortOffsets.indexFormat = 3;
  const Kept kept[] = {{"small metrics", Bitmaps{}, 5},
                       {"big metrics", big, 8},
                       {"16-bit offsets", shortOffsets, 5}};
  for (const Kept& k : kept) {
    SCOPED_TRACE(k.name);
    const EmojiStandInFont::Bitmaps colour = k.tables.make();
    const auto emptied = EmojiStandInFont::emptyPictures(colour);
    ASSERT_TRUE(emptied);
    // Two records of metrics alone, 0 by 0, the advance kept; the empty glyph stays empty.
    ASSERT_EQ(emptied->data.size(), (4 + 2 * k.metrics + 3) / 4 * 4);  // padded to 4
    for (int r = 0; r < 2; ++r) {
      const QByteArray record = emptied->data.mid(4 + r * k.metrics, k.metrics);
      EXPECT_EQ(record[0], 0);
      EXPECT_EQ(record[1], 0);
      EXPECT_EQ(static_cast<unsigned char>(record[4]), 136u);
    }
    const int header = 64;
    EXPECT_EQ(qFromBigEndian<quint16>(emptied->locations.constData() + header + 2),
              k.metrics == 5 ? 1 : 6);
    // The offsets now step one record at a time, the empty glyph taking none.
    const bool wide = k.tables.indexFormat == 1;
    const auto offset = [&](qsizetype g) -> unsigned {
      const char* at = emptied->locations.constData() + header + 8 + qsizetype(wide ? 4 : 2) * g;
      return wide ? qFromBigEndian<quint32>(at) : qFromBigEndian<quint16>(at);
    };
    EXPECT_EQ(offset(0), 0u);
    EXPECT_EQ(offset(1), unsigned(k.metrics));
    EXPECT_EQ(offset(2), unsigned(k.metrics));
    EXPECT_EQ(offset(3), unsigned(2 * k.metrics));
  }

  // The first glyph's offsets, in the one subtable's header at 64.
  const auto setOffset = [](EmojiStandInFont::Bitmaps& t, qsizetype glyph, quint32 value) {
    qToBigEndian<quint32>(value, t.locations.data() + 64 + 8 + 4 * glyph);
  };
  struct Broken {
    const char* name;
    std::function<void(Bitmaps&)> shape;
    std::function<void(EmojiStandInFont::Bitmaps&)> bytes;
  };
  const auto none = [](auto&) {};
  const Broken broken[] = {
      {"index format 2", [](Bitmaps& b) { b.indexFormat = 2; }, none},
      {"image format 19", [](Bitmaps& b) { b.imageFormat = 19; }, none},
      {"pictures past the data", [](Bitmaps& b) { b.imageData = 0xFFFFFFF0u; }, none},
      {"offsets that go back", none, [&](EmojiStandInFont::Bitmaps& t) { setOffset(t, 2, 2); }},
      {"a record shorter than its metrics", none,
       [&](EmojiStandInFont::Bitmaps& t) { setOffset(t, 1, 3); }},
      {"strikes without end", none,
       [](EmojiStandInFont::Bitmaps& t) {
         qToBigEndian<quint32>(0xFFFFFFFFu, t.locations.data() + 4);
       }},
  };
  for (const Broken& b : broken) {
    SCOPED_TRACE(b.name);
    Bitmaps shape;
    b.shape(shape);
    EmojiStandInFont::Bitmaps tables = shape.make();
    b.bytes(tables);
    EXPECT_FALSE(EmojiStandInFont::emptyPictures(tables));
  }
  // Cut anywhere, either table is refused; whole, the last picture ending the data is read.
  const EmojiStandInFont::Bitmaps whole = Bitmaps{}.make();
  for (qsizetype cut = 0; cut < whole.locations.size(); ++cut) {
    EXPECT_FALSE(EmojiStandInFont::emptyPictures({whole.locations.left(cut), whole.data}))
        << "locations cut at " << cut;
  }
  for (qsizetype cut = 0; cut < whole.data.size(); ++cut) {
    EXPECT_FALSE(EmojiStandInFont::emptyPictures({whole.locations, whole.data.left(cut)}))
        << "data cut at " << cut;
  }
  EXPECT_TRUE(EmojiStandInFont::emptyPictures(whole));
}

}  // namespace
}  // namespace ovra::platform

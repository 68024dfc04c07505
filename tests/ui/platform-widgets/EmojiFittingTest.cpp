// Emoji from the colour font: the scan that finds them, and the text view that gives them the
// look of emoji pictures as the text is edited, at a cost that does not grow with what else the
// text holds.
#include <gtest/gtest.h>

#include <QString>
#include <string>
#include <vector>

#include "platform/foundation/WorkMeter.h"
#include "platform/ui/AttributedString.h"
#include "platform/ui/EmojiText.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/Pasteboard.h"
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

// Counted, not timed: ten times the text is read about ten times as much, not a hundred.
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

}  // namespace
}  // namespace ovra::platform

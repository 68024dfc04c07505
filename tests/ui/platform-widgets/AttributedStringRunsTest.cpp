// attributesAt answers from the text's runs, read once per version of the text: it agrees
// with enumerateRuns at every index, follows every edit, and asking at every index or every
// run reads the text about once (counted, not timed).
#include "platform/ui/AttributedString.h"

#include <gtest/gtest.h>

#include <QColor>
#include <string>
#include <vector>

#include "platform/foundation/WorkMeter.h"
#include "platform/ui/Pasteboard.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {

// n runs of two characters, red and blue in turn, over paragraphs of ten runs.
AttributedString striped(int n) {
  AttributedString text;
  for (int i = 0; i < n; ++i) {
    TextAttributes look;
    look.foregroundColor = i % 2 ? QColor(Qt::blue) : QColor(Qt::red);
    text.append(AttributedString(i % 10 == 9 ? QStringLiteral("a\n") : QStringLiteral("ab"), look));
  }
  return text;
}

// "index: location+length colour" for every index, from attributesAt or from the runs.
std::vector<std::string> byIndex(const AttributedString& text) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < text.length(); ++i) {
    TextRange run;
    const TextAttributes a = text.attributesAt(i, &run);
    out.push_back(std::to_string(i) + ": " + std::to_string(run.location) + "+" +
                  std::to_string(run.length) + " " +
                  a.foregroundColor.value_or(QColor()).name().toStdString());
  }
  return out;
}
std::vector<std::string> fromRuns(const AttributedString& text) {
  std::vector<std::string> out;
  text.enumerateRuns({0, text.length()}, [&](TextRange run, const TextAttributes& a) {
    for (std::size_t i = run.location; i < run.end(); ++i) {
      out.push_back(std::to_string(i) + ": " + std::to_string(run.location) + "+" +
                    std::to_string(run.length) + " " +
                    a.foregroundColor.value_or(QColor()).name().toStdString());
    }
  });
  return out;
}

class AttributedStringRunsTest : public ::testing::Test {
 protected:
  test::UiTestDriver ui;  // the application and fonts
};

TEST_F(AttributedStringRunsTest, AttributesAtAgreesWithTheRunsAndFollowsEveryEdit) {
  AttributedString text = striped(25);
  EXPECT_EQ(byIndex(text), fromRuns(text));
  const AttributedString before = text;

  TextAttributes green;
  green.foregroundColor = QColor(Qt::green);
  text.addAttributes({3, 4}, green);
  EXPECT_EQ(text.attributesAt(4).foregroundColor, QColor(Qt::green));
  EXPECT_EQ(byIndex(text), fromRuns(text));
  text.replaceCharacters({0, 2}, QStringLiteral("xyz"));
  EXPECT_EQ(byIndex(text), fromRuns(text));
  text.deleteCharacters({10, 20});
  text.insert(5, AttributedString(QStringLiteral("新"), green));
  EXPECT_EQ(text.attributesAt(5).foregroundColor, QColor(Qt::green));
  EXPECT_EQ(byIndex(text), fromRuns(text));
  text.edits([&](AttributedString& t) {
    t.removeDecorations({0, t.length()});
    t.addAttributes({0, 1}, green);
    EXPECT_EQ(t.attributesAt(0).foregroundColor, QColor(Qt::green)) << "inside a batch too";
  });
  EXPECT_EQ(byIndex(text), fromRuns(text));
  // The copy taken before the edits keeps its own runs.
  EXPECT_EQ(byIndex(before), fromRuns(striped(25)));

  // Nothing past the end, and an empty first paragraph belongs to no run.
  EXPECT_FALSE(text.attributesAt(text.length()).foregroundColor.has_value());
  AttributedString empty;
  EXPECT_FALSE(empty.attributesAt(0).foregroundColor.has_value());
  AttributedString leading(QStringLiteral("\nab"));
  EXPECT_EQ(byIndex(leading).size(), 3u);
}

// Counted, not timed: ten times the runs are read about ten times as much, not a hundred.
TEST_F(AttributedStringRunsTest, AskingAtEveryIndexOrRunReadsTheTextOnce) {
  struct Case {
    const char* walk;
    bool byRun;
  };
  for (const Case c : {Case{"every index", false}, Case{"every run", true}}) {
    SCOPED_TRACE(c.walk);
    const auto scanned = [&](int n) {
      const AttributedString text = striped(n);
      const auto before = WorkMeter::snapshot();
      for (std::size_t i = 0; i < text.length();) {
        TextRange run;
        (void)text.attributesAt(i, &run);
        i = c.byRun ? run.end() : i + 1;
      }
      return (WorkMeter::snapshot() - before).textScanned;
    };
    const std::int64_t small = scanned(100), large = scanned(1000);
    EXPECT_GT(small, 0);
    EXPECT_LE(large, 12 * small);
  }
}

// A picture, link or highlight ending a paragraph covers its own characters, not the line
// break after it: the pasted or sent text keeps the picture once and the line break, a tapped
// number ends with its last digit.
TEST_F(AttributedStringRunsTest, WhatEndsAParagraphLeavesItsLineBreakPlain) {
  TextAttachment picture;
  picture.bounds = QRectF(0, 0, 16, 16);
  picture.payload = std::string("[微笑]");
  AttributedString pictures = AttributedString::withAttachment(picture);
  pictures.append(AttributedString(QStringLiteral("\n下一行")));
  pictures.append(AttributedString::withAttachment(picture));
  pictures.append(AttributedString(QStringLiteral("\n")));
  EXPECT_EQ(Pasteboard::plainText(pictures).toStdString(), "[微笑]\n下一行[微笑]\n");
  EXPECT_EQ(pictures.attachments().size(), 2u);

  AttributedString numbers(QStringLiteral("电话 13812345678\n订单 A2024\n\n"));
  TextAttributes link;
  link.link = QStringLiteral("tel:13812345678");
  link.highlight = std::make_shared<TextHighlight>();
  numbers.addAttributes({3, 11}, link);
  TextAttributes order;
  order.highlight = std::make_shared<TextHighlight>();
  numbers.addAttributes({18, 5}, order);
  const auto highlights = numbers.highlights();
  ASSERT_EQ(highlights.size(), 2u);
  EXPECT_EQ(highlights[0].first, (TextRange{3, 11}));
  EXPECT_EQ(highlights[1].first, (TextRange{18, 5}));
  EXPECT_FALSE(numbers.attributesAt(14).link);
  EXPECT_FALSE(numbers.attributesAt(14).highlight);
  // Everything else of the run before it, the separator still has.
  TextAttributes red;
  red.foregroundColor = QColor(Qt::red);
  AttributedString coloured(QStringLiteral("一\n二"), red);
  TextRange run;
  EXPECT_EQ(coloured.attributesAt(1, &run).foregroundColor, QColor(Qt::red));
  EXPECT_EQ(run, (TextRange{0, 3}));
}

}  // namespace
}  // namespace ovra::platform

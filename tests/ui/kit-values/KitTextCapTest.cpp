// A styled text longer than a row's unit cap keeps its beginning wherever the cap falls: in a
// table (flat, nested, spanned, in a list), a list, a link, beside a picture, inside a
// character made of several code points or on a line break. Each fixture is cut at every cap
// from one unit to past its length, and every cut must be what a reader expects of "its
// beginning": within the cap, non-empty, as much as the cap allows, the same characters as
// the whole text's start, ending between two characters and not on an empty line.
#include <gtest/gtest.h>

#include <QString>
#include <QTextBoundaryFinder>
#include <functional>
#include <string>
#include <vector>

#include "OvraClientKit/Category/KitTextEngine.h"
#include "OvraClientKit/Chat/View/chatBox/NoxFaceManager.h"
#include "platform/ui/AttributedString.h"
#include "platform/ui/FontAliases.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra {
namespace {

using platform::AttributedString;

constexpr char16_t kCellMark = 0xFDD0;  // where a table cell (or frame) begins
constexpr char16_t kEndMark = 0xFDD1;   // where a table (or frame) ends
// How far under the cap a cut may stop: the longest character of the fixtures (a family
// emoji, 8 units), the marks of the cells left after the cut in its row and of the tables
// round it, and a line break before the cut.
constexpr std::size_t kSlack = 24;

bool isMark(QChar c) { return c == QChar(kCellMark) || c == QChar(kEndMark); }

// What a reader sees of a text, in order: its characters, with a tab where a cell or table
// begins or ends, so cells that merged or moved would not compare equal.
QString seen(const AttributedString& text) {
  QString s = text.string();
  for (QChar& c : s) {
    if (isMark(c)) c = u'\t';
  }
  return s;
}

// The cut's characters without the marks of the empty cells and table ends after them.
QString seenBeginning(const AttributedString& cut) {
  QString raw = cut.string();
  qsizetype end = raw.size();
  while (end > 0 && isMark(raw.at(end - 1))) --end;
  QString s = raw.left(end);
  for (QChar& c : s) {
    if (isMark(c)) c = u'\t';
  }
  return s;
}

bool atCharacterBoundary(const QString& text, qsizetype at) {
  QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
  characters.setPosition(at);
  return characters.isAtBoundary();
}

std::string repeated(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

std::string tableRows(int rows, const std::string& tag) {
  std::string out = "<table border=1>";
  for (int r = 0; r < rows; ++r) {
    out += "<tr><td>第" + std::to_string(r) + "行" + tag + "甲列内容</td><td>乙" +
           std::to_string(r) + "</td><td>" + (r % 2 ? "" : "丙列较长的内容 abc") + "</td></tr>";
  }
  return out + "</table>";
}

struct Fixture {
  const char* name;
  std::function<AttributedString()> make;
};

AttributedString html(const std::string& source) { return KitTextEngine::importHtml(source); }

std::vector<Fixture> fixtures() {
  return {
      {"a flat table between two paragraphs",
       [] { return html("<p>前言：请看下表。</p>" + tableRows(8, "") + "<p>后记。</p>"); }},
      {"a table first, a second one right after it",
       [] { return html(tableRows(4, "") + tableRows(3, "二")); }},
      {"a table nested in a cell, text round it",
       [] {
         return html("开头<table border=1><tr><td>外甲</td><td>外乙前" + tableRows(3, "内") +
                     "外乙后</td></tr><tr><td>外丙" + tableRows(2, "深") +
                     "</td><td>外丁</td></tr></table>结尾");
       }},
      {"spanned cells",
       [] {
         return html(repeated(
             "表：<table border=1><tr><td rowspan=2>跨两行的格子</td><td colspan=2>跨两列</td>"
             "</tr><tr><td>二乙</td><td rowspan=2>又跨两行</td></tr><tr><td colspan=2>三甲乙"
             "</td></tr><tr><td>四甲</td><td></td><td>四丙</td></tr></table>完",
             3));
       }},
      {"a table in a list item",
       [] {
         return html("<ul><li>第一项</li><li>第二项" + tableRows(4, "项") +
                     "第二项尾</li><li>第三项</li></ul>");
       }},
      {"nested lists",
       [] {
         return html(
             repeated("<ol><li>步骤一：打开设置<ul><li>子项 a</li><li>子项 b</li>"
                      "</ul></li><li>步骤二：点击“账户”</li></ol>",
                      4));
       }},
      {"links, one with markup in its anchor",
       [] {
         return html(
             repeated("见 <a href=\"https://a.example.com/1\">帮助中心</a>，或 "
                      "<a href=\"https://b.example.com/2\"><b>粗体</b>的链接</a>。",
                      6));
       }},
      {"pictures among the text",
       [] {
         return html(repeated("截图<img src=\"shot.png\" width=\"16\" height=\"16\">说明", 20));
       }},
      {"characters of several code points, line and paragraph breaks",
       [] {
         // The Devanagari cluster is escaped: written out, its width confuses the formatter.
         return html(repeated(
             "<p>笑😀家👨\u200D👩\u200D👧赞👍🏽旗🇨🇳🇯🇵音e\u0301"
             "\u0915\u094D\u0937\u093F<br>第二行</p>",
             6));
       }},
      {"emoji pictures of the catalogue",
       [] {
         const QFont font = platform::FontAliases::shared().font("PingFangSC-Regular", 16);
         return NoxFaceManager::transferMessageString(repeated("好的[微笑]收到[OK]😀", 20), font,
                                                      Qt::black, 22);
       }},
  };
}

class KitTextCapTest : public ::testing::Test {
 protected:
  void SetUp() override { NoxFaceManager::resetForTesting(); }
  test::UiTestDriver ui;
};

// What is wrong with cutting whole at cap ("" when nothing is).
std::string faultOf(const AttributedString& whole, std::size_t cap) {
  AttributedString text = whole;
  const bool cut = KitTextEngine::capUnits(text, cap);
  if (cap >= whole.length()) {
    if (cut || text.string() != whole.string()) return "just inside the cap, not whole";
    return "";
  }
  if (!cut) return "not said to be cut";
  if (text.length() > cap) return "longer than the cap: " + std::to_string(text.length());
  const QString wholeSeen = seen(whole);
  const QString shown = seenBeginning(text);
  if (!wholeSeen.startsWith(shown)) return "not the beginning: " + shown.toStdString();
  if (static_cast<std::size_t>(shown.size()) + kSlack < cap) {
    return "less than the cap allows: " + std::to_string(shown.size()) + " units";
  }
  if (!atCharacterBoundary(wholeSeen, shown.size())) return "a character split";
  if (!shown.isEmpty() && (shown.back() == u'\n' || shown.back() == QChar::LineSeparator)) {
    return "an empty line at the end";
  }
  if (cap >= kSlack && shown.trimmed().isEmpty()) return "nothing shown";
  return "";
}

TEST_F(KitTextCapTest, WhereverTheCapFallsTheTextKeepsItsBeginning) {
  for (const Fixture& f : fixtures()) {
    SCOPED_TRACE(f.name);
    const AttributedString whole = f.make();
    ASSERT_GT(whole.length(), 3 * kSlack);
    // The first cap that cuts it wrongly, if any.
    std::string fault;
    for (std::size_t cap = 1; cap <= whole.length() + 1 && fault.empty(); ++cap) {
      const std::string found = faultOf(whole, cap);
      if (!found.empty()) fault = "cap " + std::to_string(cap) + ": " + found;
    }
    EXPECT_EQ(fault, "");
  }
}

TEST_F(KitTextCapTest, ACharacterLongerThanTheCapIsCutBetweenItsCodePoints) {
  // One letter under a thousand combining marks, a chain of a thousand joined emoji: each one
  // character, longer than the cap. The beginning is still shown, never half a code point.
  const std::vector<QString> whole = {
      QStringLiteral("e") + QString(1000, QChar(0x0301)),
      [] {
        QString chain = QStringLiteral("👨");
        for (int i = 0; i < 1000; ++i) chain += QStringLiteral("\u200D👩");
        return chain;
      }(),
  };
  for (const QString& s : whole) {
    for (std::size_t cap : {std::size_t{5}, std::size_t{100}, std::size_t{101}}) {
      AttributedString text(s);
      EXPECT_TRUE(KitTextEngine::capUnits(text, cap));
      const QString shown = text.string();
      EXPECT_FALSE(shown.isEmpty());
      EXPECT_LE(static_cast<std::size_t>(shown.size()), cap);
      EXPECT_GE(static_cast<std::size_t>(shown.size()) + 1, cap);
      EXPECT_TRUE(s.startsWith(shown));
      EXPECT_FALSE(shown.back().isHighSurrogate());
    }
  }
}

}  // namespace
}  // namespace ovra

// HTML import stays linear in the text: each kind of markup whose import work Qt grows with
// the square of its count is cut at a tag past its bound, and what reaches the document is
// bounded (pictures, list items, tables, their cells, font families) and is the beginning of
// the whole; ordinary HTML, including the elements Qt closes by itself, is imported whole.
#include "platform/ui/HtmlImportBudget.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QString>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextList>
#include <QTextTable>
#include <functional>
#include <string>

#include "platform/ui/AttributedString.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {

QString numbered(const QString& before, const QString& after, int n) {
  QString out;
  for (int i = 0; i < n; ++i) out += before + QString::number(i) + after;
  return out;
}

// What the document holds that Qt's import work grows with.
struct Held {
  int pictures = 0;
  int listItems = 0;
  int tables = 0;
  int tableCells = 0;
  int families = 0;
};

Held heldBy(const QTextDocument& doc) {
  Held held;
  QSet<QTextList*> lists;
  QSet<QTextTable*> tables;
  QSet<QStringList> families;
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    if (block.textList()) lists.insert(block.textList());
    QTextCursor at(block);
    if (auto* table = at.currentTable()) tables.insert(table);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat f = it.fragment().charFormat();
      if (f.isImageFormat()) held.pictures += it.fragment().length();
      if (f.hasProperty(QTextFormat::FontFamilies))
        families.insert(f.fontFamilies().toStringList());
    }
  }
  for (QTextList* list : lists) held.listItems += list->count();
  for (QTextTable* table : tables) held.tableCells += table->rows() * table->columns();
  held.tables = static_cast<int>(tables.size());
  held.families = static_cast<int>(families.size());
  return held;
}

// The characters shown, without the paragraph and table marks a cut text ends early.
QString characters(const QTextDocument& doc) {
  QString out = doc.toRawText();
  out.removeIf([](QChar c) {
    return c == QChar::ParagraphSeparator || c == QChar(0xFDD0) || c == QChar(0xFDD1);
  });
  return out;
}

class HtmlImportBudgetTest : public ::testing::Test {
 protected:
  test::UiTestDriver ui;  // the application and fonts
};

TEST_F(HtmlImportBudgetTest, CostlyMarkupIsCutAtATagAndWhatReachesTheDocumentIsBounded) {
  using B = HtmlImportBudget;
  struct Case {
    const char* kind;
    QString html;
    std::function<void(const Held&)> bounded;
  };
  const auto none = [](const Held&) {};
  const Case cases[] = {
      {"pictures in one paragraph",
       "<p>" + QString("图<img width=\"20\" height=\"20\">").repeated(1000) + "</p>",
       [](const Held& h) { EXPECT_LT(h.pictures, 400); }},
      {"pictures after a long paragraph",
       "<p>" + QString("长").repeated(60000) + QString("<img width=2 height=2>").repeated(20),
       [](const Held& h) { EXPECT_LE(h.pictures, B::kMaxPictureWork / 60000); }},
      {"style blocks", QString("<style>p{color:red}</style><p>段</p>").repeated(600), none},
      {"one style block of many rules",
       "<style>" + QString("p{color:red}").repeated(2000) + "</style>" +
           QString("<p>段</p>").repeated(200),
       none},
      {"nested spans", QString("<span style=\"color:red\">字").repeated(300), none},
      {"nested divs", QString("<div>字").repeated(300), none},
      {"nested tables", QString("<table><tr><td>字").repeated(100), none},
      {"nested lists", QString("<ul><li>字").repeated(100), none},
      {"unclosed elements Qt nests", QString("<p>") + QString("<wbr>字").repeated(300), none},
      {"a list of many items", "<ul>" + QString("<li>项</li>").repeated(1500) + "</ul>",
       [](const Held& h) { EXPECT_LE(h.listItems, B::kMaxListItems); }},
      {"distinct font families",
       "<p>" + numbered("<span style=\"font-family:f", "\">字</span>", 1000) + "</p>",
       [](const Held& h) { EXPECT_LE(h.families, B::kMaxDistinctNames); }},
      {"distinct ids", numbered("<p id=\"n", "\">字</p>", 1000), none},
      {"distinct anchor names", "<p>" + numbered("<a name=\"n", "\">字</a>", 1000) + "</p>", none},
      {"tables", numbered("<table><tr><td width=\"", "\">字</td></tr></table>", 300),
       [](const Held& h) { EXPECT_LE(h.tables, B::kMaxTables); }},
      {"cells each making a table of their own",
       numbered("<td width=\"", "\">字</td></tr></table>", 300),
       [](const Held& h) { EXPECT_LE(h.tables, B::kMaxTables); }},
      {"a cell spanning many columns",
       "<table><tr><td colspan=\"2000\">宽</td></tr>" +
           QString("<tr><td>格</td></tr>").repeated(20) + "</table>",
       [](const Held& h) { EXPECT_LE(h.tableCells, B::kMaxTableCells); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    const qsizetype kept = HtmlImportBudget::admitted(c.html);
    ASSERT_LT(kept, c.html.size());
    EXPECT_EQ(c.html[kept], u'<') << "cut at a tag";
    bool cut = false;
    const AttributedString imported = AttributedString::fromHtml(c.html, &cut);
    EXPECT_TRUE(cut);
    c.bounded(heldBy(imported.document()));
    QTextDocument whole;
    whole.setHtml(c.html);
    const QString all = characters(whole);
    const QString shown = characters(imported.document());
    EXPECT_LT(shown.size(), all.size());
    EXPECT_TRUE(all.startsWith(shown)) << shown.right(40).toStdString();
  }
}

TEST_F(HtmlImportBudgetTest, OrdinaryHtmlIsImportedWhole) {
  const QString wordLike =
      "<html><head><meta charset=\"utf-8\"><style>\n"
      "p.MsoNormal, li.MsoNormal, div.MsoNormal {margin:0; font-size:12pt; font-family:Calibri}\n"
      "h1 {font-size:20pt; font-family:\"Microsoft YaHei\"} .c1 {color:#333} table {border:1px}\n"
      "</style></head><body><!--[if gte mso 9]><xml><o:p></o:p></xml><![endif]-->" +
      QString("<p class=MsoNormal><span style='font-family:Calibri'>段落</span><o:p></o:p></p>")
          .repeated(100) +
      "</body></html>";
  struct Case {
    const char* kind;
    QString html;
  };
  const Case cases[] = {
      {"a page with a style sheet", wordLike},
      {"a table of 200 rows",
       "<table><tbody>" +
           QString("<tr><th>名</th><td>一</td><td>二</td><td colspan=2>三</td></tr>")
               .repeated(200) +
           "</tbody></table>"},
      {"rows and cells without a table or their ends",
       QString("<tr><td>一<td>二<td>三").repeated(300)},
      {"a list of 300 items", "<ol>" + QString("<li>项<br>").repeated(300) + "</ol>"},
      {"paragraphs without their ends", QString("<p>段").repeated(500)},
      {"definitions without their ends",
       "<dl>" + QString("<dt>词<dd>释义").repeated(300) + "</dl>"},
      {"100 pictures among 2,000 characters",
       "<p>" + QString("二十个汉字的一句话，<img src=\"e.png\" width=20 height=20>").repeated(100) +
           "</p>"},
      {"a long paragraph", "<p>" + QString("长句子里没有标记。").repeated(5000) + "</p>"},
      {"nesting 30 deep",
       QString("<span><b>").repeated(15) + "深" + QString("</b></span>").repeated(15)},
      {"spans with one font family each",
       QString("<span style=\"font-family:'PingFang SC'\">字</span>").repeated(2000)},
      {"links, breaks, entities and comments",
       QString("<a href=\"https://e.com/?a=1&amp;b=2\" title=\"a>b<c\">链接</a>&nbsp;<br/>"
               "<!-- <div><div><div> -->")
           .repeated(500)},
      {"self-closed elements", QString("<span/><b/><i/>字").repeated(500)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(HtmlImportBudget::admitted(c.html), c.html.size());
    bool cut = false;
    (void)AttributedString::fromHtml(c.html, &cut);
    EXPECT_FALSE(cut);
  }
}

}  // namespace
}  // namespace ovra::platform

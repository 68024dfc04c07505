// HTML import stays linear in the text: each kind of markup whose import work Qt grows with
// the square of its count is cut at a tag past its bound, and what reaches the document is
// bounded (pictures, list items, tables, their cells, font families) and is the beginning of
// the whole; ordinary HTML, including the elements Qt closes by itself, is imported whole.
#include "platform/ui/HtmlImportBudget.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QString>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <functional>
#include <random>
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

// What a person sees of a document: each paragraph's text and look, the list it is in (lists
// numbered in order of appearance, with their indent) and the table cell it is in.
QString shape(const QTextDocument& doc) {
  QString out;
  QHash<const QTextObject*, int> numbers;
  const auto number = [&numbers](const QTextObject* o) {
    return numbers.contains(o) ? numbers.value(o) : numbers.insert(o, int(numbers.size())).value();
  };
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    if (QTextList* list = block.textList()) {
      out += QString("[list %1/%2]").arg(number(list)).arg(list->format().indent());
    }
    QTextCursor at(block);
    if (QTextTable* table = at.currentTable()) {
      const QTextTableCell cell = table->cellAt(block.position());
      out += QString("[table %1 %2,%3]").arg(number(table)).arg(cell.row()).arg(cell.column());
    }
    // Neighbouring fragments that look alike read as one run.
    QString look;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat f = it.fragment().charFormat();
      const QString next = QString("{%1%2%3%4}")
                               .arg(f.fontWeight())
                               .arg(f.fontItalic() ? "i" : "")
                               .arg(f.fontUnderline() ? "u" : "")
                               .arg(f.foreground().color().name());
      if (!look.isEmpty() && next != look) out += look;
      out += it.fragment().text();
      look = next;
    }
    out += look + u'\n';
  }
  return out;
}

// Lines of a style sheet as office programs write it: each style for paragraphs, list items
// and divisions alike, a few for headings, links and mail styles, and font declarations.
QString officeStyleSheet(int styles) {
  QString css =
      "@font-face {font-family:\"Cambria Math\"; panose-1:2 4 5 3 5 4 6 3 2 4;}\n"
      "@font-face {font-family:DengXian; panose-1:2 1 6 0 3 1 1 1 1 1;}\n"
      "p.MsoNormal, li.MsoNormal, div.MsoNormal\n\t{margin:0cm; text-align:justify;\n"
      "\tfont-size:10.5pt; font-family:DengXian;}\n"
      "h1 {mso-style-priority:9; margin-top:17.0pt; font-size:22.0pt; font-weight:bold;}\n"
      "a:link, span.MsoHyperlink {mso-style-priority:99; color:#0563C1; "
      "text-decoration:underline;}\n"
      "span.EmailStyle17 {mso-style-type:personal-compose; font-family:DengXian; "
      "color:windowtext;}\n"
      ".MsoChpDefault {mso-style-type:export-only; font-family:DengXian;}\n"
      "@page WordSection1 {size:612.0pt 792.0pt; margin:72.0pt 90.0pt 72.0pt 90.0pt;}\n"
      "div.WordSection1 {page:WordSection1;}\n";
  for (int i = 0; i < styles; ++i) {
    css += QString(
               "p.MsoStyle%1, li.MsoStyle%1, div.MsoStyle%1\n\t{mso-style-name:\"样式 %1\";"
               " margin:0cm; font-size:%2pt; font-family:\"Microsoft YaHei\",sans-serif;}\n")
               .arg(i)
               .arg(9 + i % 6);
  }
  return css;
}

// A table as office programs write it: rows of 8 cells, each a styled paragraph of text.
QString officeTable(int rows) {
  QString html =
      "<table class=MsoTableGrid border=1 cellspacing=0 cellpadding=0 "
      "style='border-collapse:collapse;border:none'>";
  for (int r = 0; r < rows; ++r) {
    html += "<tr>";
    for (int c = 0; c < 8; ++c) {
      html += QString(
                  "<td width=69 valign=top style='width:51.85pt;border:solid windowtext "
                  "1.0pt;padding:0cm 5.4pt 0cm 5.4pt'><p class=MsoNormal><span "
                  "lang=EN-US>订单 A2025-%1-%2</span></p></td>")
                  .arg(r)
                  .arg(c);
    }
    html += "</tr>";
  }
  return html + "</table>";
}

// The most tables inside each other a text may hold, each cell holding a character: the
// cells and tags of nine weigh about 29,000 of the table work, of ten about 57,000.
int deepestTables() { return 9; }

// n paragraphs in the cell of a table inside three more.
QString paragraphsInFourTables(int n) {
  return QString("<table><tr><td>").repeated(4) +
         QString("<p>这是一段很长的文字，没有任何标记。</p>").repeated(n);
}

// A newsletter as mail programs write it: n stories, each in a table inside three.
QString newsletter(int stories) {
  return QString("<table width=600><tr><td><table><tr><td><table><tr><td>") +
         QString("<p>新闻<td><table><tr><td>图</table>").repeated(stories) +
         "</table></table></table>";
}

QString twoColumnTable(int rows) {
  return "<table><tbody>" + QString("<tr><td>名称</td><td>说明文字</td></tr>").repeated(rows) +
         "</tbody></table>";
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
      // Ids and anchor names a style rule may select reach Qt.
      {"distinct ids a sheet names",
       "<style>" + numbered("#n", " {color:red}", 1000) + "</style>" +
           numbered("<p id=\"n", "\">字</p>", 1000),
       none},
      {"distinct anchor names under an attribute selector",
       "<style>a[name] {color:red}</style><p>" + numbered("<a name=\"n", "\">字</a>", 1000) +
           "</p>",
       none},
      {"tables", numbered("<table><tr><td width=\"", "\">字</td></tr></table>", 300),
       [](const Held& h) { EXPECT_LE(h.tables, B::kMaxTables); }},
      {"cells each making a table of their own",
       numbered("<td width=\"", "\">字</td></tr></table>", 300),
       [](const Held& h) { EXPECT_LE(h.tables, B::kMaxTables); }},
      {"tables nested 16 deep, which Qt lays out twice at each depth",
       QString("<table><tr><td>字").repeated(16), none},
      {"a sheet whose every rule styles every paragraph",
       "<style>" + numbered("p {color:#00", "; font-size:12pt}", 400) + "</style>" +
           QString("<p>段</p>").repeated(400),
       none},
      // Ordinary tables too large to lay out in a few ms at every layout of the row.
      {"a table of 200 rows",
       "<table><tbody>" +
           QString("<tr><th>名</th><td>一</td><td>二</td><td colspan=2>三</td></tr>")
               .repeated(200) +
           "</tbody></table>",
       [](const Held& h) { EXPECT_LE(h.tableCells, B::kMaxTableWork / B::kTableCellWork); }},
      {"rows and cells without a table or their ends",
       QString("<tr><td>一<td>二<td>三").repeated(300),
       [](const Held& h) { EXPECT_LE(h.tableCells, B::kMaxTableWork / B::kTableCellWork); }},
      {"a newsletter of 160 stories, each in a table inside three", newsletter(160), none},
      // Qt lays what a cell holds out twice for each table round it too.
      {"paragraphs in a table inside seven",
       QString("<table><tr><td>").repeated(8) +
           QString("<p>这是一段很长的文字，没有任何标记。</p>").repeated(500),
       none},
      {"a long text in a table inside five",
       QString("<table><tr><td>").repeated(6) + QString("没有任何标记的长句子。").repeated(800),
       none},
      {"a cell spanning many columns",
       "<table><tr><td colspan=\"2000\">宽</td></tr>" +
           QString("<tr><td>格</td></tr>").repeated(20) + "</table>",
       [](const Held& h) { EXPECT_LE(h.tableCells, B::kMaxTableWork / B::kTableCellWork); }},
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
      {"a table of 80 rows",
       "<table><tbody>" +
           QString("<tr><th>名</th><td>一</td><td>二</td><td colspan=2>三</td></tr>").repeated(80) +
           "</tbody></table>"},
      {"an office table of 50 rows and 8 columns", officeTable(50)},
      {"a two-column table of 200 rows", twoColumnTable(200)},
      {"rows and cells without a table or their ends",
       QString("<tr><td>一<td>二<td>三").repeated(130)},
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

// HTML as rich editors, office programs and mail clients write it, with the tags they leave
// open and the elements Qt closes itself: imported whole, and the same as Qt's own import.
TEST_F(HtmlImportBudgetTest, EditorOfficeAndMailHtmlImportsWholeAndAsQtImportsIt) {
  const QString officeBody =
      "<body lang=ZH-CN link=\"#0563C1\"><div class=WordSection1>" +
      numbered(
          "<p class=MsoStyle",
          "><span style='font-size:11.0pt;font-family:DengXian'>"
          "第一章的正文，包括<b>重点</b>和<span lang=EN-US>English words</span>。</span></p>\n",
          120) +
      "</div></body>";
  const QString signature =
      "<table cellpadding=0 cellspacing=0 border=0><tr><td>"
      "<table cellpadding=0 cellspacing=0><tr><td width=80><img src=\"cid:logo\" width=64 "
      "height=64></td><td><table><tr><td><b>李明</b> | 客户服务部</td></tr>"
      "<tr><td><font color=\"#888888\" size=2>电话 0755-12345678 · "
      "<a href=\"mailto:li.ming@example.com\">li.ming@example.com</a></font></td></tr>"
      "</table></td></tr></table></td></tr></table>";
  const QString quoted =
      "<div dir=\"ltr\">好的，收到。</div><br><div class=\"gmail_quote\">"
      "<div dir=\"ltr\" class=\"gmail_attr\">王芳 &lt;wang@example.com&gt; 写道：<br></div>"
      "<blockquote class=\"gmail_quote\" style=\"margin:0px 0px 0px 0.8ex;"
      "border-left:1px solid rgb(204,204,204);padding-left:1ex\">";
  struct Case {
    const char* kind;
    QString html;
  };
  const Case cases[] = {
      {"paragraphs with an unclosed bold title", QString("<p><b>标题<p>正文").repeated(40)},
      {"a list of items with unclosed spans",
       "<ul>" + QString("<li><span style=\"color:#333\">项").repeated(40) + "</ul>"},
      {"an office style sheet and 120 styled paragraphs",
       "<html><head><meta charset=utf-8><style>\n" + officeStyleSheet(120) + "</style></head>" +
           officeBody + "</html>"},
      {"the same style sheet inside a comment", "<html><head><style><!--\n" +
                                                    officeStyleSheet(120) + "--></style></head>" +
                                                    officeBody + "</html>"},
      {"conditional comments of an office list",
       "<!--[if gte mso 9]><xml><o:OfficeDocumentSettings><o:AllowPNG/>"
       "</o:OfficeDocumentSettings></xml><![endif]-->" +
           numbered("<p class=MsoListParagraph style='margin-left:18pt;text-indent:-18pt'>"
                    "<!--[if !supportLists]--><span lang=EN-US>",
                    ".<span style='font:7.0pt \"Times New Roman\"'>&nbsp;&nbsp;</span></span>"
                    "<!--[endif]-->列表项<o:p></o:p></p>",
                    200)},
      {"a rich editor's spans and empty lines",
       QString("<p><span style=\"font-size:14px;color:rgb(51,51,51)\"><strong>注意：</strong>"
               "请在<em>三个工作日</em>内完成。</span></p><div><br></div>")
           .repeated(200)},
      {"a mail signature of tables in tables, six times", signature.repeated(6)},
      {"a mail thread quoting three replies, each with its own style sheet",
       QString("<style>p.MsoNormal{margin:0cm;font-size:12pt} .gmail_attr{color:#777}</style>" +
               quoted)
               .repeated(3) +
           "<p class=MsoNormal>最初的问题？" + QString("</blockquote></div>").repeated(3)},
      {"a long list of closed items", "<ol>" + numbered("<li>第", "项</li>", 300) + "</ol>"},
      {"a long list of unclosed items", "<ul>" + numbered("<li>第", "项", 300) + "</ul>"},
      {"terms and definitions without a list or their ends",
       QString("<dt><b>术语<dd><i>释义").repeated(100)},
      {"table rows whose cells leave their bold open",
       "<table>" + QString("<tr><td><b>名称<td>说明").repeated(200) + "</table>"},
      {"nested tables of a newsletter", newsletter(10)},
      {"a newsletter of 40 stories", newsletter(40)},
      {"an office table of 50 rows and 8 columns", officeTable(50)},
      {"a two-column table of 200 rows", twoColumnTable(200)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(HtmlImportBudget::admitted(c.html), c.html.size());
    bool cut = false;
    const AttributedString imported = AttributedString::fromHtml(c.html, &cut);
    EXPECT_FALSE(cut);
    QTextDocument qt;
    qt.setHtml(c.html);
    EXPECT_EQ(imported.document().toPlainText().toStdString(), qt.toPlainText().toStdString());
    EXPECT_EQ(shape(imported.document()).toStdString(), shape(qt).toStdString());
  }
}

// The document drawn at a width, as a row draws it.
QImage drawn(QTextDocument& doc, int width) {
  doc.setDocumentMargin(0);
  doc.setTextWidth(width);
  QImage image(width, int(doc.size().height()) + 1, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  doc.drawContents(&painter);
  return image;
}

QSet<QString> anchorNamesIn(const QTextDocument& doc) {
  QSet<QString> names;
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      for (const QString& n : it.fragment().charFormat().anchorNames()) names.insert(n);
    }
  }
  return names;
}

// Each link's address and text, neighbouring fragments of one address read as one link.
QStringList linksIn(const QTextDocument& doc) {
  QStringList links;
  QString href;
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat f = it.fragment().charFormat();
      const QString next = f.isAnchor() ? f.anchorHref() : QString();
      if (!next.isEmpty() && next == href) {
        links.last() += it.fragment().text();
      } else if (!next.isEmpty()) {
        links += next + "=" + it.fragment().text();
      }
      href = next;
    }
    href.clear();
  }
  return links;
}

// Ids and anchor names no style rule can select are left out of what Qt imports (Qt compares
// each new one with every one before it), and the text looks exactly as Qt's own import of
// the whole draws it, links and all; those a rule may select, through an ancestor, an entity
// or an attribute selector, are kept.
TEST_F(HtmlImportBudgetTest, NamesNoRuleSelectsAreLeftOutAndTheTextLooksTheSame) {
  struct Case {
    const char* kind;
    QString html;
    QSet<QString> kept;
  };
  const QString ids = numbered("<p id=\"n", "\">段落</p>", 1000);
  const Case cases[] = {
      {"a thousand paragraphs with ids", ids, {}},
      {"anchor names and links with ids",
       "<p>" + numbered("<a name=\"m", "\">目录</a> ", 300) +
           numbered("<a id=\"l", "\" href=\"https://e.com/o\">订单</a> ", 300) + "</p>",
       {}},
      {"ids written every way a tag allows",
       "<p class=a id='n1' title=\"x\">一</p><p\nid=n2>二</p><span id=n3/>三"
       "<p id = \"n4\" >四</p><P ID=N5>五</P><a NAME=n6 href=\"https://e.com\">六</a>",
       {}},
      {"an id a sheet names before it", "<style>#n3 {color:#c00}</style>" + ids, {"n3"}},
      {"an ancestor's id a sheet after its start names",
       "<div id=main><p>一</p><style>#main p {color:#c00}</style><p>二</p></div>" + ids,
       {"main"}},
      {"a sheet spelling an id with an entity",
       "<style>&#35;n2 {color:#c00} p {font-weight:bold}</style>" +
           numbered("<p id=\"n", "\">段落</p>", 20),
       {"n2", "n5"}},
      {"an id written with an entity",
       "<style>#n1 {color:#c00}</style><p id=\"n&#49;\">一</p>",
       {"n1"}},
      {"an attribute selector",
       "<style>[id=\"n4\"] {color:#c00}</style>" + numbered("<p id=\"n", "\">段落</p>", 20),
       {"n4", "n7"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    bool cut = false;
    const QString imported = HtmlImportBudget::imported(c.html, &cut);
    EXPECT_FALSE(cut);
    QTextDocument whole;
    whole.setHtml(c.html);
    QTextDocument ours;
    ours.setHtml(imported);
    EXPECT_EQ(ours.toPlainText().toStdString(), whole.toPlainText().toStdString());
    EXPECT_TRUE(shape(ours) == shape(whole));
    for (const int width : {120, 300}) {
      EXPECT_TRUE(drawn(ours, width) == drawn(whole, width)) << width;
    }
    const QSet<QString> names = anchorNamesIn(ours);
    if (c.kept.isEmpty()) {
      EXPECT_TRUE(names.isEmpty()) << names.size();
    } else {
      for (const QString& n : c.kept) EXPECT_TRUE(names.contains(n)) << n.toStdString();
    }
  }
  // A link with an id is a link over its whole text (in Qt's own import only its first
  // character, which carries the name, stays one).
  const QString links = numbered("<a id=\"l", "\" href=\"https://e.com/o\">订单</a> ", 300);
  const AttributedString row = AttributedString::fromHtml(links);
  EXPECT_EQ(linksIn(row.document()).join('|').toStdString(),
            QString("https://e.com/o=订单").repeated(300).replace("单h", "单|h").toStdString());
}

// Each bound cuts the input just past it and keeps the one just inside it whole.
TEST_F(HtmlImportBudgetTest, EachBoundKeepsWhatIsJustInsideIt) {
  using B = HtmlImportBudget;
  struct Case {
    const char* kind;
    QString inside;
    QString past;
  };
  const auto list = [](int items) { return "<ul>" + QString("<li>项</li>").repeated(items); };
  const auto tables = [](int depth) { return QString("<table><tr><td>字").repeated(depth); };
  const Case cases[] = {
      {"elements inside each other", QString("<span>字").repeated(B::kMaxDepth),
       QString("<span>字").repeated(B::kMaxDepth + 1)},
      // The k-th item of a list costs Qt the k items before it.
      {"items of one list", list(B::kMaxListItemsInOneList), list(B::kMaxListItemsInOneList + 1)},
      // An office table of 8 columns, text in every cell.
      {"cells of one table", officeTable(55), officeTable(56)},
      // What a table inside d tables holds is laid out 2^d times.
      {"tables inside tables", tables(deepestTables()), tables(deepestTables() + 1)},
      {"paragraphs inside tables", paragraphsInFourTables(169), paragraphsInFourTables(170)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(HtmlImportBudget::admitted(c.inside), c.inside.size());
    EXPECT_LT(HtmlImportBudget::admitted(c.past), c.past.size());
  }
}

// What the budget admits of tables in tables is laid out in time bounded like a flat table of
// its cells: a freeze of seconds before, at every layout of the row.
TEST_F(HtmlImportBudgetTest, TablesInTablesAreAdmittedOnlyAsDeepAsTheirLayoutAffords) {
  const QString html = QString("<table><tr><td>字").repeated(40);
  bool cut = false;
  const AttributedString imported = AttributedString::fromHtml(html, &cut);
  EXPECT_TRUE(cut);
  int depth = 0;
  for (QTextFrame* frame = imported.document().rootFrame(); frame;) {
    QTextFrame* inner = nullptr;
    for (QTextFrame* child : frame->childFrames()) inner = child;
    frame = inner;
    if (frame) ++depth;
  }
  EXPECT_EQ(depth, deepestTables());
}

// Tables in tables however their parts are left open, closed out of turn or misplaced (a
// section or caption inside a cell, a cell after its table's rows were closed): what is
// admitted never holds tables deeper than the bound allows, whose layout doubles per table.
TEST_F(HtmlImportBudgetTest, TablesInTablesStayWithinTheBoundHoweverTheirPartsAreWritten) {
  const char* const parts[] = {"<table>",
                               "<tr>",
                               "<td>",
                               "<th>",
                               "</td>",
                               "</tr>",
                               "</table>",
                               "<tbody>",
                               "</tbody>",
                               "<thead>",
                               "<caption>",
                               "<p>",
                               "</p>",
                               "<li>",
                               "<ul>",
                               "</ul>",
                               "<div>",
                               "</div>",
                               "<b>",
                               "</b>",
                               "<dl>",
                               "<dt>",
                               "<dd>",
                               "</dl>",
                               "<center>",
                               "<blockquote>",
                               "<span>",
                               "字",
                               "<table><tr><td>",
                               "<table><tr><td>",
                               "</div></td>",
                               "</tr></table>",
                               "<td colspan=3>"};
  std::function<int(QTextFrame*)> deepestIn = [&deepestIn](QTextFrame* frame) {
    int d = 0;
    for (QTextFrame* child : frame->childFrames()) d = std::max(d, 1 + deepestIn(child));
    return d;
  };
  const int deepest = deepestTables();
  const auto check = [&](const QString& html) {
    const AttributedString imported = AttributedString::fromHtml(html);
    return deepestIn(imported.document().rootFrame()) <= deepest;
  };
  // Each makes Qt put a new table inside the last one: a cell after its table's rows were
  // closed, after the table Qt made for it was closed, in a caption closed from outside, and
  // a table written in a row rather than a cell, closed and written again.
  EXPECT_TRUE(check("<table><tr><td>字</tr>" + QString("<td>字</tr>").repeated(30)));
  EXPECT_TRUE(check(QString("<td>字</tr><td></table>").repeated(30)));
  EXPECT_TRUE(check("<table><tr><td>" + QString("<caption><span><td>字</span>").repeated(30)));
  EXPECT_TRUE(check("<table><tr><td>" + QString("</td><table><tr><td>字</table>").repeated(30)));
  std::mt19937 random(53);
  for (int i = 0; i < 3000; ++i) {
    QString html;
    const int count = 20 + int(random() % 200);
    for (int k = 0; k < count; ++k) html += parts[random() % std::size(parts)];
    ASSERT_TRUE(check(html)) << html.toStdString();
  }
}

}  // namespace
}  // namespace ovra::platform

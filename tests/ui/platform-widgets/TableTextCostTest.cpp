// A table in a text costs what Qt's own layout of it costs: a text layout has Qt lay its
// document out once for each width, and character attributes put over a table stay off the
// marks that hold its cells' formats (Qt copies a cell's format whole at each look), while the
// text in the cells gets them and looks as before.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QImage>
#include <QObject>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/AttributedString.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/TextLayout.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {

const QString kTableHtml = QStringLiteral(
    "<p>以下是您的订单明细，请核对。</p><table border=1><tr><td "
    "style=\"padding:6px\">一</td><td></td></tr>"
    "<tr><td>二<p>三</p></td><td><table><tr><td>四</td><td>五</td></tr></table></td></tr>"
    "</table><p>后记</p>");

// Counts Qt's layout passes over a document: each ends with its layout's update signal. Made
// before the layout is, it sees the pass that making the layout does.
class LayoutPasses {
 public:
  explicit LayoutPasses(QTextDocument& doc) : doc_(doc) {
    QObject::connect(&doc, &QTextDocument::documentLayoutChanged, &context_, [this] { watch(); });
  }
  void watch() {
    QObject::connect(doc_.documentLayout(), &QAbstractTextDocumentLayout::update, &context_,
                     [this] { ++count_; });
  }
  int take() { return std::exchange(count_, 0); }

 private:
  QTextDocument& doc_;
  QObject context_;
  int count_ = 0;
};

TextLayout::Style rowStyle(const QFont& font) {
  TextLayout::Style style;
  style.font = font;
  style.lineBreakMode = LineBreakMode::WordWrap;
  style.numberOfLines = 0;
  return style;
}

class TableTextCostTest : public ::testing::Test {
 protected:
  test::UiTestDriver ui;  // the application and fonts
  QFont font_ = FontAliases::shared().font("PingFangSC-Regular", 16);
};

// Every way a text layout has Qt lay its own document out: the first layout, a new width, a
// new style that changes nothing Qt lays out, a new font.
TEST_F(TableTextCostTest, QtLaysTheDocumentOutOncePerChange) {
  AttributedString text = AttributedString::fromHtml(kTableHtml);
  LayoutPasses passes(text.documentForLayout());
  TextLayout layout;
  layout.setStyle(rowStyle(font_));
  layout.setText(std::move(text));
  // Laid out in the text's own document: nothing in it changes characters for the layout.
  layout.layout(235);
  ASSERT_EQ(layout.document(), &layout.text().document());
  EXPECT_EQ(passes.take(), 1) << "first layout";
  const double tall = layout.usedSize().height();
  layout.layout(60);
  EXPECT_EQ(passes.take(), 1) << "new width";
  EXPECT_GT(layout.usedSize().height(), tall);
  TextLayout::Style recoloured = rowStyle(font_);
  recoloured.color = Qt::red;
  layout.setStyle(recoloured);
  layout.layout(60);
  EXPECT_EQ(passes.take(), 0) << "new colour";
  TextLayout::Style larger = rowStyle(FontAliases::shared().font("PingFangSC-Regular", 20));
  layout.setStyle(larger);
  layout.layout(60);
  EXPECT_EQ(passes.take(), 1) << "new font";
  EXPECT_GT(layout.usedSize().height(), tall);
}

// The formats of every table cell of a document.
std::vector<QTextTableCellFormat> cellFormats(const QTextDocument& doc) {
  std::vector<QTextTableCellFormat> out;
  std::function<void(QTextFrame*)> visit = [&](QTextFrame* frame) {
    if (auto* table = qobject_cast<QTextTable*>(frame)) {
      for (int r = 0; r < table->rows(); ++r) {
        for (int c = 0; c < table->columns(); ++c) {
          out.push_back(table->cellAt(r, c).format().toTableCellFormat());
        }
      }
    }
    for (QTextFrame* child : frame->childFrames()) visit(child);
  };
  visit(doc.rootFrame());
  return out;
}

QImage drawn(const AttributedString& text, const TextLayout::Style& style) {
  TextLayout layout;
  layout.setStyle(style);
  layout.setText(text);
  layout.layout(235);
  QImage image(235, static_cast<int>(layout.usedSize().height()) + 1, QImage::Format_ARGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  layout.draw(painter, QPointF(0, 0));
  return image;
}

// Every edit that puts character formats over a range: adding attributes, and taking
// decorations off again.
TEST_F(TableTextCostTest, AttributesOverATableReachItsTextAndLeaveItsCellsFormatsAlone) {
  TextAttributes look;
  look.font = font_;
  look.foregroundColor = QColor(38, 38, 38);
  TextAttributes link;
  link.link = QStringLiteral("https://e.com/o");
  link.backgroundColor = QColor(Qt::yellow);
  struct Case {
    const char* edit;
    std::function<void(AttributedString&)> apply;
  };
  const Case cases[] = {
      {"attributes added",
       [&](AttributedString& t) {
         t.addAttributes({0, t.length()}, look);
       }},
      {"decorations taken off",
       [&](AttributedString& t) {
         t.addAttributes({0, t.length()}, look);
         t.addAttributes({0, t.length()}, link);
         t.removeDecorations({0, t.length()});
       }},
  };
  const std::vector<QTextTableCellFormat> imported =
      cellFormats(AttributedString::fromHtml(kTableHtml).document());
  ASSERT_EQ(imported.size(), 6u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edit);
    AttributedString text = AttributedString::fromHtml(kTableHtml);
    c.apply(text);
    // The cells keep the formats they were imported with, character properties and all.
    const std::vector<QTextTableCellFormat> cells = cellFormats(text.document());
    ASSERT_EQ(cells.size(), imported.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
      EXPECT_TRUE(cells[i] == imported[i])
          << "cell " << i << " holds " << cells[i].properties().size() << " properties";
    }
    const QString characters = text.string();
    for (std::size_t i = 0; i < text.length(); ++i) {
      const QChar ch = characters[static_cast<qsizetype>(i)];
      if (ch == QChar(0xFDD0) || ch == QChar(0xFDD1) || ch == u'\n') continue;
      const TextAttributes a = text.attributesAt(i);
      EXPECT_EQ(a.foregroundColor.value_or(QColor()), look.foregroundColor) << i;
      EXPECT_FALSE(a.link.has_value()) << i;
    }
  }
  // Drawn in the row's font, it looks as it did with the attributes over the cells' marks too.
  AttributedString text = AttributedString::fromHtml(kTableHtml);
  text.addAttributes({0, text.length()}, look);
  AttributedString marked = AttributedString::fromHtml(kTableHtml);
  QTextCursor everything(&marked.documentForLayout());
  everything.select(QTextCursor::Document);
  everything.mergeCharFormat(text.document().begin().begin().fragment().charFormat());
  TextLayout::Style style = rowStyle(font_);
  style.color = QColor(38, 38, 38);
  EXPECT_TRUE(drawn(text, style) == drawn(marked, style));
}

}  // namespace
}  // namespace ovra::platform

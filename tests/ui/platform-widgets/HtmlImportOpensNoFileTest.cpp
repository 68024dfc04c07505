// Text imported from HTML never opens a file: every resource form Qt's HTML importer reads
// (background pictures, linked and imported style sheets, pictures), through every way a
// text is imported, copied, laid out and drawn, opens nothing in a watched folder; a named
// pipe and /dev/zero import at once; and the text looks as it does with nothing there.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/AttributedString.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/TextView.h"
#include "tests/support/ui/FileOpenWatch.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {

constexpr double kHtmlWidth = 240;

TextLayout::Style htmlWrapped() {
  TextLayout::Style style;
  style.font = FontAliases::shared().font("PingFangSC-Regular", 16);
  style.lineBreakMode = LineBreakMode::WordWrap;
  style.numberOfLines = 0;
  return style;
}

QImage htmlDrawn(const TextLayout& layout) {
  QImage image(static_cast<int>(kHtmlWidth), 120, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  layout.draw(painter, QPointF(0, 0));
  return image;
}

// One way the kit takes an imported text further; returns what a person would see of it.
struct HtmlImportPath {
  const char* name;
  std::function<QImage(const QString& html, test::UiTestDriver& ui)> show;
};

const std::vector<HtmlImportPath>& htmlImportPaths() {
  static const std::vector<HtmlImportPath> paths = {
      {"import",
       [](const QString& html, test::UiTestDriver&) {
         const AttributedString s = AttributedString::fromHtml(html);
         QImage text(1, 1, QImage::Format_ARGB32);
         text.fill(Qt::white);
         text.setText("string", s.string());
         return text;
       }},
      {"layout and draw",
       [](const QString& html, test::UiTestDriver&) {
         TextLayout layout;
         layout.setText(AttributedString::fromHtml(html));
         layout.setStyle(htmlWrapped());
         layout.layout(kHtmlWidth);
         return htmlDrawn(layout);
       }},
      {"copies laid out",
       [](const QString& html, test::UiTestDriver&) {
         const AttributedString imported = AttributedString::fromHtml(html);
         AttributedString copy = imported;
         copy.append(AttributedString(QStringLiteral(" ")));
         AttributedString sub = copy.substring({0, copy.length()});
         QTextDocument target;
         sub.copyInto(target);
         AttributedString back = AttributedString::fromDocument(target);
         // A bracket pair makes the layout work on a clone of the document.
         back.append(AttributedString(QStringLiteral(" [a b]")));
         TextLayout layout;
         layout.setText(back);
         layout.setStyle(htmlWrapped());
         layout.layout(kHtmlWidth);
         return htmlDrawn(layout);
       }},
      {"one-line label, middle cut",
       [](const QString& html, test::UiTestDriver& ui) {
         auto* label = ui.root().addSubview(std::make_unique<Label>(QRectF(0, 0, 60, 30)));
         label->setLineBreakMode(LineBreakMode::TruncateMiddle);
         label->setAttributedText(AttributedString::fromHtml(html));
         ui.layout();
         QImage shown = ui.render(label, 1);
         label->removeFromSuperview();
         return shown;
       }},
      {"text view",
       [](const QString& html, test::UiTestDriver& ui) {
         auto* view =
             ui.root().addSubview(std::make_unique<TextView>(QRectF(0, 0, kHtmlWidth, 90)));
         view->setAttributedText(AttributedString::fromHtml(html));
         ui.layout();
         QImage shown = ui.render(view, 1);
         view->removeFromSuperview();
         return shown;
       }},
  };
  return paths;
}

class HtmlImportOpensNoFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(watch.valid()); }
  test::UiTestDriver ui;
  test::FileOpenWatch watch;
};

TEST_F(HtmlImportOpensNoFileTest, NoResourceFormOpensAFileOnAnyPath) {
  for (const HtmlImportPath& path : htmlImportPaths()) {
    SCOPED_TRACE(path.name);
    test::expectEveryFormOpensNothing(watch,
                                      [&](const QString& html) { return path.show(html, ui); });
  }
}

}  // namespace
}  // namespace ovra::platform

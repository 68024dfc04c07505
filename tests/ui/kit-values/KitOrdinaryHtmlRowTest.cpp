// An agent's ordinary HTML, with the tags rich editors and office programs leave open, shows
// whole in every row text that reads HTML (the text row, a rich text's text and link
// elements): no cut notice, and the text Qt's own import gives.
#include <gtest/gtest.h>

#include <QTextDocument>
#include <string>

#include "OvraClientKit/Chat/Model/KoxRowText.h"
#include "OvraClientKit/Chat/Model/KoxRowTexts.h"
#include "OvraClientKit/Chat/View/chatBox/NoxFaceManager.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/RichTextMessage.h"
#include "platform/ui/AttributedString.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra {
namespace {

std::string ordinaryRepeated(const std::string& unit, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += unit;
  return out;
}

// A style sheet as office programs write it: one style for paragraphs, items and divisions.
std::string officeMessage(int lines) {
  std::string html = "<html><head><style>\n";
  for (int i = 0; i < 120; ++i) {
    const std::string s = std::to_string(i);
    html.append("p.MsoStyle").append(s).append(", li.MsoStyle").append(s);
    html.append(", div.MsoStyle").append(s);
    html += " {margin:0cm; font-size:10.5pt; font-family:DengXian;}\n";
  }
  html += "</style></head><body>";
  for (int i = 0; i < lines; ++i) {
    html.append("<p class=MsoStyle").append(std::to_string(i % 120));
    html.append("><span style='font-size:11pt'>第").append(std::to_string(i));
    html += "行正文</span></p>\n";
  }
  return html + "</body></html>";
}

class KitOrdinaryHtmlRowTest : public ::testing::Test {
 protected:
  void SetUp() override { NoxFaceManager::resetForTesting(); }
  test::UiTestDriver ui;
};

TEST_F(KitOrdinaryHtmlRowTest, EveryRowTextShowsOrdinaryHtmlWholeWithoutACutNotice) {
  struct Case {
    const char* kind;
    std::string html;
  };
  const Case cases[] = {
      {"paragraphs with an unclosed bold title", ordinaryRepeated("<p><b>标题<p>正文", 40)},
      {"list items with unclosed spans", "<ul>" + ordinaryRepeated("<li><span>项", 40) + "</ul>"},
      {"an office style sheet and 120 lines", officeMessage(120)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    QTextDocument qt;
    qt.setHtml(QString::fromStdString(c.html));
    const QString whole = qt.toPlainText();

    const auto row = KoxRowTexts::messageText(c.html, Qt::black, 235);
    EXPECT_FALSE(row->isCut());
    EXPECT_EQ(row->text().string().toStdString(), whole.toStdString());

    for (const char* type : {"text", "a"}) {
      RichTextMessage element;
      element.type = type;
      element.content = c.html;
      const auto shown = KoxRowTexts::elementText(element, 235);
      EXPECT_FALSE(shown->isCut()) << type;
      EXPECT_EQ(shown->text().string().toStdString(), whole.toStdString()) << type;
    }
  }
}

}  // namespace
}  // namespace ovra

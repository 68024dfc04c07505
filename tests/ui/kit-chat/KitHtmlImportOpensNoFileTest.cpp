// Text the service sends never makes the kit open a file: each HTML form that names a
// resource, through each way a service text reaches the screen (the text engine's imports and
// measures, the text, tagged, rich, robot, hot-issue, share, survey and notice rows, drawn by
// their cells), opens nothing in a watched folder; a named pipe and /dev/zero import at once;
// and each row looks as it does when the resource is not there.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "OvraClientKit/Category/KitTextEngine.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/KoxRowTexts.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageCustomDeafultCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageRichCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageTextCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageTextTagCell.h"
#include "OvraClientKit/Chat/View/cell/NoxChatSystemCell.h"
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Event/OSEventSatisfactionCell.h"
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Robot/OSRobotCombinationCell.h"
#include "platform/ui/TextLayout.h"
#include "tests/support/ui/FileOpenWatch.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/kit-chat/ChatCellFixtures.h"
#include "tests/ui/kit-rows/RowFixtures.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra {
namespace {

using platform::Json;

// What a person sees of a text: its characters (as the picture's text) and its pixels.
QImage htmlTextPicture(const QString& text) {
  // Plain text has no pixels of its own, so a fixed white 1 by 1 image carries it. The key
  // "string" is the one the drawn and cell pictures use too, so results of every path can be read
  // the same way.
  QImage picture(1, 1, QImage::Format_ARGB32);
  picture.fill(Qt::white);
  picture.setText("string", text);
  return picture;
}

// The image is as wide as the layout but 160 high whatever the text needs. Lines below that are
// missing from the pixels, while the string stored at the end still holds the whole text.
QImage htmlDrawn(const platform::AttributedString& text, double width) {
  platform::TextLayout layout;
  layout.setText(text);
  layout.setStyle(KitTextEngine::labelStyle(test::regular(16)));
  layout.layout(width);
  QImage image(static_cast<int>(width), 160, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  layout.draw(painter, QPointF(0, 0));
  // The painter must let go of the image before the image is changed again and returned; otherwise
  // it would still be active on it.
  painter.end();
  image.setText("string", text.string());
  return image;
}

// A cell of kind Cell showing frame, drawn alone.
template <class Cell>
QImage htmlCellPicture(test::UiTestDriver& ui, const std::shared_ptr<KoxMessageFrame>& frame) {
  // The root view owns the cell, so this pointer is good until the removal at the end of the
  // function.
  auto* cell = ui.root().addSubview(std::make_unique<Cell>());
  cell->setFrame(QRectF(0, 0, test::screenWidth(), frame->cellHight));
  // The system notice takes its row through a different setter. The choice is made at compile
  // time, because a cell class lacking one of the two setters would not compile with a plain if.
  if constexpr (std::is_same_v<Cell, NoxChatSystemCell>) {
    cell->setMessageF(frame);
  } else {
    cell->setModelFrame(frame);
  }
  // Work queued by configuring the row runs first, then the layout, so the picture shows the
  // settled cell.
  ui.drain();
  ui.layout();
  QImage picture = ui.render(cell, 1);
  // This text is read from the row's message, not from the cell, so the picture holds what the
  // model says beside what the cell drew.
  picture.setText("string",
                  QString::fromStdString(KoxRowTexts::plainRowText(*frame->model()->message)));
  // Removing the cell lets the next call start without it under the same root. The picture is a
  // value and outlives it.
  cell->removeFromSuperview();
  return picture;
}

// The link address is the same for each element, so two pictures of a rich row can differ through
// the html alone.
std::shared_ptr<RichTextMessage> htmlElement(const std::string& type, const std::string& html) {
  auto e = std::make_shared<RichTextMessage>();
  e->type = type;
  e->content = html;
  e->urlPath = "https://a.example/p";
  return e;
}

// The text is put in through the parsed JSON, so dump() escapes its quotes and backslashes.
// Pasting html such as <img src="x"> into the string would break the document.
std::string htmlSurvey(const std::string& welcome) {
  Json settings = Json::parse(test::surveySettings(5, true, {"快"}));
  settings["investigation"]["welcome"] = welcome;
  return settings.dump();
}

// One way for a service text to reach the screen: show turns html into a picture, and name labels
// a failure. Paths that build no cell ignore ui.
struct HtmlServicePath {
  const char* name;
  std::function<QImage(const std::string& html, test::UiTestDriver& ui)> show;
};

// The table is built once and returned by reference. Its lambdas capture nothing and get the
// driver with each call, so the table can outlive a test without holding on to its fixture.
const std::vector<HtmlServicePath>& htmlServicePaths() {
  static const std::vector<HtmlServicePath> paths = {
      {"importHtml",
       [](const std::string& html, test::UiTestDriver&) {
         return htmlDrawn(KitTextEngine::importHtml(html), 240);
       }},
      {"plainTextOfHtml",
       [](const std::string& html, test::UiTestDriver&) {
         return htmlTextPicture(KitTextEngine::plainTextOfHtml(html));
       }},
      {"measuredText and its size",
       [](const std::string& html, test::UiTestDriver&) {
         // The size is measured at the same width and font as the drawing and kept under "size",
         // for example "120.5x19". A change that affects the measure but not the pixels can
         // therefore still be seen.
         const QSizeF size = KitTextEngine::sizeWithMaxWidth(html, 240, test::regular(16));
         QImage picture = htmlDrawn(KitTextEngine::measuredText(html, test::regular(16)), 240);
         picture.setText("size", QString("%1x%2").arg(size.width()).arg(size.height()));
         return picture;
       }},
      {"messageText",
       [](const std::string& html, test::UiTestDriver&) {
         const QFont font = test::regular(16);
         return htmlDrawn(KitTextEngine::messageText(html, font, Qt::black,
                                                     KitTextEngine::lineHeight(font), nullptr),
                          240);
       }},
      {"text row",
       [](const std::string& html, test::UiTestDriver& ui) {
         return htmlCellPicture<NoxChatMessageTextCell>(
             ui, test::row(test::rowArgs(TypeText, html, false)));
       }},
      {"tagged-text row",
       [](const std::string& html, test::UiTestDriver& ui) {
         return htmlCellPicture<NoxChatMessageTextTagCell>(
             ui, test::row(test::rowArgs(TypeTextTag, test::tagModel(html, {"标签"}), false)));
       }},
      {"rich row",
       [](const std::string& html, test::UiTestDriver& ui) {
         // The same html goes in as plain text and as a link, so one row covers both kinds of
         // element.
         std::vector<std::shared_ptr<RichTextMessage>> elements = {htmlElement("text", html),
                                                                   htmlElement("a", html)};
         return htmlCellPicture<NoxChatMessageRichCell>(
             ui, test::row(test::rowArgs(HuvRichText, elements, false)));
       }},
      {"robot answer",
       [](const std::string& html, test::UiTestDriver& ui) {
         auto answer = test::robotAnswer(Json::array({{{"type", "5"}, {"text", html}}}));
         return htmlCellPicture<OSRobotCombinationCell>(
             ui, test::row(test::rowArgs(TypeRobotCombination, answer, false)));
       }},
      {"hot-issue questions",
       [](const std::string& html, test::UiTestDriver& ui) {
         // The html is both the question's text and its first card. The ordinary second card shows
         // that a normal entry can stand beside it.
         auto answer = test::robotAnswer(Json::array(
             {{{"type", "15"}, {"text", html}, {"cards", Json::array({html, "如何退货"})}}}));
         return htmlCellPicture<OSRobotCombinationCell>(
             ui, test::row(test::rowArgs(TypeRobotCombination, answer, false)));
       }},
      {"share row",
       [](const std::string& html, test::UiTestDriver& ui) {
         // Just the content varies; the two titles are fixed. The row takes the share as a JSON
         // string, hence the dump().
         const Json share = {
             {"template", "kox-share"},
             {"body", {{"shareTitle", "分享"}, {"title", "标题"}, {"content", html}}}};
         return htmlCellPicture<NoxChatMessageCustomDeafultCell>(
             ui, test::row(test::rowArgs(TypeCustom, share.dump(), false)));
       }},
      {"survey welcome",
       [](const std::string& html, test::UiTestDriver& ui) {
         // The arguments are kept in a variable because extra has to be filled in before test::row
         // builds the frame from them.
         auto a = test::rowArgs(TypeInvestigation, htmlSurvey(html), false);
         a.extra = Json{{"alreadyInvestigation", "0"}, {"uniqueId", "u-1"}}.dump();
         return htmlCellPicture<OSEventSatisfactionCell>(ui, test::row(a));
       }},
      {"system notice",
       [](const std::string& html, test::UiTestDriver& ui) {
         return htmlCellPicture<NoxChatSystemCell>(
             ui, test::row(test::rowArgs(TypeSystem, html, false)));
       }},
  };
  return paths;
}

class KitHtmlImportOpensNoFileTest : public test::ChatCellTest {
 protected:
  void SetUp() override {
    ChatCellTest::SetUp();
    // A watch that does not work would report no opened files and let each check pass for nothing.
    // A fatal failure in SetUp makes GoogleTest skip the test body.
    ASSERT_TRUE(watch.valid());
  }
  test::UiTestDriver ui;
  test::ScopedSandbox sandbox;
  test::FileOpenWatch watch;
};

TEST_F(KitHtmlImportOpensNoFileTest, NoResourceFormOpensAFileOnAnyServicePath) {
  for (const HtmlServicePath& path : htmlServicePaths()) {
    SCOPED_TRACE(path.name);
    // One driver serves each form and path, which works because htmlCellPicture takes its cell
    // away again. The callback receives a QString, while the paths take UTF-8.
    test::expectEveryFormOpensNothing(
        watch, [&](const QString& html) { return path.show(html.toStdString(), ui); });
  }
}

}  // namespace
}  // namespace ovra

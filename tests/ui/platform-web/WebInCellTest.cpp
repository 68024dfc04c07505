// The real web view inside the view tree. In a shown window the page follows its cell in a
// scrolling table (moved, clipped by the table, hidden with it); offscreen, renders draw what
// the page shows, or a marked placeholder naming the host until it has painted; PDF content
// opens in the engine's viewer for that view only. Waits for the engine are bounded, and a
// machine where the engine cannot start skips instead of hanging.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QPainter>
#include <QPdfWriter>
#include <csignal>
#include <functional>
#include <memory>

#include "platform/foundation/Log.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/Label.h"
#include "platform/ui/NativeOverlay.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/QtWebView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/UnavailableWebView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/support/ui/WebEngineProcess.h"
#include "tests/ui/platform-drawing/Screenshots.h"

namespace ovra::platform {
namespace {

// Before the application object exists.
[[maybe_unused]] const bool kEngineReady = test::prepareWebEngineProcess();

const char kGreenPage[] =
    "<html><body style='margin:0;background:#34c759;font:22px sans-serif;color:white'>"
    "<p style='margin:16px'>Welcome! A page drawn by the web engine inside a table cell.</p>"
    "</body></html>";

// A row with a web view at (15, 10, 240, 200) of its content view, as the welcome rows have.
class WebCell : public TableViewCell {
 public:
  WebCell() : TableViewCell(TableViewCellStyle::Default, QString()) {
    web = contentView().addSubview(WebView::make(QRectF(15, 10, 240, 200), {}));
  }
  WebView* web;
};

// Rows of 220 points; row 1 is the page, row 3 a page whose host does not exist.
class Rows : public TableViewDataSource, public TableViewDelegate {
 public:
  int numberOfRowsInSection(TableView&, int) override { return 12; }
  std::unique_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, const IndexPath& path) override {
    if (path.row != 1 && path.row != 3) {
      auto cell = std::make_unique<TableViewCell>(TableViewCellStyle::Default, QString());
      cell->contentView().setBackgroundColor(QColor(242, 242, 247));
      return cell;
    }
    auto cell = std::make_unique<WebCell>();
    if (path.row == 1) {
      page = static_cast<QtWebView*>(cell->web);
    } else {
      unreachable = cell->web;
      unreachable->loadRequest(QUrl("https://welcome.example.invalid/robot"));
    }
    return cell;
  }
  double heightForRowAtIndexPath(TableView&, const IndexPath&) override { return 220; }
  QtWebView* page = nullptr;
  WebView* unreachable = nullptr;
};

class WebInCellTest : public ::testing::Test {
 protected:
  void SetUp() override { WebView::setFactoryForTesting({}); }
  TableView* addTable(const QRectF& frame) {
    table = ui.root().addSubview(std::make_unique<TableView>(frame));
    table->setDataSource(&rows);
    table->setDelegate(&rows);
    ui.layout();
    return table;
  }
  // Loads the green page into the table's web view and waits until a render shows it.
  bool loadGreenPage(const QPointF& probe) {
    bool finished = false;
    rows.page->didFinishNavigation = [&] { finished = true; };
    rows.page->loadHTMLString(kGreenPage);
    if (!test::runEngineUntil([&] { return finished; }, test::kEngineLoadTimeoutMs, ui))
      return false;
    return test::runEngineUntilDrawn(
        [&] {
          const QImage image = ui.render();
          const QColor c = QColor::fromRgba(image.pixel((probe * 2).toPoint()));
          return c.green() > 180 && c.red() < 90;
        },
        test::kEngineLoadTimeoutMs, ui);
  }

  test::UiTestDriver ui;
  Rows rows;
  TableView* table = nullptr;
};

TEST_F(WebInCellTest, InAShownWindowThePageFollowsItsScrolledCellAndIsClipped) {
  QGraphicsView* shown = ui.window().show();
  addTable(QRectF(0, 100, 375, 500));
  ASSERT_NE(rows.page, nullptr);
  NativeOverlay& overlay = rows.page->overlay();
  ASSERT_TRUE(overlay.isShowing());
  struct Case {
    const char* name;
    double offset;
    QRect visible;  // viewport coordinates; empty = hidden
  };
  // Row 1 starts at 220 in the table: the page at 100 + 220 + 10 - offset.
  const Case cases[] = {
      {"at rest", 0, QRect(15, 330, 240, 200)},
      {"scrolled: moved with the cell", 100, QRect(15, 230, 240, 200)},
      {"the table's top cuts it", 300, QRect(15, 100, 240, 130)},
      {"its cell still shows, the page is scrolled off", 435, QRect()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    table->setContentOffset({0, c.offset});
    ui.layout();
    EXPECT_EQ(overlay.visibleRect(), c.visible);
    QWidget* frame = overlay.frameWidget();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->parentWidget(), shown->viewport());
    EXPECT_EQ(frame->isVisible(), !c.visible.isEmpty());
    if (!c.visible.isEmpty()) {
      EXPECT_EQ(frame->geometry(), c.visible);
    }
  }
  table->setContentOffset({0, 0});
  ui.layout();
  EXPECT_TRUE(overlay.frameWidget()->isVisible());
  table->setHidden(true);
  EXPECT_FALSE(overlay.frameWidget()->isVisible());
  table->setHidden(false);
  EXPECT_TRUE(overlay.frameWidget()->isVisible());
}

TEST_F(WebInCellTest, OffscreenRendersDrawThePageAndAPlaceholderUntilThen) {
  ui.root().setBackgroundColor(Qt::white);
  test::addCaption(ui.root(), "Welcome rows with web pages, scrolled by 260", 54)
      ->setTextColor(Qt::black);
  addTable(QRectF(0, 84, 375, 728));
  ASSERT_NE(rows.page, nullptr);
  // Row 1 (220 to 440 in the table) is scrolled so that the table's top cuts its page; row 3
  // shows the placeholder of a page that never loads, naming its host.
  table->setContentOffset({0, 260});
  ui.layout();
  ASSERT_NE(rows.unreachable, nullptr);
  EXPECT_EQ(rows.unreachable->placeholderText(), "welcome.example.invalid");
  auto at = [](const QImage& image, double x, double y) {
    return QColor::fromRgba(image.pixel(int(x * 2), int(y * 2)));
  };
  // Before the page loads it draws its placeholder too: grey, not white.
  EXPECT_LT(at(ui.render(), 40, 200).red(), 250);
  if (!loadGreenPage(QPointF(135, 200))) {
    GTEST_SKIP() << "the web engine did not load and paint offscreen within "
                 << test::kEngineLoadTimeoutMs / 1000 << " s";
  }
  // The page's words are drawn too, not only its background (white pixels over the green).
  auto hasWords = [&] {
    const QImage shot = ui.render();
    for (int y = 90; y < 200; ++y) {
      for (int x = 40; x < 240; ++x) {
        const QColor c = at(shot, x, y);
        if (c.red() > 200 && c.green() > 200 && c.blue() > 200) return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(test::runEngineUntilDrawn(hasWords, test::kEngineLoadTimeoutMs, ui));
  const QImage image = ui.render();
  EXPECT_GT(at(image, 135, 200).green(), 180);        // the page, where its cell shows it
  EXPECT_EQ(at(image, 135, 70), QColor(Qt::white));   // above the table: cut away
  EXPECT_EQ(at(image, 300, 200), QColor(Qt::white));  // beside the page: the cell
  EXPECT_LT(at(image, 40, 600).red(), 250);           // row 3: the placeholder
  ASSERT_TRUE(test::saveScreenshot(ui, "web-in-cell"));
}

TEST_F(WebInCellTest, PdfOpensInTheEnginesViewerForThatViewOnly) {
  QByteArray pdf;
  {
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    QPainter painter(&writer);
    painter.fillRect(QRect(0, 0, 2000, 2000), QColor(255, 59, 48));
    painter.drawText(200, 1000, "PDF page");
  }
  auto* document =
      static_cast<QtWebView*>(ui.root().addSubview(WebView::make(QRectF(0, 0, 375, 400), {})));
  auto* html =
      static_cast<QtWebView*>(ui.root().addSubview(WebView::make(QRectF(0, 400, 375, 400), {})));
  html->loadHTMLString(kGreenPage);
  bool finished = false, ok = false;
  document->didFinishNavigation = [&] { finished = ok = true; };
  document->didFailNavigation = [&](const QString&) { finished = true; };
  document->loadData(pdf, "application/pdf", "UTF-8", QUrl("https://files.example.invalid/a.pdf"));
  EXPECT_TRUE(document->showsPdfViewer());
  EXPECT_FALSE(html->showsPdfViewer());  // plugins stay off for every other view
  if (!test::runEngineUntil([&] { return finished; }, test::kEngineLoadTimeoutMs, ui)) {
    GTEST_SKIP() << "the web engine did not load offscreen within "
                 << test::kEngineLoadTimeoutMs / 1000 << " s";
  }
  ASSERT_TRUE(ok) << "the PDF did not open";
  // The viewer's dark frame is drawn (a disabled viewer would leave a blank page); the
  // document's pages in it are the web page screen's tests' concern.
  const bool viewerDrawn = test::runEngineUntilDrawn(
      [&] {
        const QColor c = QColor::fromRgba(ui.render().pixel(QPoint(375, 400)));
        return c.red() < 120 && c.green() < 120 && c.blue() < 120;
      },
      test::kEngineLoadTimeoutMs, ui);
  EXPECT_TRUE(viewerDrawn);
}

// A page's renderer that ends (here killed, as the system does to one that ate the memory)
// leaves the load-failure state, never a stale or blank page; the next load shows pages again.
TEST_F(WebInCellTest, AnEndedRendererShowsTheLoadFailureUntilTheNextLoad) {
  ui.root().setBackgroundColor(Qt::white);
  test::addCaption(ui.root(), "A page whose renderer was killed", 54)->setTextColor(Qt::black);
  auto* page =
      static_cast<QtWebView*>(ui.root().addSubview(WebView::make(QRectF(15, 84, 345, 300))));
  EXPECT_FALSE(page->options().javaScriptEnabled);
  int finished = 0;
  QString failure;
  page->didFinishNavigation = [&] { ++finished; };
  page->didFailNavigation = [&](const QString& error) { failure = error; };
  auto showsGreen = [&] {
    const QColor c = QColor::fromRgba(ui.render().pixel(QPoint(2 * 180, 2 * 200)));
    return c.green() > 180 && c.red() < 90;
  };
  page->loadHTMLString(kGreenPage);
  if (!test::runEngineUntilDrawn([&] { return finished == 1 && showsGreen(); },
                                 test::kEngineLoadTimeoutMs, ui) ||
      page->renderProcessPid() <= 0) {
    GTEST_SKIP() << "the web engine did not load and paint offscreen";
  }
  platform::LogCapture capture;
  ASSERT_EQ(::kill(pid_t(page->renderProcessPid()), SIGKILL), 0);
  ASSERT_TRUE(test::runEngineUntil([&] { return !page->loadFailure().isEmpty(); },
                                   test::kEngineLoadTimeoutMs, ui));
  EXPECT_TRUE(failure.contains("renderer")) << failure.toStdString();
  EXPECT_TRUE(capture.contains("page cannot be shown"));
  const QImage shot = ui.render();
  EXPECT_EQ(QColor::fromRgba(shot.pixel(2 * 40, 2 * 100)), QColor(242, 242, 247));
  EXPECT_FALSE(showsGreen());
  ASSERT_TRUE(test::saveScreenshot(ui, "web-renderer-ended"));

  page->loadHTMLString(kGreenPage);
  EXPECT_TRUE(page->loadFailure().isEmpty());
  EXPECT_TRUE(test::runEngineUntilDrawn([&] { return finished == 2 && showsGreen(); },
                                        test::kEngineLoadTimeoutMs, ui));
}

// Where the engine cannot start, a screen's page view loads nothing and shows the failure.
TEST_F(WebInCellTest, AViewWhoseEngineCannotStartShowsTheLoadFailure) {
  ui.root().setBackgroundColor(Qt::white);
  test::addCaption(ui.root(), "A page view without its engine", 54)->setTextColor(Qt::black);
  const QString reason = QtWebView::startRefusalFor(true, false, "", {});
  ASSERT_FALSE(reason.isEmpty());
  auto* page = ui.root().addSubview(
      std::make_unique<UnavailableWebView>(QRectF(15, 84, 345, 300), WebViewOptions{}, reason));
  QString failure;
  page->didFailNavigation = [&](const QString& error) { failure = error; };
  platform::LogCapture capture;
  page->loadRequest(QUrl("https://files.example.com/preview/a.pdf"));
  EXPECT_TRUE(failure.isEmpty()) << "never inside the caller's call";
  ui.drain();
  EXPECT_EQ(failure, reason);
  EXPECT_EQ(page->loadFailure(), reason);
  EXPECT_TRUE(capture.contains("sandbox switch"));
  const QImage shot = ui.render();
  EXPECT_EQ(QColor::fromRgba(shot.pixel(2 * 40, 2 * 100)), QColor(242, 242, 247));
  ASSERT_TRUE(test::saveScreenshot(ui, "web-engine-unavailable"));
}

// Before it starts, the engine is given a script heap cap and one renderer for all pages;
// what the host set for either is kept, and nothing else it set is lost.
TEST(WebEngineStart, PagesGetABoundedScriptHeapAndOneRenderer) {
  const QByteArray heap =
      "--js-flags=--max-old-space-size=" + QByteArray::number(QtWebView::kScriptHeapMegabytes);
  struct Case {
    QByteArray given;
    QByteArray expected;
  };
  const Case cases[] = {
      {"", heap + " --renderer-process-limit=1"},
      {"--no-sandbox", "--no-sandbox " + heap + " --renderer-process-limit=1"},
      {"--js-flags=--expose-gc", "--js-flags=--expose-gc --renderer-process-limit=1"},
      {" --renderer-process-limit=4 ", "--renderer-process-limit=4 " + heap},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given.toStdString());
    EXPECT_EQ(QtWebView::engineFlagsWith(c.given), c.expected);
  }
  // This process's engine took them.
  test::UiTestDriver::ensureApplication();
  ASSERT_TRUE(WebView::make(QRectF(0, 0, 10, 10)));
  EXPECT_TRUE(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains("--renderer-process-limit="));
}

TEST(WebEngineStart, AsRootTheEngineNeedsItsSandboxSwitch) {
  struct Case {
    bool root;
    bool disableSandbox;
    QByteArray flags;
    QStringList arguments;
    bool refused;
  };
  const Case cases[] = {
      {false, false, "", {}, false},
      {true, false, "", {}, true},
      {true, true, "", {}, false},
      {true, false, "--no-sandbox", {}, false},
      {true, false, "--disable-gpu --no-sandbox", {}, false},
      {true, false, "--no-sandboxed", {}, true},
      {true, false, "", {"host", "--no-sandbox"}, true},  // not the engine's arguments
      {true, false, "", {"host", "--webEngineArgs", "--no-sandbox"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags.toStdString() + " " + c.arguments.join(' ').toStdString());
    EXPECT_EQ(!QtWebView::startRefusalFor(c.root, c.disableSandbox, c.flags, c.arguments).isEmpty(),
              c.refused);
  }
}

// Keys typed into a page (which holds the keyboard once clicked) still go back: Escape and
// Alt+Left leave the pushed screen that shows it; other keys stay the page's.
TEST_F(WebInCellTest, EscapeInsideAPageStillGoesBack) {
  auto home = std::make_shared<ViewController>();
  auto nav = std::make_shared<NavigationController>(home);
  ui.setRootViewController(nav);
  ui.layout();
  for (const auto& [key, modifiers] : {std::pair{int(Qt::Key_Escape), Qt::NoModifier},
                                       std::pair{int(Qt::Key_Left), Qt::AltModifier}}) {
    auto screen = std::make_shared<ViewController>();
    screen->view()->addSubview(WebView::make(QRectF(0, 0, 375, 600)));
    ASSERT_TRUE(nav->pushViewController(screen, false));
    ui.advance(std::chrono::seconds(1));
    QWidget* page = nullptr;
    for (QWidget* w : QApplication::allWidgets()) {
      if (w->inherits("QWebEngineView") && w->isVisible()) page = w;
    }
    ASSERT_NE(page, nullptr) << "the page's widget is made once the view is in a window";
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(page, &typed);
    ui.drain();
    EXPECT_EQ(nav->viewControllers().size(), 2u) << "a letter stays the page's";
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(page, &press);
    ui.advance(std::chrono::seconds(1));
    EXPECT_EQ(nav->viewControllers().size(), 1u) << "went back from inside the page";
  }
}

}  // namespace
}  // namespace ovra::platform

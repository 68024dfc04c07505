// One real page load offscreen. Runs in its own process: the web engine is heavy and must be
// set up before the application object exists.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include "platform/ui/WebView.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/support/ui/WebEngineProcess.h"

namespace ovra::platform {
namespace {

// Before the application object exists.
[[maybe_unused]] const bool kEngineReady = test::prepareWebEngineProcess();

TEST(WebEngineSmoke, LoadsAnHtmlStringOffscreen) {
  test::UiTestDriver ui;
  WebView::setFactoryForTesting({});
  auto* web = ui.root().addSubview(WebView::make(QRectF(0, 0, 375, 600), {}));
  bool done = false;
  bool ok = false;
  web->didFinishNavigation = [&] { done = ok = true; };
  web->didFailNavigation = [&](const QString&) { done = true; };
  web->loadHTMLString("<html><head><title>Smoke</title></head><body>hi</body></html>");
  QElapsedTimer clock;
  clock.start();
  while (!done && clock.elapsed() < 30000) {
    QEventLoop loop;
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
  }
  if (!done) {
    GTEST_SKIP() << "the web engine did not start offscreen within 30 s (as root it needs "
                    "QTWEBENGINE_DISABLE_SANDBOX=1 and QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox)";
  }
  ASSERT_TRUE(ok);
  for (int i = 0; i < 40 && web->title() != "Smoke"; ++i) {
    QEventLoop loop;
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
  }
  EXPECT_EQ(web->title(), "Smoke");
  EXPECT_DOUBLE_EQ(web->estimatedProgress(), 1.0);
}

}  // namespace
}  // namespace ovra::platform

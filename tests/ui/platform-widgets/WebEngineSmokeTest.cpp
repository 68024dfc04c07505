// One real page load offscreen. Runs in its own process: the web engine is heavy and must be
// set up before the application object exists.
#include <gtest/gtest.h>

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
  if (!test::runEngineUntil([&] { return done; }, test::kEngineLoadTimeoutMs, ui)) {
    GTEST_SKIP() << "the web engine did not start offscreen (as root it needs "
                    "QTWEBENGINE_DISABLE_SANDBOX=1 and QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox)";
  }
  ASSERT_TRUE(ok);
  // The title comes from the renderer in a message of its own, after the load.
  test::runEngineUntil([&] { return web->title() == "Smoke"; }, test::kEngineLoadTimeoutMs, ui);
  EXPECT_EQ(web->title(), "Smoke");
  EXPECT_DOUBLE_EQ(web->estimatedProgress(), 1.0);
}

}  // namespace
}  // namespace ovra::platform

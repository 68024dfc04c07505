/*
 * Tests the web view interface against a recording fake that stands in for the engine. Tests call
 * the view through web as a client would, and use fake to play the engine's part: navigations,
 * progress, titles and script results. The factory is process-wide, so it has to be installed
 * before the view is made and removed after each test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/RecordingWebView.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {

class WebViewFakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WebView::setFactoryForTesting(RecordingWebView::factory(&made));
    auto view = WebView::make(QRectF(0, 0, 375, 600), {.javaScriptEnabled = false});
    web = ui.root().addSubview(std::move(view));
    ASSERT_EQ(made.size(), 1u);
    fake = made[0];
  }
  // The installed factory holds a pointer to made, which dies with the fixture, so it must not
  // stay in place for a later test.
  void TearDown() override { WebView::setFactoryForTesting({}); }
  // Declared ahead of ui, so it is destroyed after the driver and its views.
  std::vector<RecordingWebView*> made;
  test::UiTestDriver ui;
  WebView* web = nullptr;
  RecordingWebView* fake = nullptr;
};

TEST_F(WebViewFakeTest, RecordsLoadsAndRefusesOtherSchemes) {
  QString failure;
  web->didFailNavigation = [&](const QString& e) { failure = e; };
  web->loadRequest(QUrl("https://a.example/page"));
  web->loadHTMLString("<p>hi</p>", QUrl("https://a.example/"));
  web->loadData("%PDF", "application/pdf", "UTF-8", QUrl("https://a.example/x.pdf"));
  // This and the next request are refused: they reach didFailNavigation but add nothing to loads,
  // which stays at 3.
  web->loadRequest(QUrl("file:///etc/passwd"));
  web->loadRequest(QUrl("javascript:alert(1)"));
  ASSERT_EQ(fake->loads.size(), 3u);
  EXPECT_EQ(fake->loads[0].url, QUrl("https://a.example/page"));
  EXPECT_EQ(fake->loads[1].html, "<p>hi</p>");
  EXPECT_EQ(fake->loads[2].mimeType, "application/pdf");
  EXPECT_FALSE(failure.isEmpty());
  EXPECT_FALSE(fake->options().javaScriptEnabled);
}

TEST_F(WebViewFakeTest, EachNavigationGetsOneDecision) {
  std::vector<QUrl> asked;
  // Answers twice on purpose; the first answer, Allow, is the one that holds.
  web->decidePolicyForNavigationAction = [&](const WebNavigationAction& a, WebView::Decision d) {
    asked.push_back(a.url);
    d(WebPolicy::Allow);
    d(WebPolicy::Cancel);  // ignored
  };
  web->decidePolicyForNavigationResponse = [](const WebNavigationResponse& r, WebView::Decision d) {
    d(r.url.toString().contains("h5/success.html") ? WebPolicy::Cancel : WebPolicy::Allow);
  };
  EXPECT_EQ(fake->simulateNavigation(QUrl("https://a.example/one")), WebPolicy::Allow);
  // The action hook allows this one and the response hook cancels it. Both stages together record
  // a single decision, and the view's URL stays at the page loaded before.
  EXPECT_EQ(fake->simulateNavigation(QUrl("https://a.example/h5/success.html")), WebPolicy::Cancel);
  EXPECT_EQ(fake->decisions, (std::vector<WebPolicy>{WebPolicy::Allow, WebPolicy::Cancel}));
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(web->url(), QUrl("https://a.example/one"));
}

TEST_F(WebViewFakeTest, LateDecisionStillCountsOnce) {
  WebView::Decision pending;
  web->decidePolicyForNavigationAction = [&](const WebNavigationAction&, WebView::Decision d) {
    pending = d;
  };
  // With the callback merely stored, there is no result yet; the decision is recorded once pending
  // is called.
  EXPECT_FALSE(fake->simulateNavigation(QUrl("https://a.example/late")).has_value());
  pending(WebPolicy::Allow);
  pending(WebPolicy::Allow);
  EXPECT_EQ(fake->decisions, (std::vector<WebPolicy>{WebPolicy::Allow}));
}

TEST_F(WebViewFakeTest, ProgressTitleScriptsAndStopAreObservable) {
  std::vector<double> progress;
  QString title;
  QObject::connect(web, &WebView::estimatedProgressChanged,
                   [&](double p) { progress.push_back(p); });
  QObject::connect(web, &WebView::titleChanged, [&](const QString& t) { title = t; });
  bool finished = false;
  web->didFinishNavigation = [&] { finished = true; };
  fake->simulateProgress(0.5);
  fake->simulateTitle("Page");
  fake->simulateFinish();
  // The test only simulated 0.5; the 1.0 comes from simulateFinish.
  EXPECT_EQ(progress, (std::vector<double>{0.5, 1.0}));
  EXPECT_EQ(title, "Page");
  EXPECT_TRUE(finished);
  QVariant result;
  web->evaluateJavaScript("1+1", [&](const QVariant& v) { result = v; });
  // The fake runs no script: the test supplies the result, 2, for the first recorded call, index
  // 0.
  fake->completeScript(0, 2);
  EXPECT_EQ(result.toInt(), 2);
  web->stopLoading();
  EXPECT_EQ(fake->stopCount, 1);
}

}  // namespace
}  // namespace ovra::platform

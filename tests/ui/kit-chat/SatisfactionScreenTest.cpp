// The satisfaction web screen over the conversation, with a recording web view and HTTP
// client: what it loads and where, the addresses it refuses (and never logs whole), the
// progress bar, its navigation answers, text and PDF documents, and closing by a tap, which
// hands the survey model back to the conversation screen; writes screens/forms.
#include "OvraClientKit/Chat/ViewController/KoxSatisfactionViewController.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QStringEncoder>
#include <memory>
#include <string>
#include <vector>

#include "OvraClientKit/Chat/Model/InvestigationModel.h"
#include "OvraClientKit/Chat/ViewController/OvraCustomerChatVC.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/net/Http.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/RecordingWebView.h"
#include "platform/ui/View.h"
#include "tests/support/net/HeldHttp.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;
using platform::RecordingWebView;
using platform::WebPolicy;

using test::HeldHttp;

const std::string kSurvey =
    "https://cs.example.com/h5/investigation.html?accessId=acc-1&sign=5ecret&uniqueId=u-9";

// A plain view controller plays the conversation, so closing can be checked from both sides: the
// screen it presents and the models that come back by notification.
class SatisfactionScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both hooks go in before a screen exists, so the web view it creates is a recording one,
    // listed in made, and its fetches wait in http for a reply.
    platform::WebView::setFactoryForTesting(RecordingWebView::factory(&made));
    platform::HttpClient::setShared(&http);
    conversation = std::make_shared<platform::ViewController>();
    ui.setRootViewController(conversation);
    conversation->view()->setBackgroundColor(QColor(245, 245, 245));
    auto* row = conversation->view()->addSubview(
        std::make_unique<platform::Label>(QRectF(16, 120, 343, 40)));
    row->setText("客服：请您对本次服务做出评价");
    ui.layout();
    model = std::make_shared<InvestigationModel>();
    model->accessId = "acc-1";
    model->mainUniqueId = "mu-1";
    model->uniqueId = "u-9";
    model->visitorId = "visitor-1";
    // The models are kept as shared pointers, so a test can check that the very same object
    // returns and count how often.
    returned = platform::NotificationCenter::defaultCenter().observe(
        kBackInvestigationNotification, [this](const platform::Notification& n) {
          returnedModels.push_back(n.object.getShared<InvestigationModel>());
        });
  }
  void TearDown() override {
    // Tests that close the screen by a tap have nothing left to dismiss. The drain comes before
    // the hooks are reset, so queued work still finds them in place.
    if (conversation->presentedViewController()) conversation->dismissViewController(false);
    screen.reset();
    ui.drain();
    platform::WebView::setFactoryForTesting({});
    platform::HttpClient::setShared(nullptr);
  }
  // The address, kind and model are set before presenting, because the web view is made and loaded
  // by the time this returns. The kind decides how a close ends: the default hands the model back,
  // ChatCloseMessage doesn't.
  void present(const std::string& url, const std::string& kind = "ChatInvestigationMessage") {
    screen = std::make_shared<KoxSatisfactionViewController>();
    screen->urlString = url;
    screen->messageTypeString = kind;
    screen->model = model;
    screen->setModalPresentationStyle(platform::ModalPresentationStyle::OverFullScreen);
    ASSERT_TRUE(conversation->presentViewController(screen, false));
    ui.drain();
    ui.layout();
  }
  // This is the first web view in the list, and at(0) throws when there is none. A test that
  // presents several screens has to clear made in between.
  RecordingWebView& web() { return *made.at(0); }

  test::UiTestDriver ui;
  HeldHttp http;
  std::vector<RecordingWebView*> made;
  std::shared_ptr<platform::ViewController> conversation;
  std::shared_ptr<InvestigationModel> model;
  std::shared_ptr<KoxSatisfactionViewController> screen;
  platform::ObserverToken returned;
  std::vector<std::shared_ptr<InvestigationModel>> returnedModels;
};

TEST_F(SatisfactionScreenTest, TheSurveyLoadsInTheLowerTwoThirds) {
  present(kSurvey);
  ASSERT_EQ(made.size(), 1u);
  ASSERT_EQ(web().loads.size(), 1u);
  EXPECT_EQ(web().loads[0].kind, RecordingWebView::Load::Kind::Request);
  EXPECT_EQ(web().loads[0].url.toString().toStdString(), kSurvey);
  // 812 / 3 = 270.67 is where the progress bar starts. It is 1 high, so the page runs from 271.67
  // to the bottom and is 540.33 high.
  const double third = 812.0 / 3;
  EXPECT_EQ(screen->progressView()->frame(), QRectF(0, third, 375, 1));
  EXPECT_EQ(web().frame(), QRectF(0, third + 1, 375, 812 - (third + 1)));
  EXPECT_FALSE(screen->view()->backgroundColor().isValid()) << "the conversation shows above";
  web().simulateProgress(0.6);
  ui.advance(400ms);
  ui.saveScreenshot("forms", "satisfaction");

  web().simulateTitle("满意度调查");
  EXPECT_EQ(screen->title(), "") << "a page title never shows";
  EXPECT_TRUE(web().options().javaScriptEnabled) << "the survey form runs the service's scripts";
  web().simulateFinish();
  // The viewport script runs once the page has finished, and the count of 1 shows that no other
  // script ran before it.
  ASSERT_EQ(web().scripts.size(), 1u);
  EXPECT_TRUE(web().scripts[0].contains("width=device-width, user-scalable=no"));
}

TEST_F(SatisfactionScreenTest, OnlyWebAddressesLoadAndNoneIsLoggedWhole) {
  // Capturing starts before the first address is presented and is checked after the last screen
  // has closed.
  platform::LogCapture logs;
  for (const std::string url : {"file:///etc/passwd?sign=5ecret", "javascript:alert('5ecret')", "",
                                "not a url", "ftp://cs.example.com/survey?sign=5ecret"}) {
    SCOPED_TRACE(url);
    // Makes web() mean the view of this pass. A refused address still gets its web view, just
    // without a load.
    made.clear();
    present(url);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_TRUE(web().loads.empty());
    conversation->dismissViewController(false);
    ui.drain();
  }
  EXPECT_FALSE(logs.contains("5ecret")) << logs.joined();
}

TEST_F(SatisfactionScreenTest, ProgressFadesOutAfterTheLoadThenResets) {
  present(kSurvey);
  platform::ProgressView* bar = screen->progressView();
  web().simulateProgress(0.4);
  ui.advance(400ms);
  EXPECT_DOUBLE_EQ(bar->progress(), 0.4);
  EXPECT_DOUBLE_EQ(bar->alpha(), 1.0);
  // Time counts from here: at 250 ms the wait of 300 ms isn't over and the bar is fully visible;
  // at 250 + 500 = 750 ms the fade has ended and the progress is back at 0.
  web().simulateProgress(1.0);
  ui.advance(250ms);
  EXPECT_DOUBLE_EQ(bar->presentationAlpha(), 1.0) << "the fade waits 0.3 s";
  ui.advance(500ms);
  EXPECT_DOUBLE_EQ(bar->alpha(), 0.0);
  EXPECT_DOUBLE_EQ(bar->progress(), 0.0);
}

TEST_F(SatisfactionScreenTest, TheSuccessPageIsNeverShown) {
  present(kSurvey);
  struct Case {
    std::string url;
    WebPolicy policy;
  };
  // The two addresses share host and folder, so neither of these can be what cancels the first.
  const Case cases[] = {
      {"https://cs.example.com/h5/success.html?uniqueId=u-9", WebPolicy::Cancel},
      {"https://cs.example.com/h5/investigation.html?step=2", WebPolicy::Allow},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const std::size_t before = web().decisions.size();
    EXPECT_EQ(web().simulateNavigation(QUrl(QString::fromStdString(c.url))), c.policy);
    EXPECT_EQ(web().decisions.size(), before + 1) << "one answer per navigation";
  }
}

TEST_F(SatisfactionScreenTest, TextDocumentsShowAsEscapedTextAndPdfsAsDocuments) {
  present(kSurvey);
  QStringEncoder gb("GB18030");
  // Stops the test where the Qt build has no GB18030 codec.
  ASSERT_TRUE(gb.isValid());
  // These bytes are not valid UTF-8, so reading them as such could not give the expected text.
  const QByteArray gbBytes = gb(QStringLiteral("第一行\n第二行"));
  struct Case {
    std::string url;
    std::string body;
    RecordingWebView::Load::Kind kind;
    QString html;  // for text
  };
  const Case cases[] = {
      {"https://cs.example.com/doc/a.txt", "一\n<script>x()</script>",
       RecordingWebView::Load::Kind::Html, "一<br/>&lt;script&gt;x()&lt;/script&gt;"},
      {"https://cs.example.com/doc/b.txt", gbBytes.toStdString(),
       RecordingWebView::Load::Kind::Html, "第一行<br/>第二行"},
      {"https://cs.example.com/doc/c.pdf", "%PDF-1.4", RecordingWebView::Load::Kind::Data, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const QUrl url(QString::fromStdString(c.url));
    EXPECT_EQ(web().simulateNavigation(url), WebPolicy::Allow);
    ASSERT_FALSE(http.calls.empty());
    EXPECT_EQ(http.calls.back().request.url, c.url);
    // Counted while the fetch is still open, so the one extra load comes from its reply.
    const std::size_t loads = web().loads.size();
    http.reply(http.calls.size() - 1, 200, c.body);
    ui.drain();
    ASSERT_EQ(web().loads.size(), loads + 1);
    const auto& load = web().loads.back();
    EXPECT_EQ(load.kind, c.kind);
    if (c.kind == RecordingWebView::Load::Kind::Html) {
      EXPECT_EQ(load.html, c.html);
      // Text is loaded as HTML without a base address, while a PDF keeps its own address as the
      // base.
      EXPECT_TRUE(load.baseUrl.isEmpty());
    } else {
      EXPECT_EQ(load.mimeType, "application/pdf");
      EXPECT_EQ(load.data, QByteArray("%PDF-1.4"));
      EXPECT_EQ(load.baseUrl, url);
    }
  }
  // A failed fetch leaves the page as it is.
  web().simulateNavigation(QUrl("https://cs.example.com/doc/d.txt"));
  const std::size_t loads = web().loads.size();
  http.reply(http.calls.size() - 1, 404, "");
  ui.drain();
  EXPECT_EQ(web().loads.size(), loads);
}

TEST_F(SatisfactionScreenTest, ATapAboveThePageClosesItAndHandsTheModelBack) {
  present(kSurvey);
  // y = 120 lies above the progress bar at 270.67. At 400 ms the screen must still be up; at 1.4 s
  // the wait of 0.5 s is over and the screen is gone.
  ui.tap({187, 120});
  ui.advance(400ms);
  EXPECT_EQ(conversation->presentedViewController(), screen.get()) << "closing waits 0.5 s";
  EXPECT_TRUE(returnedModels.empty());
  ui.advance(1s);
  EXPECT_EQ(conversation->presentedViewController(), nullptr);
  ASSERT_EQ(returnedModels.size(), 1u);
  EXPECT_EQ(returnedModels[0], model);
  EXPECT_GE(web().stopCount, 1);
}

TEST_F(SatisfactionScreenTest, OtherPageKindsCloseSilently) {
  present(kSurvey, "ChatCloseMessage");
  ui.tap({187, 120});
  // This wait is longer than the 1.4 s in the test above, so the empty list means that no model
  // was handed back, not that one is still to come.
  ui.advance(2s);
  EXPECT_EQ(conversation->presentedViewController(), nullptr);
  EXPECT_TRUE(returnedModels.empty());
}

}  // namespace
}  // namespace ovra

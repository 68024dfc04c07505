// Every fetch of a media file or a document in the kit asks for it the same way: up to its
// cap, for as long as bytes keep coming (a large file over a slow link takes minutes), and
// given up once nothing came for 30 s. Each path is driven as a visitor reaches it, and the
// request it makes is read off a recording client.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OvraClientKit/Chat/Model/InvestigationModel.h"
#include "OvraClientKit/Chat/Model/KoxRemoteVideoFrame.h"
#include "OvraClientKit/Chat/Model/KoxRowLimits.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageCustomFileCell.h"
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Robot/OSRobotCombinationFileSubview.h"
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Robot/OSRobotVoiceClips.h"
#include "OvraClientKit/Chat/ViewController/BrakBaseWebViewController.h"
#include "OvraClientKit/Chat/ViewController/KoxSatisfactionViewController.h"
#include "OvraClientKit/Chat/ViewController/OvraTrackedGet.h"
#include "OvraClientKit/Src/OvraClientKit.h"
#include "OvraClientKit/ThirdLibs/Common/WebViewController/NoxPhotoBrowserController.h"
#include "OvraClientKit/ThirdLibs/Common/WebViewController/NoxVideoBrowserController.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/CombinationMessage.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "platform/foundation/Json.h"
#include "platform/media/image/ImageLoadingService.h"
#include "platform/net/Http.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RecordingWebView.h"
#include "platform/ui/ViewController.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/kit-chat/ChatCellFixtures.h"
#include "tests/ui/kit-rows/RowFixtures.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;

// Keeps every request and answers none.
class PolicyRecordingHttp : public platform::HttpClient {
 public:
  // Kept in the order sent; the test reads the first one after emptying the list for each case.
  std::vector<platform::HttpRequest> requests;
  // The id is the count after adding, so the first request gets 1 and no request gets 0. The
  // completion is dropped, so no code that waits for an answer goes on to make further requests.
  platform::HttpRequestId send(platform::HttpRequest r, platform::HttpCompletion) override {
    requests.push_back(std::move(r));
    return requests.size();
  }
  // A cancelled request stays in the list, so closing a screen does not erase what it asked for.
  void cancel(platform::HttpRequestId) override {}
};

class MediaFetchPolicyTest : public test::ChatCellTest {
 protected:
  // The recording client and the web view factory go in before the host is shown, so whatever a
  // screen creates or fetches later meets the fakes and not the real ones.
  void SetUp() override {
    ChatCellTest::SetUp();
    platform::HttpClient::setShared(&http);
    platform::WebView::setFactoryForTesting(platform::RecordingWebView::factory(&webViews));
    OnlineDataSave::shareOnlineDataSave().saveOnlineUrl("https://cs.example.com");
    host = std::make_shared<platform::ViewController>();
    ui.setRootViewController(host);
    ui.drain();
  }
  // Screens go first, while the fakes they may still call are in place; the shared client is
  // withdrawn near the end. The voice clips are shared by the whole process and are cleared so
  // that nothing carries over to another test.
  void TearDown() override {
    if (host->presentedViewController()) host->dismissViewController(false);
    ui.advance(1s);
    screens.clear();
    ui.drain();
    // The shared pointer is withdrawn before the service is destroyed; in the other order it would
    // point at a dead object for a moment.
    platform::media::ImageLoadingService::setShared(nullptr);
    images.reset();
    OSRobotVoiceClips::shared().clear();
    platform::WebView::setFactoryForTesting({});
    platform::HttpClient::setShared(nullptr);
    ChatCellTest::TearDown();
  }
  // The last web view made shows a navigation to url.
  void navigate(const std::string& url) {
    // A failed assertion here leaves just this helper, not the test. The caller's case then goes
    // on, and its missing request is reported in the loop.
    ASSERT_FALSE(webViews.empty());
    webViews.back()->simulateNavigation(QUrl(QString::fromStdString(url)));
    ui.drain();
  }

  test::ScopedSandbox sandbox;
  test::UiTestDriver ui;
  PolicyRecordingHttp http;
  std::vector<platform::RecordingWebView*> webViews;
  std::shared_ptr<platform::ViewController> host;
  // What a case keeps alive until the test ends.
  std::vector<std::shared_ptr<void>> screens;
  // The service is built on http, so it is declared after it and is destroyed first even if
  // TearDown did not reset it.
  std::unique_ptr<platform::media::ImageLoadingService> images;
};

TEST_F(MediaFetchPolicyTest, EveryMediaFetchRunsWhileBytesComeAndEndsAfterAStall) {
  // The two times are written out here, so a change of either in the kit fails the test. The byte
  // caps come from the kit's own constants and follow them.
  constexpr auto kStall = std::chrono::seconds(30);
  constexpr auto kBound = std::chrono::minutes(30);
  const std::size_t media = KoxRowLimits::kMaxMediaBytes;
  const std::string doc = "https://cs.example.com/doc/manual.pdf?sign=s";
  // start drives one path up to its request, and maxBytes is the cap expected on it. Most paths
  // share the media cap, but the file card has its own.
  struct Case {
    const char* name;
    std::function<void()> start;
    std::size_t maxBytes;
  };
  const std::vector<Case> cases = {
      {"a row's picture or voice (to a file)",
       [&] {
         // Nothing else here holds this object, so without screens it would be destroyed as soon
         // as the lambda returns.
         auto get = std::make_shared<OvraTrackedGet>();
         get->download("https://m.example.com/p.jpg", sandbox.path() / "p.jpg", {});
         screens.push_back(get);
       },
       media},
      {"a robot voice played",
       [&] {
         auto get = std::make_shared<OvraTrackedGet>();
         get->get("https://m.example.com/v.wav", {});
         screens.push_back(get);
       },
       media},
      {"a robot voice clip's length",
       [&] { OSRobotVoiceClips::shared().lengthOf("https://m.example.com/clip.wav", {}); }, media},
      {"a video's still", [&] { KoxRemoteVideoFrame::read("https://m.example.com/still.mp4", {}); },
       media},
      {"the video viewer",
       [&] {
         // An assertion inside a lambda ends that lambda alone. The loop's check for an empty
         // request list is what stops the test if the viewer was not presented and fetched
         // nothing.
         auto viewer = NoxVideoBrowserController::make(QRectF(), "v1", "https://m.example.com/v1");
         ASSERT_TRUE(host->presentViewController(viewer, false));
         ui.drain();
       },
       media},
      {"the picture viewer",
       [&] {
         // This viewer has an id, "p1"; the image loading service case below passes an empty one
         // and so takes the other route.
         auto viewer = NoxPhotoBrowserController::make(platform::Image::filled(Qt::red, {10, 10}),
                                                       "p1", "https://m.example.com/p1.jpg", "");
         ASSERT_TRUE(host->presentViewController(viewer, false));
         // Workers run while time moves on, where the video case just drains the main queue.
         ui.advanceWithWorkers(1s, 50ms);
       },
       media},
      {"a picture through the image loading service (the picture viewer without a message "
       "id; avatars, pictures in rich text and robot answers and the share card load the same "
       "way)",
       [&] {
         // The service keeps its files inside the sandbox. It must be the shared one before the
         // kit is reset below, because that start configures whichever service is shared at that
         // moment.
         platform::media::ImageLoadingService::Options options;
         options.diskDirectory = sandbox.path() / "images";
         images = std::make_unique<platform::media::ImageLoadingService>(http, options);
         platform::media::ImageLoadingService::setShared(images.get());
         // The kit's start tells the process's image loading service how to fetch.
         OvraClientKit::sharedOvraKit().resetForTesting();
         auto viewer = NoxPhotoBrowserController::make(platform::Image::filled(Qt::red, {10, 10}),
                                                       "", "https://m.example.com/p2.jpg", "");
         ASSERT_TRUE(host->presentViewController(viewer, false));
         // The list was emptied before this case started, so the wait ends on a request made by
         // this viewer.
         ASSERT_TRUE(ui.pumpUntil([&] { return !http.requests.empty(); }));
       },
       media},
      {"a document on the web page screen",
       [&] {
         // The page is pushed onto a presented navigation controller, and time is advanced before
         // navigating, so that its web view exists and is the newest one when navigate() picks it.
         auto nav = std::make_shared<platform::NavigationController>(
             std::make_shared<platform::ViewController>());
         auto web = std::make_shared<BrakBaseWebViewController>();
         web->setUrlString("https://cs.example.com/help");
         ASSERT_TRUE(host->presentViewController(nav, false));
         nav->pushViewController(web, false);
         ui.advance(1s);
         // Moving to the document's address is what leads to the fetch. The address has a query
         // after ".pdf", so the ending of the whole string does not reveal a document.
         navigate(doc);
         screens.push_back(web);
       },
       media},
      {"a document on the survey screen",
       [&] {
         // The address, message type and model are set before the screen is presented, so they are
         // there when its view is made.
         auto survey = std::make_shared<KoxSatisfactionViewController>();
         survey->urlString = "https://cs.example.com/h5/investigation.html?sign=s";
         survey->messageTypeString = "ChatInvestigationMessage";
         survey->model = std::make_shared<InvestigationModel>();
         ASSERT_TRUE(host->presentViewController(survey, false));
         ui.drain();
         navigate(doc);
       },
       media},
      {"a file card's file",
       [&] {
         // The original type and address are added before the row is built from the arguments.
         auto a = test::rowArgs(TypeCustomFile,
                                platform::Json{{"fileKey", "k1"}, {"fileName", "合同.docx"}}.dump(),
                                false);
         a.originalType = "file";
         a.urlPath = "https://files.example.com/api/app/message/file?fileKey=k1&sign=s";
         auto* cell = ui.root().addSubview(std::make_unique<NoxChatMessageCustomFileCell>());
         cell->setFrame(QRectF(0, 20, 375, 120));
         cell->setModelFrame(test::row(a));
         ui.drain();
         // The download is started directly, so this case does not depend on where the card puts
         // its button.
         cell->downLoadAction();
       },
       NoxChatMessageCustomFileCell::kMaxFileBytes},
      {"a robot answer's file",
       [&] {
         // This element carries a file key in place of an address. The checks below compare limits
         // and print the address just for a failure message.
         auto element = std::make_shared<CombinationMessage>();
         element->type = "3";
         element->text = "file-key";
         element->name = "说明.pdf";
         auto* file = ui.root().addSubview(
             OvraBaseView::create<OSRobotCombinationFileSubview>(QRectF(0, 0, 300, 85)));
         file->setWithModel(element);
         file->downLoadAction();
       },
       media},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, front() would still be the first case's request and the later cases would
    // check nothing new.
    http.requests.clear();
    c.start();
    // Fatal, because front() on an empty list is undefined. The three checks below are not, so one
    // run can report wrong limits for several paths.
    ASSERT_FALSE(http.requests.empty()) << "nothing fetched";
    const platform::HttpRequest& r = http.requests.front();
    EXPECT_EQ(r.stallTimeout, kStall) << r.url;
    EXPECT_EQ(r.timeout, kBound) << r.url;
    EXPECT_EQ(r.maxBodyBytes, c.maxBytes) << r.url;
    // The host must be free again before the next case presents its own screen.
    if (host->presentedViewController()) host->dismissViewController(false);
    ui.advance(1s);
  }
}

}  // namespace
}  // namespace ovra

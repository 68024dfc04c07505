// The welcome rows: their pages load while the message has no welcome mark, the robot row
// marks when a page finishes (not on failure), the service row as soon as it starts; marks
// stay out of the shared settings; a reused cell never keeps another message's pages; and
// the real web engine draws the pages for the pictures.
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"
#include "OvraClientKit/Chat/Tool/NoxWelcomeMarkStore.h"
#include "OvraClientKit/Chat/View/cell/OSRobotWelcomeCell.h"
#include "OvraClientKit/Chat/View/cell/OSSystomWelcomCell.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/QtWebView.h"
#include "platform/ui/RecordingWebView.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/support/ui/WebEngineProcess.h"
#include "tests/ui/kit-chat/ChatCellFixtures.h"
#include "tests/ui/kit-rows/RowFixtures.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra {
namespace {

// Before the application object exists: the pictures use the real engine.
[[maybe_unused]] const bool kEngineReady = test::prepareWebEngineProcess();

using platform::RecordingWebView;

// The first text travels as the content of the message and the second as its extra, which the
// robot row shows as its second page.
const char kFirst[] = "<p>您好，欢迎咨询</p>";
const char kSecond[] = "<ul><li>查订单</li><li>转人工</li></ul>";

class WelcomeCellsTest : public ::testing::Test {
 protected:
  // Media data, welcome marks and the web view factory are shared by the whole process, so each
  // test starts by putting them in a known state. The factory has to be in place before a cell is
  // created, because the tests read the loads from the recording views it makes.
  void SetUp() override {
    NoxMediaManager::sharedManager().resetForTesting();
    NoxWelcomeMarkStore::resetForTesting();
    OnlineDataSave::shareOnlineDataSave().saveVisitorId("visitor-1");
    test::quietCellHooks();
    platform::WebView::setFactoryForTesting(RecordingWebView::factory(&made));
  }
  // The factory holds the address of this fixture's list of views, so it must be removed before
  // the fixture is destroyed. The marks are cleared again so that none reach the next test.
  void TearDown() override {
    platform::WebView::setFactoryForTesting({});
    test::clearCellHooks();
    NoxWelcomeMarkStore::resetForTesting();
  }
  // An empty extra is not set at all, which makes a robot row with one page. The id is what the
  // welcome marks are stored under.
  static std::shared_ptr<KoxMessageFrame> welcomeRow(std::string_view kind, const std::string& id,
                                                     const std::string& html,
                                                     const std::string& extra = "") {
    auto a = test::rowArgs(kind, html, false);
    a.msgId = id;
    if (!extra.empty()) a.extra = extra;
    return test::row(a);
  }
  // The height of 480 leaves room for both robot pages, the second of which ends at 220 + 220 =
  // 440.
  template <class Cell>
  Cell* cell() {
    auto* c = ui.root().addSubview(std::make_unique<Cell>());
    c->setFrame(QRectF(0, 0, test::screenWidth(), 480));
    return c;
  }
  // The cast is unchecked, so it holds only for views made while the recording factory is
  // installed.
  static RecordingWebView* recording(platform::WebView* view) {
    return static_cast<RecordingWebView*>(view);
  }
  // Returns every load of the view in order, repeats included, so its size is the number of loads
  // so far. On the way it checks that each one was an HTML string without a base address.
  static std::vector<QString> htmlLoads(platform::WebView* view) {
    std::vector<QString> out;
    for (const auto& l : recording(view)->loads) {
      EXPECT_EQ(l.kind, RecordingWebView::Load::Kind::Html);
      EXPECT_TRUE(l.baseUrl.isEmpty());
      out.push_back(l.html);
    }
    return out;
  }
  static bool marked(const std::string& id) { return NoxWelcomeMarkStore::shared().hasMark(id); }

  test::UiTestDriver ui;
  test::ScopedSandbox sandbox;
  std::vector<RecordingWebView*> made;
};

TEST_F(WelcomeCellsTest, RobotPagesLoadUntilOneHasFinishedNotAfterAFailure) {
  auto* c = cell<OSRobotWelcomeCell>();
  auto row = welcomeRow(TypeRobotWelcome, "w-1", kFirst, kSecond);
  c->setModelFrame(row);
  ui.drain();
  EXPECT_EQ(c->webView()->superview(), c->bubbleView());
  EXPECT_EQ(c->webView2()->superview(), c->bubbleView());
  // The first page spans 10 to 210 and the second starts at 220, which leaves a gap of 10 between
  // them.
  EXPECT_EQ(c->webView()->frame(), QRectF(15, 10, 240, 200));
  EXPECT_EQ(c->webView2()->frame(), QRectF(15, 220, 240, 220));
  EXPECT_EQ(htmlLoads(c->webView()), std::vector<QString>{kFirst});
  EXPECT_EQ(htmlLoads(c->webView2()), std::vector<QString>{kSecond});
  EXPECT_FALSE(marked("w-1")) << "marked when a page finishes, not when it starts";

  recording(c->webView())->simulateFailure("offline");
  EXPECT_FALSE(marked("w-1"));
  // The failure left no mark, so setting the same row again loads both pages a second time, even
  // though the second page had not failed.
  c->setModelFrame(row);
  EXPECT_EQ(htmlLoads(c->webView()).size(), 2u) << "a failed page loads again";

  // One finished page is enough to mark the message, whichever it is: here the second finishes
  // while the first has only failed and started again.
  recording(c->webView2())->simulateFinish();
  EXPECT_TRUE(marked("w-1"));
  // A table reload configures the row again: nothing loads, the pages stay.
  c->setModelFrame(row);
  ui.drain();
  EXPECT_EQ(htmlLoads(c->webView()).size(), 2u);
  EXPECT_EQ(htmlLoads(c->webView2()).size(), 2u);
  EXPECT_FALSE(c->webView()->isHidden());
  // The mark is the welcome store's, never a key of the shared settings.
  EXPECT_FALSE(platform::UserDefaults::standard().contains("w-1"));
}

TEST_F(WelcomeCellsTest, RobotRowWithoutASecondPageLoadsOnlyTheFirst) {
  auto* c = cell<OSRobotWelcomeCell>();
  // Without an extra there is no second page, so its view must be hidden as well as left without a
  // load.
  c->setModelFrame(welcomeRow(TypeRobotWelcome, "w-2", kFirst));
  EXPECT_EQ(htmlLoads(c->webView()), std::vector<QString>{kFirst});
  EXPECT_TRUE(recording(c->webView2())->loads.empty());
  EXPECT_TRUE(c->webView2()->isHidden());
}

TEST_F(WelcomeCellsTest, AWelcomeWithoutContentLoadsNothingAndLeavesNoMark) {
  auto* robot = cell<OSRobotWelcomeCell>();
  // The robot row marks when a page finishes and the service row when it starts. With no content
  // neither moment comes, so both ids stay without a mark.
  robot->setModelFrame(welcomeRow(TypeRobotWelcome, "w-3", ""));
  auto* service = cell<OSSystomWelcomCell>();
  service->setModelFrame(welcomeRow(TySystomCombination, "w-4", ""));
  EXPECT_TRUE(recording(robot->webView())->loads.empty());
  EXPECT_TRUE(recording(service->webView())->loads.empty());
  EXPECT_FALSE(marked("w-3"));
  EXPECT_FALSE(marked("w-4"));
}

TEST_F(WelcomeCellsTest, ServicePageIsMarkedAsItStartsSoAFailureDoesNotLoadItAgain) {
  auto* c = cell<OSSystomWelcomCell>();
  auto row = welcomeRow(TySystomCombination, "w-5", kFirst);
  c->setModelFrame(row);
  EXPECT_EQ(c->webView()->superview(), c->bubbleView());
  EXPECT_EQ(c->webView()->frame(), QRectF(15, 10, 240, 200));
  EXPECT_EQ(htmlLoads(c->webView()), std::vector<QString>{kFirst});
  // No finish has been simulated, so the mark can only come from setting the row.
  EXPECT_TRUE(marked("w-5"));
  recording(c->webView())->simulateFailure("offline");
  c->setModelFrame(row);
  // Still one load after the failure, where the robot row in the same situation loads again.
  EXPECT_EQ(htmlLoads(c->webView()).size(), 1u);
  EXPECT_FALSE(platform::UserDefaults::standard().contains("w-5"));
}

TEST_F(WelcomeCellsTest, AReusedCellNeverShowsAnotherMessagesPages) {
  // Both messages were welcomed before: their marks exist.
  for (const char* id : {"w-6", "w-7"}) ASSERT_TRUE(NoxWelcomeMarkStore::shared().writeMark(id));
  auto* robot = cell<OSRobotWelcomeCell>();
  robot->setModelFrame(welcomeRow(TypeRobotWelcome, "w-6", kFirst, kSecond));
  EXPECT_TRUE(recording(robot->webView())->loads.empty()) << "a fresh cell follows the mark";

  auto* service = cell<OSSystomWelcomCell>();
  NoxWelcomeMarkStore::resetForTesting();
  service->setModelFrame(welcomeRow(TySystomCombination, "w-8", "<p>八</p>"));
  ASSERT_EQ(htmlLoads(service->webView()).size(), 1u);
  // Reused for a marked message: that message's page, not the one it held.
  service->setModelFrame(welcomeRow(TySystomCombination, "w-7", "<p>七</p>"));
  EXPECT_EQ(htmlLoads(service->webView()),
            (std::vector<QString>{QStringLiteral("<p>八</p>"), QStringLiteral("<p>七</p>")}));
  // The cell remembers which message its page belongs to; that is what lets it tell a table reload
  // from a reuse.
  EXPECT_EQ(service->shownMessageId(), std::optional<std::string>("w-7"));
  // Reused for a message without content: an empty bubble, not the old page.
  service->setModelFrame(welcomeRow(TySystomCombination, "w-9", ""));
  EXPECT_TRUE(service->webView()->isHidden());
  // By now w-7 has the mark from its own load a few lines up. Its page still has to load again,
  // since the cell held w-9 in between, which makes the third load: w-8, w-7, w-7.
  service->setModelFrame(welcomeRow(TySystomCombination, "w-7", "<p>七</p>"));
  EXPECT_FALSE(service->webView()->isHidden());
  EXPECT_EQ(htmlLoads(service->webView()).size(), 3u);

  auto* robot2 = cell<OSRobotWelcomeCell>();
  // This cell starts with two pages and is then given a message with one, so the second page of
  // w-10 must not stay visible under the first page of w-6.
  robot2->setModelFrame(welcomeRow(TypeRobotWelcome, "w-10", kFirst, kSecond));
  recording(robot2->webView())->simulateFinish();
  ASSERT_TRUE(marked("w-10"));
  robot2->setModelFrame(welcomeRow(TypeRobotWelcome, "w-6", "<p>六</p>"));
  // The last load is the one that decides what the view holds.
  EXPECT_EQ(htmlLoads(robot2->webView()).back(), QStringLiteral("<p>六</p>"));
  EXPECT_TRUE(robot2->webView2()->isHidden()) << "w-6 has no second page";
}

// The page shows some text: a dark pixel in what it painted. A hidden page counts as shown.
bool showsText(platform::WebView* view) {
  auto* real = dynamic_cast<platform::QtWebView*>(view);
  // A view that is hidden or not drawn by the real engine would never paint anything, so it must
  // not hold up the wait.
  if (!real || view->isHidden()) return true;
  const QImage image = real->grabContent(1);
  // Looks at every second pixel in both directions, a quarter of the picture, which keeps the
  // repeated checks cheap.
  for (int y = 0; y < image.height(); y += 2) {
    for (int x = 0; x < image.width(); x += 2) {
      // An unpainted light page has no pixel below 128. The text colour #282724 has a lightness of
      // about 38 and counts, while the blue #1890ff has about 139 and does not, so a page needs
      // some dark text to be recognised.
      if (QColor::fromRgba(image.pixel(x, y)).lightness() < 128) return true;
    }
  }
  return false;
}

const char kRobotPage[] =
    "<html><body style='margin:8px;font:15px sans-serif;color:#282724'>"
    "<p style='margin:0 0 8px'>您好，我是智能助手小欧，很高兴为您服务。</p>"
    "<p style='margin:0'>您可以直接输入问题，或输入“转人工”联系人工客服。</p></body></html>";
// Only the heading of this page is dark enough for the paint check; the blue lines are above its
// limit.
const char kRobotTopics[] =
    "<html><body style='margin:8px;font:15px sans-serif;color:#282724'>"
    "<p style='margin:0 0 6px;font-weight:bold'>猜您想问</p>"
    "<p style='margin:0 0 6px;color:#1890ff'>1. 如何查询订单物流？</p>"
    "<p style='margin:0 0 6px;color:#1890ff'>2. 怎样申请退换货？</p>"
    "<p style='margin:0;color:#1890ff'>3. 发票如何开具？</p></body></html>";
const char kServicePage[] =
    "<html><body style='margin:8px;font:15px sans-serif;color:#282724'>"
    "<p style='margin:0 0 8px'>客服小李为您服务。</p>"
    "<p style='margin:0'>工作时间：周一至周日 9:00–21:00，请问有什么可以帮您？</p>"
    "</body></html>";

// Draws one welcome row with the real web engine and saves the picture under the given state name.
// Setting the row starts the loads, the wrapped handlers count the finished pages, and the wait
// ends once all have finished and painted.
template <class Cell>
void shoot(const std::shared_ptr<KoxMessageFrame>& row, const std::string& sender,
           const char* state) {
  // Removes the recording factory that the fixture installed. This has to happen before the cell
  // is created, or its pages would only be recorded and never drawn.
  platform::WebView::setFactoryForTesting({});
  // A driver of its own, apart from the fixture's, so the picture holds nothing but this row.
  test::UiTestDriver shot;
  shot.root().setBackgroundColor(QColor(243, 244, 246));
  NoxMediaManager::sharedManager().savaHeadName(sender, "agent-7");
  NoxMediaManager::sharedManager().savaHeadImgUrl("customer_service_default_avatar", "agent-7");
  auto* c = shot.root().addSubview(std::make_unique<Cell>());
  // The cell is as high as the row's own layout says, unlike the fixed height used in the other
  // tests.
  c->setFrame(QRectF(0, 20, test::screenWidth(), row->cellHight));
  c->setModelFrame(row);
  shot.drain();
  shot.layout();
  std::vector<platform::WebView*> pages{c->webView()};
  // Only the robot cell is asked for a second page, and the choice is made at compile time, so the
  // service cell needs no such method.
  if constexpr (std::is_same_v<Cell, OSRobotWelcomeCell>) pages.push_back(c->webView2());
  // Count finished pages on top of what the cell does when a page finishes.
  std::size_t finished = 0;
  for (auto* p : pages) {
    // The handler already set by the cell is kept and called first, so what the cell does on a
    // finished page still happens. Replacing it outright would lose the robot row's mark.
    auto before = p->didFinishNavigation;
    p->didFinishNavigation = [before, &finished] {
      if (before) before();
      ++finished;
    };
  }
  const bool shown = test::runEngineUntilDrawn(
      [&] {
        // A finished load does not mean that the page has been painted, so both are required
        // before the picture is taken.
        if (finished < pages.size()) return false;
        for (auto* p : pages) {
          if (!showsText(p)) return false;
        }
        return true;
      },
      test::kEngineLoadTimeoutMs, shot);
  EXPECT_TRUE(shown) << "the web engine did not paint " << state << " in time";
  shot.layout();
  EXPECT_TRUE(shot.saveScreenshot("cells", state));
}

TEST_F(WelcomeCellsTest, Screenshots) {
  // These ids are used by no other test row, so they have no mark and the pages do load.
  shoot<OSRobotWelcomeCell>(welcomeRow(TypeRobotWelcome, "w-shot-1", kRobotPage, kRobotTopics),
                            "智能助手小欧", "welcome-robot");
  shoot<OSSystomWelcomCell>(welcomeRow(TySystomCombination, "w-shot-2", kServicePage), "客服小李",
                            "welcome-system");
}

}  // namespace
}  // namespace ovra

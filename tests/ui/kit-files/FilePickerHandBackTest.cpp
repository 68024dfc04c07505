// The picker's road back to the conversation screen through real touches: a folder row
// pushes its screen, a file row pops to the first conversation screen on the stack and posts
// the picked item once; with no conversation screen a file tap does nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "OvraClientKit/Chat/FilePicker/WynCacheFileManager.h"
#include "OvraClientKit/Chat/FilePicker/WynCacheFileModel.h"
#include "OvraClientKit/Chat/FilePicker/WynCacheFileTable.h"
#include "OvraClientKit/Chat/FilePicker/WynCacheFileViewController.h"
#include "OvraClientKit/Chat/ViewController/OvraCustomerChatVC.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/WorkerPool.h"
#include "platform/net/Http.h"
#include "platform/ui/NavigationController.h"
#include "tests/support/net/HeldHttp.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/unit/foundation/TempDir.h"

namespace ovra {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using test::SilentHttp;

class FilePickerHandBackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::HttpClient::setShared(&http);
    WynCacheFileManager::shareManager().resetForTesting();
    docs = platform::Paths::documents();
    std::ofstream(docs / "report.pdf") << "pdf";
    token = platform::NotificationCenter::defaultCenter().observe(
        kSendFileMessageNotification, [this](const platform::Notification& n) {
          picked.push_back(n.object.getShared<WynCacheFileModel>());
          topWhenPosted = nav ? nav->topViewController() : nullptr;
        });
  }
  void TearDown() override {
    token = platform::ObserverToken();
    if (nav) nav->setViewControllers({}, false);
    nav.reset();
    ui.drain();
    platform::HttpClient::setShared(nullptr);
  }
  void settle() {
    platform::WorkerPool::shared().waitIdle(2s);
    ui.advanceWithWorkers(800ms, 20ms);
    ui.layout();
  }
  // Taps the row showing name on the top picker screen.
  void tapRow(WynCacheFileViewController& screen, const std::string& name) {
    const auto& items = *screen.cacheArray();
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i]->fileName != name) continue;
      WynCacheFileTable* table = screen.cacheTable();
      const QRectF row =
          table->rectForRowAtIndexPath(platform::IndexPath::forRow(static_cast<int>(i), 0));
      ui.tap(table->convertPointTo(row.center() - table->contentOffset(), nullptr));
      settle();
      return;
    }
    ADD_FAILURE() << "no row " << name;
  }

  SilentHttp http;
  platform::testing::TempDir sandbox;
  test::UiTestDriver ui;
  std::shared_ptr<platform::NavigationController> nav;
  fs::path docs;
  platform::ObserverToken token;
  std::vector<std::shared_ptr<WynCacheFileModel>> picked;
  platform::ViewController* topWhenPosted = nullptr;
};

TEST_F(FilePickerHandBackTest, AFileTapPopsToTheConversationScreenAndHandsTheItemBack) {
  auto chat = std::make_shared<OvraCustomerChatVC>();
  auto picker = std::make_shared<WynCacheFileViewController>();
  nav = std::make_shared<platform::NavigationController>(chat);
  ui.setRootViewController(nav);
  nav->pushViewController(picker, false);
  settle();
  ASSERT_TRUE(picker->cacheArray());

  tapRow(*picker, "Documents");
  auto* folder = dynamic_cast<WynCacheFileViewController*>(nav->topViewController());
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(folder->title(), QString("Documents"));
  EXPECT_EQ(folder->cacheTable()->refreshControl(), nullptr);

  tapRow(*folder, "report.pdf");
  ASSERT_EQ(picked.size(), 1u);
  ASSERT_NE(picked[0], nullptr);
  EXPECT_EQ(picked[0]->filePath, (docs / "report.pdf").string());
  EXPECT_EQ(picked[0]->fileType(), WynCacheFileManager::kKindDocument);
  EXPECT_EQ(picked[0]->originalFileSize(), 3);
  EXPECT_EQ(topWhenPosted, chat.get()) << "posted after the pop";
  EXPECT_EQ(nav->topViewController(), chat.get());
  EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(FilePickerHandBackTest, WithoutAConversationScreenAFileTapDoesNothing) {
  auto picker = std::make_shared<WynCacheFileViewController>();
  picker->setCacheArray(std::make_shared<WynCacheFileList>(
      WynCacheFileManager::shareManager().fileModelsWithFilePath(docs.string())));
  nav = std::make_shared<platform::NavigationController>(picker);
  ui.setRootViewController(nav);
  settle();
  tapRow(*picker, "report.pdf");
  EXPECT_TRUE(picked.empty());
  EXPECT_EQ(nav->topViewController(), picker.get());
}

}  // namespace
}  // namespace ovra

// The picker's road back to the conversation screen through real touches: a folder row
// pushes its screen, a file row pops to the first conversation screen on the stack and posts
// the picked item once; with no conversation screen a file tap does nothing.
#include <gtest/gtest.h>

#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "OvraClientKit/Chat/FilePicker/WynCacheFileManager.h"
#include "OvraClientKit/Chat/FilePicker/WynCacheFileModel.h"
#include "OvraClientKit/Chat/FilePicker/WynCacheFileTable.h"
#include "OvraClientKit/Chat/FilePicker/WynCacheFileViewController.h"
#include "OvraClientKit/Chat/ViewController/OvraCustomerChatVC.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/SecretStore.h"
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

// Wherever the picker sits on the stack, a pick goes back to the first conversation screen
// from the bottom: past a screen between it and the picker, and past a second conversation
// screen above it.
TEST_F(FilePickerHandBackTest, APickGoesBackToTheFirstConversationScreenOnTheStack) {
  struct Case {
    const char* name;
    std::vector<std::string> below;  // "home", "chat", "other": the screens under the picker
    std::size_t target;              // the index among them a pick pops to
  };
  const Case cases[] = {
      {"home, chat, a screen between", {"home", "chat", "other"}, 1},
      {"two conversation screens", {"home", "chat", "chat"}, 1},
      {"the chat at the bottom", {"chat", "other", "other"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    picked.clear();
    std::vector<std::shared_ptr<platform::ViewController>> stack;
    for (const std::string& kind : c.below) {
      if (kind == "chat") {
        stack.push_back(std::make_shared<OvraCustomerChatVC>());
      } else {
        stack.push_back(std::make_shared<platform::ViewController>());
      }
    }
    auto picker = std::make_shared<WynCacheFileViewController>();
    picker->setCacheArray(std::make_shared<WynCacheFileList>(
        WynCacheFileManager::shareManager().fileModelsWithFilePath(docs.string())));
    nav = std::make_shared<platform::NavigationController>(stack.front());
    ui.setRootViewController(nav);
    for (std::size_t i = 1; i < stack.size(); ++i) nav->pushViewController(stack[i], false);
    nav->pushViewController(picker, false);
    settle();
    tapRow(*picker, "report.pdf");
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(nav->topViewController(), stack[c.target].get());
    EXPECT_EQ(topWhenPosted, stack[c.target].get());
    EXPECT_EQ(nav->viewControllers().size(), c.target + 1);
    nav->setViewControllers({}, false);
    settle();
  }
}

// The kit's own stores are not the visitor's files: the secret store's folder, the settings,
// the album, the media store and the video stills never show in the picker, at any depth, and
// the secret store's files are sent by no road (a pick, a document from the system picker, a
// link to one).
TEST_F(FilePickerHandBackTest, TheKitsOwnStoresAreNeitherListedNorSent) {
  platform::SecretStore::setSharedForTesting(
      platform::SecretStore::makeFileBackend(platform::SecretStore::defaultFileFolder()));
  ASSERT_TRUE(platform::SecretStore::shared().set("com.example.host", "accessSecret", "s3cr3t"));
  const fs::path secrets = platform::SecretStore::defaultFileFolder();
  ASSERT_TRUE(fs::exists(secrets / "secrets.json"));
  std::ofstream(secrets / "notes.txt") << "kept beside the secrets";
  std::ofstream(platform::Paths::preferences() / "settings.txt") << "a setting";
  fs::create_directories(platform::Paths::library() / "PhotoLibrary" / "Assets");
  std::ofstream(platform::Paths::library() / "PhotoLibrary" / "Assets" / "a.jpg")
      << std::string(2 << 20, 'j');
  fs::create_directories(platform::Paths::caches() / "Chat" / "File");
  std::ofstream(platform::Paths::caches() / "Chat" / "File" / "voice.amr") << "amr";
  fs::create_directories(platform::Paths::tmp() / "VideoStills");
  std::ofstream(platform::Paths::tmp() / "VideoStills" / "still.jpg") << "jpg";
  fs::create_symlink(secrets / "secrets.json", docs / "key.txt");

  auto chat = std::make_shared<OvraCustomerChatVC>();
  auto picker = std::make_shared<WynCacheFileViewController>();
  nav = std::make_shared<platform::NavigationController>(chat);
  ui.setRootViewController(nav);
  nav->pushViewController(picker, false);
  settle();
  // Every folder the picker can reach, walked by taps.
  std::vector<std::string> seen;
  std::function<void(WynCacheFileViewController&, const std::string&)> walk =
      [&](WynCacheFileViewController& screen, const std::string& where) {
        ASSERT_TRUE(screen.cacheArray());
        const auto items = *screen.cacheArray();
        for (const auto& item : items) {
          seen.push_back(where + "/" + item->fileName);
          if (item->fileType() != WynCacheFileManager::kKindOther) continue;
          tapRow(screen, item->fileName);
          auto* folder = dynamic_cast<WynCacheFileViewController*>(nav->topViewController());
          ASSERT_NE(folder, nullptr);
          ASSERT_NE(folder, &screen);
          walk(*folder, where + "/" + item->fileName);
          nav->popViewController(false);
          settle();
        }
      };
  walk(*picker, "");
  EXPECT_NE(std::find(seen.begin(), seen.end(), "/Documents/report.pdf"), seen.end());
  for (const std::string& name : seen) {
    SCOPED_TRACE(name);
    for (const char* hidden :
         {"Secrets", "notes.txt", "Preferences", "settings.txt", "PhotoLibrary", "a.jpg", "/Chat",
          "voice.amr", "key.txt", "VideoStills", "still.jpg"}) {
      EXPECT_EQ(name.find(hidden), std::string::npos) << hidden;
    }
  }
  EXPECT_TRUE(WynCacheFileManager::shareManager().fileModelsWithFilePath(secrets.string()).empty());
  // Nor are they counted in a folder's size: the album's 2 MB are not the Library's.
  EXPECT_LT(
      WynCacheFileManager::fileSizeTotalNumberWithDirectory(platform::Paths::library().string()),
      1 << 20);

  // Sending: a document of the visitor's goes out as a row; the secret store's files do not.
  nav->popToRootViewController(false);
  settle();
  const std::size_t rows = chat->dataSource().size();
  auto item = [](const fs::path& path) {
    auto model = std::make_shared<WynCacheFileModel>();
    model->filePath = path.string();
    model->fileName = path.filename().string();
    return model;
  };
  for (const fs::path& path : {secrets / "secrets.json", secrets / "notes.txt", docs / "key.txt"}) {
    SCOPED_TRACE(path.string());
    platform::NotificationCenter::defaultCenter().post(kSendFileMessageNotification, item(path));
    chat->documentPickerDidPickDocumentsAtURLs({path.string()});
    chat->documentPickerDidPickDocumentsAtURLs(
        {QUrl::fromLocalFile(QString::fromStdString(path.string())).toString().toStdString()});
    settle();
    EXPECT_EQ(chat->dataSource().size(), rows);
  }
  platform::NotificationCenter::defaultCenter().post(kSendFileMessageNotification,
                                                     item(docs / "report.pdf"));
  settle();
  EXPECT_EQ(chat->dataSource().size(), rows + 1) << "the visitor's own file is sent";
  platform::SecretStore::setSharedForTesting(nullptr);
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

// The files a visitor downloads from a file card or a robot answer: the bytes go to a file
// beside the stored name as they arrive, never held whole, for as long as they keep coming;
// only a whole, non-empty 2xx reply is put under the name, and anything else (a stall, an
// error page, an empty reply) leaves no file at all, so a later tap fetches it again.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageCustomFileCell.h"
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Robot/OSRobotCombinationFileSubview.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/CombinationMessage.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/Button.h"
#include "tests/support/net/TricklingHttp.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/kit-chat/ChatCellFixtures.h"
#include "tests/ui/kit-rows/RowFixtures.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

fs::path fileFolder() { return platform::Paths::documents() / "File"; }

// Lists bare file names, so a leftover partial file shows up beside the stored one. The error code
// overload makes a missing folder give an empty list instead of throwing, which the failing cases
// need when the folder was removed and never made again.
std::vector<std::string> folderFiles() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(fileFolder(), ec)) {
    names.push_back(e.path().filename().string());
  }
  return names;
}

// Runs the same four replies through both places a download can start. The test sees each place
// only through a Path, so the checks are written once.
class FileDownloadsToDiskTest : public test::ChatCellTest {
 protected:
  void SetUp() override {
    ChatCellTest::SetUp();
    // The shared client is a plain pointer to the fixture's member, so TearDown has to put it back
    // to null before that member is destroyed.
    platform::HttpClient::setShared(&http);
    OnlineDataSave::shareOnlineDataSave().saveOnlineUrl("https://cs.example.com");
    fs::remove_all(fileFolder());
  }
  void TearDown() override {
    ui.drain();
    fs::remove_all(fileFolder());
    platform::HttpClient::setShared(nullptr);
    ChatCellTest::TearDown();
  }

  // Where a download starts from: shows a file of that name, gives its address, taps the button
  // and tells whether it reads "已下载".
  struct Path {
    const char* name;
    std::function<std::string(const std::string& fileName)> show;
    std::function<void()> tap;
    // Reads the button's title, so the test checks what the visitor sees as well as what is on
    // disk.
    std::function<bool()> downloaded;
  };

  // The lambdas read the card member when they are called, so tap and downloaded act on the cell
  // the latest show added. Calling either before show would use a null pointer.
  Path fileCard() {
    return {"file card",
            [this](const std::string& fileName) {
              auto a = test::rowArgs(
                  TypeCustomFile, platform::Json{{"fileKey", "k1"}, {"fileName", fileName}}.dump(),
                  false);
              a.originalType = "file";
              // The file name is part of the address, so each case has an address of its own and
              // its requests are counted apart.
              a.urlPath =
                  "https://files.example.com/api/app/message/file?fileKey=" + fileName + "&sign=s";
              auto* cell = ui.root().addSubview(std::make_unique<NoxChatMessageCustomFileCell>());
              cell->setFrame(QRectF(0, 20, 375, 120));
              cell->setModelFrame(test::row(a));
              ui.drain();
              card = cell;
              return cell->fileUrl();
            },
            [this] { card->downLoadAction(); },
            [this] {
              return card->downLoadBtn()->titleForState(platform::kControlStateNormal) ==
                     QStringLiteral("已下载");
            }};
  }
  // Works like fileCard, but the element carries only a key and a name. The address is taken from
  // the view's fileUrl() and not rebuilt here.
  Path robotFile() {
    return {"robot answer's file",
            [this](const std::string& fileName) {
              auto element = std::make_shared<CombinationMessage>();
              element->type = "3";
              element->text = "key-" + fileName;
              element->name = fileName;
              auto* view = ui.root().addSubview(
                  OvraBaseView::create<OSRobotCombinationFileSubview>(QRectF(0, 0, 300, 85)));
              view->setWithModel(element);
              robot = view;
              return view->fileUrl();
            },
            [this] { robot->downLoadAction(); },
            [this] { return robot->downLoadBtn()->currentTitle() == QStringLiteral("已下载"); }};
  }

  test::ScopedSandbox sandbox;
  test::UiTestDriver ui;
  test::TricklingHttp http;
  // Both are borrowed: the root view owns what show adds, and earlier cells stay there while later
  // cases run.
  NoxChatMessageCustomFileCell* card = nullptr;
  OSRobotCombinationFileSubview* robot = nullptr;
};

TEST_F(FileDownloadsToDiskTest, AFileComesToDiskAsItArrivesAndOnlyAWholeOneIsKept) {
  std::string bytes;
  // Numbered lines make every part of the content different, so lost or reordered pieces fail the
  // final comparison. The loop stops at 6008 bytes.
  for (int i = 0; bytes.size() < 6000; ++i) bytes += "%PDF line " + std::to_string(i) + "\n";
  // 6008 / 60 + 1 gives 101 bytes a second, so the whole file takes about 59.5 seconds. The
  // stalling case stops at 101 * 40 = 4040 bytes.
  const std::size_t rate = bytes.size() / 60 + 1;  // about a minute
  struct Case {
    const char* name;
    test::TricklingHttp::Serve serve;
    bool kept;
  };
  const Case cases[] = {
      {"steady for a minute", {200, bytes, rate}, true},
      {"stalls after 40 s", {200, bytes, rate, rate * 40}, false},
      {"error page", {404, "<html>not found</html>"}, false},
      {"empty", {200, ""}, false},
  };
  int n = 0;
  for (const Path& path : {fileCard(), robotFile()}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(path.name) + ": " + c.name);
      // The counter runs on across both paths, from 0 to 7, so no name or address is used by two
      // cases.
      const std::string name = "文件" + std::to_string(n++) + ".pdf";
      const fs::path stored = fileFolder() / name;
      const std::string url = path.show(name);
      // The reply is set after show, which gives the address, and before the tap, which asks for
      // it.
      http.served[url] = c.serve;
      http.sends = 0;
      path.tap();
      ASSERT_EQ(http.asked(url), 1);
      if (c.serve.bytesPerSecond > 0) {
        // At 45 seconds the steady file has about 4545 bytes and the stalled one 4040. Both are
        // past half of 6008 and neither is whole.
        ui.advanceWithWorkers(45s, 250ms);
        EXPECT_EQ(http.sends, 0) << "never held whole in a reply";
        const auto part = http.fileInFlight();
        ASSERT_TRUE(part) << "downloaded to a file";
        EXPECT_EQ(part->parent_path(), fileFolder());
        EXPECT_GT(fs::file_size(*part), bytes.size() / 2) << "written as it arrives";
        EXPECT_FALSE(fs::exists(stored)) << "nothing under the name before it is whole";
        EXPECT_FALSE(path.downloaded());
      }
      // This makes 85 seconds in all for the slow cases: enough for the steady file to end at
      // about 59.5, and 45 seconds of silence for the stalled one, which must have been given up
      // by then.
      ui.advanceWithWorkers(40s, 250ms);
      EXPECT_FALSE(http.busy());
      EXPECT_EQ(path.downloaded(), c.kept);
      if (c.kept) {
        // A failed read becomes an empty string, which cannot equal the content, so a missing file
        // fails here too.
        EXPECT_EQ(platform::readFile(stored).valueOr(""), bytes);
        EXPECT_EQ(folderFiles(), std::vector<std::string>{name});
      } else {
        EXPECT_TRUE(folderFiles().empty()) << "no partial or empty file stays";
        http.served[url] = {200, "whole"};
        // Same cell, same address: the failed try must leave the button able to start again, and
        // the count goes from 1 to 2.
        path.tap();
        ui.advanceWithWorkers(1s, 250ms);
        EXPECT_EQ(http.asked(url), 2) << "a later tap fetches it again";
        EXPECT_TRUE(path.downloaded());
        EXPECT_EQ(platform::readFile(stored).valueOr(""), "whole");
      }
      // Empties the folder so that the next case's listing holds only its own files.
      fs::remove_all(fileFolder());
    }
  }
}

}  // namespace
}  // namespace ovra

// The sweep of downloads cut short by an earlier run: which files of the kit's download folders
// are such leftovers, that only those last written before the process started go, and that the
// folders are the ones the kit downloads into.
#include "OvraClientKit/Chat/Model/KoxDownloadLeftovers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "OvraClientKit/Chat/Tool/NoxFileTool.h"
#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"
#include "OvraClientKit/Chat/Tool/NoxMediaPaths.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/WorkerPool.h"
#include "platform/media/image/ImageLoadingService.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/unit/foundation/TempDir.h"

namespace ovra {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void writeAt(const fs::path& path, fs::file_time_type when) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << "bytes";
  fs::last_write_time(path, when);
}

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class KoxDownloadLeftoversTest : public ::testing::Test {
 protected:
  void SetUp() override { test::UiTestDriver::ensureApplication(); }
  platform::testing::TempDir sandbox;
};

// In a folder whose finished media carry their own extension, "<name>.download" and the
// client's ".<name>.part-XXXXXX" files from before the process go; in the visitor's files only
// the client's files do (a finished file may be named anything there). Finished media, a file
// written since the process started (a download under way), a link and a folder stay, as do
// names that only look close.
TEST_F(KoxDownloadLeftoversTest, OnlyHalfDoneDownloadsFromBeforeTheProcessGo) {
  const fs::file_time_type start = fs::file_time_type::clock::now();
  const fs::file_time_type cutoff = start - KoxDownloadLeftovers::kClockSlack;
  const fs::file_time_type earlier = cutoff - 1h;
  struct Case {
    const char* folder;
    const char* name;
    fs::file_time_type written;
    bool goes;
  };
  const Case cases[] = {
      {"pictures", "m1.download", earlier, true},
      {"pictures", "m1origin.download", earlier, true},
      {"pictures", ".m1.download.part-Ab12Cd", earlier, true},
      {"pictures", "m2.download", cutoff - 1s, true},
      {"pictures", "m3.download", cutoff + 1s, false},
      {"pictures", ".m3.download.part-zz9ZZ9", start + 1s, false},
      {"pictures", "m1.jpg", earlier, false},
      {"pictures", "m1.gif", earlier, false},
      {"pictures", ".download", earlier, false},
      {"pictures", ".m4.part-abc", earlier, false},
      {"pictures", ".m4.part-abc$%^", earlier, false},
      {"pictures", "m4.part-Ab12Cd", earlier, false},
      {"files", "report.download", earlier, false},
      {"files", "report.pdf", earlier, false},
      {"files", ".report.pdf.download.part-q1w2e3", earlier, true},
      {"files", ".report.pdf.download.part-q1w2e4", start, false},
  };
  const fs::path root = sandbox.path() / "sweep";
  const std::vector<KoxDownloadLeftovers::Folder> folders = {{root / "pictures", true},
                                                             {root / "files", false}};
  for (const Case& c : cases) writeAt(root / c.folder / c.name, c.written);
  // Not regular files: never removed, and a link's target is never reached.
  fs::create_directories(root / "pictures" / "album.download");
  fs::create_symlink(root / "files" / "report.pdf", root / "pictures" / "linked.download");
  fs::last_write_time(root / "pictures" / "album.download", earlier);

  const std::size_t goes =
      std::count_if(std::begin(cases), std::end(cases), [](const Case& c) { return c.goes; });
  EXPECT_EQ(KoxDownloadLeftovers::sweep(folders, cutoff), goes);
  for (const Case& c : cases) {
    EXPECT_EQ(fs::exists(root / c.folder / c.name), !c.goes) << c.folder << "/" << c.name;
  }
  EXPECT_TRUE(fs::is_directory(root / "pictures" / "album.download"));
  EXPECT_TRUE(fs::is_symlink(root / "pictures" / "linked.download"));
  EXPECT_TRUE(fs::exists(root / "files" / "report.pdf"));
  EXPECT_EQ(KoxDownloadLeftovers::sweep(folders, cutoff), 0u) << "nothing more the second time";
  EXPECT_EQ(KoxDownloadLeftovers::sweep({{root / "absent", true}}, cutoff), 0u);
}

// The folders swept are those the downloads write into: a row's picture and a viewer's, a
// voice, a video, a file of a card or a robot answer, and the picture cache.
TEST_F(KoxDownloadLeftoversTest, TheFoldersAreWhereTheKitDownloads) {
  std::vector<fs::path> swept;
  for (const auto& folder : KoxDownloadLeftovers::folders()) swept.push_back(folder.path);
  const fs::path used[] = {
      fs::path(NoxMediaManager::sharedManager().getImagePath("m1", "download")).parent_path(),
      fs::path(
          NoxMediaManager::sharedManager().receiveImagePathWithFileKey("m1", "origin", "download"))
          .parent_path(),
      fs::path(NoxFileTool::filePathWithName("m1", "voice", "wav").value_or("")).parent_path(),
      fs::path(NoxMediaPaths::videoPathWithFileName("m1")).parent_path(),
      platform::Paths::documents() / "File",
      platform::media::ImageLoadingService::shared().diskDirectory(),
  };
  for (const fs::path& folder : used) {
    EXPECT_NE(std::find(swept.begin(), swept.end(), folder), swept.end()) << folder;
  }
}

// At start the sweep runs off the main queue over the kit's folders: a leftover from before
// the process goes, a download of this process stays.
TEST_F(KoxDownloadLeftoversTest, TheSweepAtStartLeavesTheDownloadsOfThisProcess) {
  const fs::path pictures = platform::Paths::caches() / "Chat" / "MyPic";
  const fs::path files = platform::Paths::documents() / "File";
  const auto before = KoxDownloadLeftovers::processStart() - 1h;
  writeAt(pictures / "old.download", before);
  writeAt(files / ".old.pdf.download.part-Ab12Cd", before);
  writeAt(pictures / "now.download", fs::file_time_type::clock::now());
  writeAt(pictures / "old.jpg", before);
  KoxDownloadLeftovers::sweepAtStart();
  ASSERT_TRUE(platform::WorkerPool::shared().waitIdle(10s));
  EXPECT_EQ(namesIn(pictures), (std::vector<std::string>{"now.download", "old.jpg"}));
  EXPECT_TRUE(namesIn(files).empty());
}

}  // namespace
}  // namespace ovra

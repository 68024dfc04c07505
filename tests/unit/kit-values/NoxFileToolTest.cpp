/*
 * Checks how received chat files are named, written, measured, copied and removed under a cache
 * folder, and which settings keys a clear takes away. The sandbox path is the root the expected
 * paths are built on, so tests can compare exact paths and look for stray files beside the cache
 * folder. Three name parts first become a path; a write returns that path, or an empty string when
 * the names are refused or the write fails. Size, existence, copy and removal then work on such
 * path strings.
 */
#include "OvraClientKit/Chat/Tool/NoxFileTool.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/foundation/UserDefaults.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra {
namespace {

namespace fs = std::filesystem;

// gtest builds a new fixture object for each test, so no two tests share one sandbox_.
class NoxFileToolTest : public ::testing::Test {
 protected:
  // Built by hand rather than asked of the tool, so that comparing it with cacheDirectory() is a
  // real check.
  fs::path caches() const { return sandbox_.path() / "Library" / "Caches"; }
  test::ScopedSandbox sandbox_;
};

TEST_F(NoxFileToolTest, ReceivedFilesAreNamedKeyUnderscoreNameDotType) {
  EXPECT_EQ(NoxFileTool::cacheDirectory(), caches().string());
  const auto path = NoxFileTool::filePathWithName("k1", "report", "pdf");
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, (caches() / "Chat" / "File" / "k1_report.pdf").string());
  // The folder has to exist once a path has been handed out, before any write, so a caller can
  // open the file directly.
  EXPECT_TRUE(fs::is_directory(caches() / "Chat" / "File"));
  EXPECT_EQ(NoxFileTool::fileMainPath(), (caches() / "Chat" / "File").string());
  EXPECT_EQ(NoxFileTool::createPathWithChildPath("Chat/MyPic"),
            (caches() / "Chat" / "MyPic").string());
}

TEST_F(NoxFileToolTest, NamesFromOutsideThatLeaveTheFolderAreRefusedAndNothingIsWritten) {
  struct Case {
    std::string name, orgName, type;
  };
  // The first three rows climb out through one part each. The NUL row needs its explicit length of
  // 2, because a plain literal would end at "k" and be an ordinary name. 300 letters exceed the
  // 255 bytes that common file systems allow for one name.
  const Case cases[] = {
      {"k/../..", "x", "pdf"},   {"k", "../../x", "pdf"},
      {"k", "x", "pdf/../../y"}, {std::string("k\0", 2), "x", "pdf"},
      {"k", "x\n", "pdf"},       {std::string(300, 'k'), "x", "pdf"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(NoxFileTool::filePathWithName(c.name, c.orgName, c.type)) << c.name << c.orgName;
    EXPECT_EQ(NoxFileTool::writeDataToFile(c.name, c.orgName, c.type, "data"), "");
  }
  for (const char* child : {"../escape", "Chat/../../escape", "/abs", "a//b"}) {
    EXPECT_FALSE(NoxFileTool::createPathWithChildPath(child)) << child;
  }
  // Seen from Library/Caches, both "../escape" and "Chat/../../escape" resolve to Library/escape,
  // so a folder made by mistake would appear here.
  EXPECT_FALSE(fs::exists(sandbox_.path() / "Library" / "escape"));
  EXPECT_FALSE(fs::exists(sandbox_.path() / "escape"));
}

TEST_F(NoxFileToolTest, WritesReplaceAndRemovalsNeverFollowLinks) {
  const std::string path = NoxFileTool::writeDataToFile("k", "a", "txt", "one");
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(NoxFileTool::writeDataToFile("k", "a", "txt", "two!"), path);
  std::ifstream in(path);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "two!");
  // Sizes are in kilobytes of 1024 bytes: "two!" has 4 bytes, which gives 0.00390625.
  EXPECT_DOUBLE_EQ(NoxFileTool::fileSizeWithPath(path), 4.0 / 1024);

  // A link to a file outside: removing the link keeps its target.
  const fs::path outside = sandbox_.path() / "keep.txt";
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // link is made.
  std::ofstream(outside) << "keep";
  const fs::path link = caches() / "Chat" / "File" / "link";
  ASSERT_EQ(::symlink(outside.c_str(), link.c_str()), 0);
  EXPECT_EQ(NoxFileTool::fileSizeWithPath(link.string()), 0);  // a link is not read through
  EXPECT_TRUE(NoxFileTool::removeFileAtPath(link.string()));
  EXPECT_TRUE(fs::exists(outside));
  // A folder holding a link to a folder outside: the tree goes, the outside stays.
  const fs::path tree = caches() / "Chat" / "Tree";
  fs::create_directories(tree);
  // The link points at the sandbox root, which holds keep.txt and this tree itself. A removal that
  // went through it would delete both.
  ASSERT_EQ(::symlink(sandbox_.path().c_str(), (tree / "up").c_str()), 0);
  EXPECT_TRUE(NoxFileTool::removeFileAtPath(tree.string()));
  EXPECT_FALSE(fs::exists(tree));
  EXPECT_TRUE(fs::exists(outside));

  EXPECT_FALSE(NoxFileTool::removeFileAtPath(link.string()));  // nothing there any more
  EXPECT_FALSE(NoxFileTool::fileExistsAtPath(link.string()));
  EXPECT_TRUE(NoxFileTool::fileExistsAtPath(path));

  // A write that fails gives no path: a folder stands where the file would go.
  const std::string blocked = *NoxFileTool::filePathWithName("k", "blocked", "wav");
  // This turns the target path itself into a folder with content, so a file can neither be opened
  // there nor be moved over it.
  fs::create_directories(fs::path(blocked) / "inside");
  EXPECT_EQ(NoxFileTool::writeDataToFile("k", "blocked", "wav", "data"), "");
}

TEST_F(NoxFileToolTest, CopiesRefuseAnExistingDestination) {
  const std::string from = NoxFileTool::writeDataToFile("k", "a", "txt", "abc");
  const std::string to = (caches() / "copy.txt").string();
  EXPECT_TRUE(NoxFileTool::copyFileAtPath(from, to));
  EXPECT_FALSE(NoxFileTool::copyFileAtPath(from, to));
  // The destination is a fresh name, so only the absent source can make this copy fail.
  EXPECT_FALSE(NoxFileTool::copyFileAtPath((caches() / "missing").string(), to + "2"));
  EXPECT_EQ(NoxFileTool::filesize(to), "0.0KB");
}

TEST_F(NoxFileToolTest, SizeTextsSwitchToMegabytesAboveAThousandKilobytes) {
  struct Case {
    std::uint64_t bytes;
    const char* text;
  };
  // The limit is tested before rounding: 1024000 / 1024 is exactly 1000 and stays in KB, while one
  // byte more passes 1000 and is shown in megabytes, 1024001 / 1048576 = 0.977, rounded to 1.0.
  const Case cases[] = {{0, "0.0KB"},          {1024, "1.0KB"},    {1536, "1.5KB"},
                        {1024000, "1000.0KB"}, {1025024, "1.0MB"}, {1048576, "1.0MB"},
                        {52428800, "50.0MB"},  {1024001, "1.0MB"}};
  for (const auto& c : cases)
    EXPECT_EQ(NoxFileTool::fileSizeWithInteger(c.bytes), c.text) << c.bytes;
  EXPECT_EQ(NoxFileTool::filesize((caches() / "missing").string()), "0.0KB");
}

TEST_F(NoxFileToolTest, ClearingRemovesOnlyKeysThatEndInUnreadOrCurrent) {
  auto& d = platform::UserDefaults::standard();
  // The first three keys go. chatViewController is among them although it ends in neither word,
  // while unread_count and current_user stay because the words stand at their front.
  for (const char* key :
       {"xunread", "abc_current", "chatViewController", "unread_count", "current_user", "keep"}) {
    ASSERT_TRUE(d.setString(key, "v"));
  }
  NoxFileTool::clearUserDefaults();
  // The keys come back sorted, not in the order they were set.
  EXPECT_EQ(d.keys(), (std::vector<std::string>{"current_user", "keep", "unread_count"}));
  // The removal has to hold after a reload too, not just in the answer keys() gave before it.
  d.reload();
  EXPECT_EQ(d.keys().size(), 3u);
}

}  // namespace
}  // namespace ovra

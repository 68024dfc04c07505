// The picker's model over a real temporary sandbox: kinds, listing rules (extension as
// written, hidden folders, links, unsafe names), icons, size texts, protected folders, the
// folder's image list and the file utilities.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "OvraClientKit/Chat/FilePicker/WynCacheFileManager.h"
#include "OvraClientKit/Chat/FilePicker/WynCacheFileModel.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/Image.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/unit/foundation/TempDir.h"

namespace ovra {
namespace {

namespace fs = std::filesystem;

// Checks the shared file manager against real files written under the sandbox root. write()
// creates the input, the manager or a file model reads it back by path, and listedNames() reduces
// a listing to sorted names, as directory order is not defined. Kinds and listings depend on
// extension tables held by the one shared manager, which tests can extend, so it is reset around
// each test. Sizes and the file utilities are static calls that take only paths or numbers.
class WynCacheFileManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::UiTestDriver::ensureApplication();
    files().resetForTesting();
  }
  // Extensions merged in by a test would otherwise stay in the shared manager after the fixture is
  // gone.
  void TearDown() override { files().resetForTesting(); }
  static WynCacheFileManager& files() { return WynCacheFileManager::shareManager(); }
  fs::path home() const { return platform::Paths::sandboxRoot(); }
  // The file ends up exactly this many bytes long. Opening it truncates earlier content, so a
  // second write can shrink a file, from 2048 to 10 bytes for instance.
  static void write(const fs::path& path, std::size_t bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
  }
  std::vector<std::string> listedNames(const fs::path& folder) const {
    std::vector<std::string> names;
    for (const auto& item : files().fileModelsWithFilePath(folder.string())) {
      names.push_back(item->fileName);
    }
    // The sort is by byte value, so a leading dot and upper-case letters come before lower-case
    // ones in the expected lists.
    std::sort(names.begin(), names.end());
    return names;
  }

  platform::testing::TempDir sandbox;
};

TEST_F(WynCacheFileManagerTest, KindComesFromTheLowerCasedExtensionInTableOrder) {
  struct Case {
    const char* path;
    int kind;
    const char* icon;
  };
  // None of these paths exists, so the kind comes from the text alone: "/a/dir.mp4" is 1 even if
  // it were a folder. A path without an extension, or an empty one, gives 0 and the folder icon.
  // Within kind 4 the icon still depends on the extension, as .iso shows with the zip icon.
  const Case cases[] = {
      {"/a/movie.ASF", 1, "video_cacheFile"}, {"/a/song.rm", 1, "video_cacheFile"},
      {"/a/song.mp3", 2, "audio_cacheFile"},  {"/a/p.JPG", 3, "image_cacheFile"},
      {"/a/notes.TXT", 4, "file_cacheFile"},  {"/a/r.docx", 4, "doc_cacheFile"},
      {"/a/r.xls", 4, "xls_cacheFile"},       {"/a/r.pdf", 4, "pdf_cacheFile"},
      {"/a/r.pptx", 4, "ppt_cacheFile"},      {"/a/r.iso", 4, "zip_cacheFile"},
      {"/a/game.apk", 4, "apk_cacheFile"},    {"/a/Makefile", 0, "folder_cacheFile"},
      {"/a/dir.mp4", 1, "video_cacheFile"},   {"", 0, "folder_cacheFile"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(files().fileTypeReadWithFilePath(c.path), c.kind) << c.path;
    EXPECT_EQ(files().fileTypeImageNameWithFilePath(c.path), c.icon) << c.path;
  }
  EXPECT_FALSE(files().fileTypeImageWithFilePath("/a/r.pdf").isNull());
  EXPECT_EQ(files().cacheAudioArrayUsing().size(), 19u);
  // The total of 62 is the plain sum of the table sizes, so an extension present in two tables
  // would be counted twice.
  EXPECT_EQ(files().fileTypeArray().size(), 18u + 19u + 5u + 20u);
}

TEST_F(WynCacheFileManagerTest, ListingKeepsKnownFilesAsWrittenAndVisibleFoldersOnly) {
  const fs::path docs = home() / "Documents";
  write(docs / "notes.txt", 3);
  write(docs / "notes.TXT", 3);  // kind 4, but the extension as written is in no table
  write(docs / "photo.jpg", 10);
  // Left out of the listing like notes.TXT, although kind detection lower-cases the extension and
  // would call it an image. Both pairs need a file system that tells upper case from lower case.
  write(docs / "PHOTO.JPG", 10);
  write(docs / "Makefile", 1);
  // A hidden file with a known extension is listed, whereas the hidden folder on the next line is
  // not.
  write(docs / ".hidden.mp4", 1);
  write(docs / ".cache" / "x.txt", 1);
  // Only "sub" shows up, because the listing covers one level and does not descend.
  write(docs / "sub" / "a.txt", 1);
  write(docs / std::string("bad\x01name.txt"), 1);  // not a safe name: never becomes a path
  EXPECT_EQ(listedNames(docs),
            (std::vector<std::string>{".hidden.mp4", "notes.txt", "photo.jpg", "sub"}));
  for (const auto& item : files().fileModelsWithFilePath(docs.string())) {
    EXPECT_EQ(fs::path(item->filePath).parent_path(), docs);
  }
  // A missing folder gives an empty list instead of an error.
  EXPECT_TRUE(listedNames(home() / "missing").empty());
}

TEST_F(WynCacheFileManagerTest, LinksLeadingOutOfTheSandboxAreNotListedAndFolderLinksNotWalked) {
  const fs::path docs = home() / "Documents";
  write(docs / "inside.txt", 4);
  // A folder beside the sandbox, outside it.
  const fs::path outside = home().parent_path() / (home().filename().string() + "-outside");
  const fs::path secret = outside / "secret.txt";
  write(secret, 4);
  // Links to files are judged by where they lead: this one leaves the sandbox and is dropped,
  // while alias.txt on the next line points inside and is listed.
  fs::create_symlink(secret, docs / "leak.txt");
  fs::create_symlink(docs / "inside.txt", docs / "alias.txt");
  fs::create_directory_symlink(outside, docs / "outdir");
  // This folder link points within the sandbox, so leaving it cannot be the reason for the
  // omission; links to folders are not listed at all.
  fs::create_directory_symlink(home() / "Library", docs / "libdir");
  EXPECT_EQ(listedNames(docs), (std::vector<std::string>{"alias.txt", "inside.txt"}));
  EXPECT_FALSE(WynCacheFileManager::isFileDirectoryWithFilePath((docs / "libdir").string()));
  // The folder lies beside the sandbox root, so it is removed by hand.
  fs::remove_all(outside);
}

TEST_F(WynCacheFileManagerTest, SizeTextsUseStrictThresholds) {
  struct Case {
    double bytes;
    const char* text;
  };
  // A unit changes only above its limit. 1024 stays in bytes, while 1025 / 1024 rounds to
  // "1.00KB". Likewise 1048576 is "1024.00KB" and one byte more is "1.00M". Zero gives an empty
  // text, not "0.00B".
  const Case cases[] = {{0, ""},          {1, "1.00B"},           {1024, "1024.00B"},
                        {1025, "1.00KB"}, {1048576, "1024.00KB"}, {1048577, "1.00M"}};
  for (const Case& c : cases) {
    EXPECT_EQ(WynCacheFileManager::fileSizeStringConversionWithNumber(c.bytes), c.text) << c.bytes;
  }
}

TEST_F(WynCacheFileManagerTest, ItemSizesAndKindsFollowTheFileAsItIsNow) {
  const fs::path folder = home() / "Documents" / "box";
  write(folder / "a.pdf", 2048);
  write(folder / "deep" / "b.txt", 1000);
  auto items = files().fileModelsWithFilePath((home() / "Documents").string());
  ASSERT_EQ(items.size(), 1u);
  const auto& box = items.front();
  EXPECT_EQ(box->fileType(), 0);
  const double total = WynCacheFileManager::fileSizeTotalNumberWithDirectory(folder.string());
  // 2048 + 1000 = 3048 is only a lower bound, since the size of a folder entry depends on the file
  // system.
  EXPECT_GE(total, 3048);  // files plus the folders' own entries
  EXPECT_EQ(box->fileSize(), WynCacheFileManager::fileSizeStringConversionWithNumber(total));
  // Only the path is set. Sizes are worked out from the file at each call and not kept, so the
  // same model gives "2.00KB", then "10.00B" after the rewrite, then 0 and an empty text once the
  // file is gone.
  WynCacheFileModel pdf;
  pdf.filePath = (folder / "a.pdf").string();
  EXPECT_EQ(pdf.originalFileSize(), 2048);
  EXPECT_EQ(pdf.fileSize(), "2.00KB");
  write(folder / "a.pdf", 10);
  EXPECT_EQ(pdf.fileSize(), "10.00B");
  fs::remove(folder / "a.pdf");
  EXPECT_EQ(pdf.originalFileSize(), 0);
  EXPECT_EQ(pdf.fileSize(), "");
  EXPECT_EQ(WynCacheFileManager::fileSizeTotalNumberWithDirectory((home() / "none").string()), 0);
}

TEST_F(WynCacheFileManagerTest, ProtectedPathsAreASuffixTest) {
  const std::string h = home().string();
  struct Case {
    std::string path;
    bool isProtected;
  };
  // Only the end of the path counts. "/Documents/tmp" is protected because it ends like the
  // sandbox's own tmp folder, while anything below a protected folder, such as
  // "/Library/Caches/x", is not.
  const Case cases[] = {{h + "/Documents", true},     {h + "/Library/Caches", true},
                        {h + "/tmp", true},           {h + "/Documents/a.pdf", false},
                        {h + "/Documents/tmp", true}, {h + "/Library/Caches/x", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(files().isFileSystemWithFilePath(c.path), c.isProtected) << c.path;
  }
}

TEST_F(WynCacheFileManagerTest, ImageListLowerCasesAndSkipsFolders) {
  const fs::path folder = home() / "Documents" / "pics";
  write(folder / "a.jpg", 1);
  write(folder / "B.PNG", 1);
  write(folder / "c.txt", 1);
  // A folder with a picture's extension, to show that the name alone does not get an entry into
  // the list.
  fs::create_directories(folder / "d.gif");
  auto images = WynCacheFileManager::imagefilesWithFilePath(folder.string());
  std::sort(images.begin(), images.end());
  // B.PNG matches here despite its upper case, unlike in fileModelsWithFilePath, and is returned
  // as a full path with its name unchanged.
  EXPECT_EQ(images,
            (std::vector<std::string>{(folder / "B.PNG").string(), (folder / "a.jpg").string()}));
}

TEST_F(WynCacheFileManagerTest, ExtensionSettersMergeAndEmptyListsChangeNothing) {
  // An empty list must not clear the table: it still has 20 entries.
  files().setCacheDocumentTypes({});
  EXPECT_EQ(files().cacheDocumentArrayUsing().size(), 20u);
  EXPECT_EQ(files().fileTypeReadWithFilePath("/a/x.md"), 0);
  // Only .md is new, so the table grows from 20 to 21; .txt is already there and is not added
  // twice.
  files().setCacheDocumentTypes({".md", ".txt"});
  EXPECT_EQ(files().cacheDocumentArrayUsing().size(), 21u);
  EXPECT_EQ(files().fileTypeReadWithFilePath("/a/x.md"), 4);
  EXPECT_TRUE(files().isFilterFileTypeWithFileType(".md"));
  // The filter compares the extension as written, whereas the kind lookup lower-cases it first.
  EXPECT_FALSE(files().isFilterFileTypeWithFileType(".MD"));
}

TEST_F(WynCacheFileManagerTest, FileUtilitiesRefuseMissingSourcesAndUnsafeNames) {
  const fs::path docs = home() / "Documents";
  const std::string file = (docs / "w" / "f.txt").string();
  // The folder "w" does not exist yet, so the write has to create it.
  EXPECT_TRUE(WynCacheFileManager::writeFileWithFilePath(file, "abc"));
  EXPECT_EQ(WynCacheFileManager::readFileWithFilePath(file).value_or(""), "abc");
  // A second write replaces the content: "abc" becomes "de", not "abcde".
  EXPECT_TRUE(WynCacheFileManager::writeFileWithFilePath(file, "de"));
  EXPECT_EQ(WynCacheFileManager::readFileWithFilePath(file).value_or(""), "de");
  // A new name that would lead out of the folder is refused and the file stays put, which the next
  // rename relies on.
  EXPECT_FALSE(WynCacheFileManager::renameFileWithFilePath(file, "../escape.txt"));
  EXPECT_TRUE(WynCacheFileManager::renameFileWithFilePath(file, "g.txt"));
  const std::string renamed = (docs / "w" / "g.txt").string();
  EXPECT_TRUE(WynCacheFileManager::copyFileWithFilePath(renamed, (docs / "h.txt").string()));
  EXPECT_TRUE(WynCacheFileManager::moveFileWithFilePath((docs / "h.txt").string(),
                                                        (docs / "i.txt").string()));
  EXPECT_FALSE(WynCacheFileManager::copyFileWithFilePath((docs / "no").string(), renamed));
  EXPECT_FALSE(WynCacheFileManager::deleteFileWithFilePath((docs / "no").string()));
  // ".." is refused as a folder name. Further down, a name already taken also gives no path, so an
  // existing folder is not mistaken for a new one.
  EXPECT_EQ(WynCacheFileManager::newFilePathWithPath(docs.string(), ".."), std::nullopt);
  auto made = WynCacheFileManager::newFilePathWithPath(docs.string(), "made");
  ASSERT_TRUE(made.has_value());
  EXPECT_TRUE(WynCacheFileManager::isFileDirectoryWithFilePath(*made));
  EXPECT_EQ(WynCacheFileManager::newFilePathWithPath(docs.string(), "made"), std::nullopt);
  // Removes the folder together with the g.txt still in it.
  EXPECT_TRUE(WynCacheFileManager::deleteFileWithDirectory((docs / "w").string()));
  EXPECT_FALSE(WynCacheFileManager::isFileExists((docs / "w").string()));
  // Without an extension the result is a lone dot, not an empty text. An extension that is present
  // keeps its dot and its case.
  EXPECT_EQ(WynCacheFileManager::fileTypeWithFilePath("/a/Makefile"), ".");
  EXPECT_EQ(WynCacheFileManager::fileTypeWithFilePath("/a/b.PdF"), ".PdF");
}

}  // namespace
}  // namespace ovra

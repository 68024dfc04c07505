// Video paths in a folder of the caller's choosing under Caches: made with its parents, and
// refused (nothing created) for a folder or name that could leave Caches.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "OvraClientKit/Chat/Tool/NoxMediaPaths.h"
#include "platform/foundation/Paths.h"
#include "tests/unit/foundation/TempDir.h"

namespace ovra {
namespace {

namespace fs = std::filesystem;

TEST(VideoPathInFolderTest, MakesTheFolderAndRefusesEscapes) {
  platform::testing::TempDir sandbox;
  const fs::path caches = platform::Paths::caches();
  EXPECT_EQ(NoxMediaPaths::videoPathWithFileName("clip", "Chat/Saved"),
            (caches / "Chat" / "Saved" / "clip.mp4").string());
  EXPECT_TRUE(fs::is_directory(caches / "Chat" / "Saved"));
  struct Case {
    const char* name;
    const char* folder;
  };
  for (const Case& c : {Case{"clip", "../Outside"}, Case{"clip", "/tmp"}, Case{"clip", "Chat//x"},
                        Case{"clip", ""}, Case{"../clip", "Chat/Saved"}, Case{"", "Chat"}}) {
    EXPECT_EQ(NoxMediaPaths::videoPathWithFileName(c.name, c.folder), "")
        << c.name << " in " << c.folder;
  }
  EXPECT_FALSE(fs::exists(caches.parent_path() / "Outside"));
}

}  // namespace
}  // namespace ovra
